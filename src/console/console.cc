// The console operations over the one program-wide screen, shown on the terminal at once or, when
// gathered, within 16 ms, never waiting for a terminal that is slow to take them.
#include "console/console.h"

#include <algorithm>
#include <cstdint>

#include "console/terminal.h"
#include "console/terminal_draw.h"
#include "runtime/before_wait.h"
#include "runtime/monotonic_clock.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

constexpr int kHeadlessCols = 80;
constexpr int kHeadlessRows = 25;
constexpr uint8_t kStartAttr = 0x07;
// A terminal that took nothing is asked again after this long, not at every call.
constexpr int64_t kRetryNanoseconds = 2000000;
// The end waits for a terminal that takes its bytes however slowly, but gives up on one that takes
// nothing for this long.
constexpr int64_t kGiveUpNanoseconds = 3000000000;
constexpr int kWaitSliceMilliseconds = 50;

Screen g_screen;
Shown g_shown;
uint8_t g_draw_buffer[kMaxDrawBytes];
int g_tty = -1;
DrawSink g_sink = nullptr;
bool g_gathering = false;
ConsoleClock g_clock = MonotonicNanoseconds;
bool g_holding = false;       // changes made and not yet drawn
int64_t g_holding_since = 0;  // when the oldest of them was made
int64_t g_next_try = 0;       // a busy terminal is not asked again before this
// The part of the last drawing the terminal has not taken yet; it goes before anything else, so no
// sequence is ever left cut.
const uint8_t* g_unsent = g_draw_buffer;
size_t g_unsent_count = 0;
bool g_given_back = false;  // the program's end gave the terminal back: nothing more is drawn

// Colours back to the terminal's own.
constexpr uint8_t kColourReset[] = "\x1b[0m";
// The same after a signal or a give-up that may have cut a sequence short (CAN ends it) or come
// while a scroll region was set (reset without moving the cursor).
constexpr uint8_t kSignalGiveBack[] =
    "\x18\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m";

void ForgetTerminal() {
  g_tty = -1;
  g_unsent_count = 0;
  g_screen.keep_cells = g_sink != nullptr;
}

void Hold() {
  if (g_holding) return;
  g_holding = true;
  g_holding_since = g_clock();
}

// A stop or a size change leaves the terminal showing what the console does not know: the next
// drawing is the whole screen, at the terminal's size now. Returns whether it must be drawn at
// once (back from a stop, the shell's output is on the screen).
bool NoteTerminalChanges() {
  const bool resumed = TakeResume();
  const bool resized = TakeResize();
  if (!resumed && !resized) return false;
  if (resumed) {
    if (g_tty >= 0) TerminalQuiet(g_tty);
    g_unsent_count = 0;  // the stop's give-back ended whatever sequence was cut
  }
  int cols = g_shown.cols;
  int rows = g_shown.rows;
  if (g_tty >= 0) TerminalSize(g_tty, &cols, &rows);
  ShownInit(g_shown, cols, rows);
  Hold();
  return resumed;
}

// Hands the terminal what is left of the last drawing. Returns whether all of it is taken.
bool SendUnsent() {
  if (g_unsent_count == 0 || g_tty < 0) return true;
  const long taken = TerminalSendSome(g_tty, g_unsent, g_unsent_count);
  if (taken == kTerminalGone) {
    // A terminal that has gone away leaves a console in memory: writes still never fail.
    ForgetTerminal();
    return true;
  }
  g_unsent += taken;
  g_unsent_count -= static_cast<size_t>(taken);
  return g_unsent_count == 0;
}

// Brings the terminal toward the cells without waiting: the rest of the last drawing first; once
// the terminal has taken all of it, the difference between the cells and what it was last sent.
// Returns whether the terminal has been handed everything.
bool Send() {
  if (g_tty < 0 && g_sink == nullptr) {
    g_screen.scroll = {};
    g_screen.bells = 0;
    g_holding = false;
    return true;
  }
  // A terminal still busy with what it was sent is left alone; the changes go on gathering.
  if (!SendUnsent() || (g_tty >= 0 && TerminalQueued(g_tty) > 0)) return false;
  if (!g_holding) return true;
  const size_t n = DrawChanges(g_screen, g_shown, g_draw_buffer);
  if (g_sink != nullptr) g_sink(g_draw_buffer, n);
  g_screen.scroll = {};
  g_screen.bells = 0;
  g_holding = false;
  if (g_tty < 0) return true;
  g_unsent = g_draw_buffer;
  g_unsent_count = n;
  return SendUnsent();
}

// Send, and when the terminal has not taken everything, ask again no sooner than a little later.
void SendOrRetryLater() {
  if (!Send()) g_next_try = g_clock() + kRetryNanoseconds;
}

