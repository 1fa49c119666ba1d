// The console operations over the one program-wide screen, shown on the terminal at once or, when
// gathered, within 16 ms.
#include "console/console.h"

#include "console/terminal.h"
#include "console/terminal_draw.h"
#include "runtime/monotonic_clock.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

constexpr int kHeadlessCols = 80;
constexpr int kHeadlessRows = 25;
constexpr uint8_t kStartAttr = 0x07;

Screen g_screen;
Shown g_shown;
uint8_t g_draw_buffer[kMaxDrawBytes];
int g_tty = -1;
DrawSink g_sink = nullptr;
bool g_gathering = false;
ConsoleClock g_clock = MonotonicNanoseconds;
bool g_holding = false;       // changes made and not yet sent
int64_t g_holding_since = 0;  // when the oldest of them was made

// Colours back to the terminal's own.
constexpr uint8_t kColourReset[] = "\x1b[0m";
// The same after a signal that may have cut a sequence short (CAN ends it) or come while a scroll
// region was set (reset without moving the cursor).
constexpr uint8_t kSignalGiveBack[] =
    "\x18\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m";

void Send() {
  // Back from a stop: the shell has had the terminal, so its modes and content are not ours.
  if (TakeResume()) {
    if (g_tty >= 0) TerminalQuiet(g_tty);
    ShownInit(g_shown, g_screen.cols, g_screen.rows);
  }
  if (g_tty >= 0 || g_sink != nullptr) {
    const size_t n = DrawChanges(g_screen, g_shown, g_draw_buffer);
    if (g_sink != nullptr) g_sink(g_draw_buffer, n);
    // A terminal that has gone away leaves a console in memory: writes still never fail.
    if (g_tty >= 0 && n > 0 && !TerminalSend(g_tty, g_draw_buffer, n)) {
      g_tty = -1;
      g_screen.keep_cells = g_sink != nullptr;
    }
  }
  g_screen.scroll = {};
  g_screen.bells = 0;
  g_holding = false;
}

// After every call: sent at once, or held while the oldest held change is young enough.
void Draw() {
  if (g_tty < 0 && g_sink == nullptr) {
    g_screen.scroll = {};
    g_screen.bells = 0;
    return;
  }
  if (!g_gathering || ResumePending()) {
    Send();
    return;
  }
  const int64_t now = g_clock();
  if (!g_holding) {
    g_holding = true;
    g_holding_since = now;
  }
  if (now - g_holding_since >= kMaxHoldNanoseconds) Send();
}

void GiveTerminalBack() {
  ConsoleFlush();
  if (g_tty < 0) return;
  TerminalSend(g_tty, kColourReset, sizeof(kColourReset) - 1);
  TerminalRestoreModes(g_tty);
}

void GiveTerminalBackFromSignal() {
  if (g_tty < 0) return;
  TerminalSend(g_tty, kSignalGiveBack, sizeof(kSignalGiveBack) - 1);
  TerminalRestoreModes(g_tty);
}

// What a keyboard break shows before the run-time ends the program.
void ShowBreak() {
  if (g_tty >= 0) TerminalDiscardInput(g_tty);
  ScreenWrite(g_screen, "^C\r\n");
  Send();
}

}  // namespace

void ConsoleStart() {
  int cols = kHeadlessCols;
  int rows = kHeadlessRows;
  g_tty = TerminalOpen(&cols, &rows);
  g_gathering = true;
  ScreenInit(g_screen, cols, rows, kStartAttr);
  // With no terminal nothing can ever show the cells: only the cursor, window and colours count.
  g_screen.keep_cells = g_tty >= 0;
  ShownInit(g_shown, g_screen.cols, g_screen.rows);
  Send();  // from here on the terminal shows the cells
  RegisterExitProc(GiveTerminalBack);
  SetSignalRestorer(GiveTerminalBackFromSignal);
  SetBreakNotice(ShowBreak);
}

void ConsoleStartInMemory(int cols, int rows, DrawSink sink) {
  g_tty = -1;
  g_sink = sink;
  g_gathering = false;
  ScreenInit(g_screen, cols, rows, kStartAttr);
  ShownInit(g_shown, g_screen.cols, g_screen.rows);
  Send();
  SetBreakNotice(ShowBreak);
}

void ConsoleSetGathering(bool on, ConsoleClock clock) {
  ConsoleFlush();
  g_gathering = on;
  g_clock = clock != nullptr ? clock : MonotonicNanoseconds;
}

void ConsoleFlush() {
  if (g_holding || ResumePending()) Send();
}

const Screen& ConsoleScreen() {
  return g_screen;
}

void ClearScreen() {
  ScreenClearWindow(g_screen);
  Draw();
}

void SetWindow(int left, int top, int right, int bottom) {
  ScreenSetWindow(g_screen, left, top, right, bottom);
  Draw();
}

void MoveCursor(int x, int y) {
  ScreenMoveCursor(g_screen, x, y);
  Draw();
}

int CursorRow() {
  return ScreenCursorRow(g_screen);
}

void SetTextColor(uint8_t c) {
  ScreenSetTextColor(g_screen, c);
}

void SetTextBackground(uint8_t c) {
  ScreenSetTextBackground(g_screen, c);
}

void ConsoleWrite(std::string_view text) {
  ScreenWrite(g_screen, text);
  Draw();
  ActOnPendingSignals();
}

void ConsoleWriteLine(std::string_view text) {
  ScreenWrite(g_screen, text);
  ScreenWrite(g_screen, "\r\n");
  Draw();
  ActOnPendingSignals();
}

void PutScreenCells(const uint8_t* cells, size_t count) {
  ScreenPutCells(g_screen, cells, count);
  Draw();
}

}  // namespace kvr