// Sends everything and waits until the terminal has taken it (its output queue empty too), however
// slowly it takes it, but not for a terminal that takes nothing for kGiveUpNanoseconds, nor past a
// keyboard break or an ending signal that arrives meanwhile: the user asked for the end.
void SendAndWait() {
  const bool break_before = BreakPending();
  const bool ending_before = PendingEndingSignal() != 0;
  int64_t last_progress = MonotonicNanoseconds();
  size_t unsent_before = SIZE_MAX;
  int queued_before = 0;
  while (!Send()) {
    if (g_tty < 0 || (BreakPending() && !break_before)) return;
    if (PendingEndingSignal() != 0 && !ending_before) return;
    const int queued = g_unsent_count > 0 ? 0 : TerminalQueued(g_tty);
    const int64_t now = MonotonicNanoseconds();
    if (g_unsent_count < unsent_before || (queued > 0 && queued < queued_before)) {
      last_progress = now;
    } else if (now - last_progress >= kGiveUpNanoseconds) {
      return;
    }
    unsent_before = g_unsent_count;
    queued_before = queued;
    if (g_unsent_count > 0) {
      TerminalWaitWritable(g_tty, kWaitSliceMilliseconds);
    } else {
      TerminalWaitDrained(g_tty, kWaitSliceMilliseconds);
    }
  }
}

// After every call: sent at once, or held while the oldest held change is young enough.
void Draw() {
  if (g_given_back) return;
  const bool at_once = NoteTerminalChanges();
  if (g_tty < 0 && g_sink == nullptr) {
    g_screen.scroll = {};
    g_screen.bells = 0;
    return;
  }
  Hold();
  if (!g_gathering) {
    SendAndWait();
    return;
  }
  if (at_once) {
    SendOrRetryLater();
    return;
  }
  const int64_t now = g_clock();
  if (now - g_holding_since >= kMaxHoldNanoseconds && now >= g_next_try) SendOrRetryLater();
}

// Before the program may wait (its output file): what is held goes now, as far as the terminal
// takes it without waiting.
void SendBeforeWait() {
  if (g_given_back) return;
  NoteTerminalChanges();
  if (g_holding || g_unsent_count > 0) SendOrRetryLater();
}

void SendGiveBack(const uint8_t* bytes, size_t count) {
  g_holding = false;  // what was not drawn by now never is
  g_unsent = bytes;
  g_unsent_count = count;
  SendAndWait();
}

void GiveTerminalBack() {
  if (g_given_back) return;
  ConsoleFlush();
  g_given_back = true;
  if (g_tty < 0) return;
  // A drawing given up on may have been cut inside a sequence.
  if (g_unsent_count > 0) {
    SendGiveBack(kSignalGiveBack, sizeof(kSignalGiveBack) - 1);
  } else {
    SendGiveBack(kColourReset, sizeof(kColourReset) - 1);
  }
  TerminalRestoreModes(g_tty);
}

void GiveTerminalBackFromSignal() {
  if (g_tty < 0) return;
  const uint8_t* bytes = kSignalGiveBack;
  size_t count = sizeof(kSignalGiveBack) - 1;
  // A terminal that takes nothing gets a short while, the handler no more.
  for (int tries = 0; count > 0 && tries < 10; ++tries) {
    const long taken = TerminalSendSome(g_tty, bytes, count);
    if (taken < 0) break;
    bytes += taken;
    count -= static_cast<size_t>(taken);
    if (count > 0) TerminalWaitWritable(g_tty, kWaitSliceMilliseconds);
  }
  TerminalRestoreModes(g_tty);
}

// What a keyboard break shows before the run-time ends the program; the end sends it.
void ShowBreak() {
  if (g_tty >= 0) TerminalDiscardInput(g_tty);
  ScreenWrite(g_screen, "^C\r\n");
  Hold();
  Send();
}

// A console on tty (or none) with sink, its screen cols x rows, shown on a terminal of
// shown_cols x shown_rows: everything a start sets, the first drawing sent, and the run-time's
// hooks that the console answers.
void Start(int tty, DrawSink sink, bool gathering, int cols, int rows, int shown_cols,
           int shown_rows) {
  g_tty = tty;
  g_sink = sink;
  g_gathering = gathering;
  g_unsent_count = 0;
  g_holding = false;
  g_next_try = 0;
  g_given_back = false;
  ScreenInit(g_screen, cols, rows, kStartAttr);
  ShownInit(g_shown, shown_cols, shown_rows);
  Hold();
  Send();  // from here on the terminal shows the cells
  SetBreakNotice(ShowBreak);
  SetBeforeWait(SendBeforeWait);
}

}  // namespace

void ConsoleStart() {
  int cols = kHeadlessCols;
  int rows = kHeadlessRows;
  const int tty = TerminalOpen(&cols, &rows);
  // The screen keeps its size for the whole run; only what the terminal shows of it changes.
  Start(tty, nullptr, true, cols, rows, cols, rows);
  // With no terminal nothing can ever show the cells: only the cursor, window and colours count.
  g_screen.keep_cells = g_tty >= 0;
  RegisterExitProc(GiveTerminalBack);
  SetSignalRestorer(GiveTerminalBackFromSignal);
}

void ConsoleStartInMemory(int cols, int rows, DrawSink sink) {
  Start(-1, sink, false, cols, rows, std::clamp(cols, 1, kMaxScreenSide),
        std::clamp(rows, 1, kMaxScreenSide));
}

void ConsoleSetGathering(bool on, ConsoleClock clock) {
  ConsoleFlush();
  g_gathering = on;
  g_clock = clock != nullptr ? clock : MonotonicNanoseconds;
}

void ConsoleFlush() {
  NoteTerminalChanges();
  if (g_holding || g_unsent_count > 0) SendAndWait();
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
