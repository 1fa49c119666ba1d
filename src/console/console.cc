// The console operations over the one program-wide screen, shown on the terminal at once or, when
// gathered, within 16 ms, never waiting for a terminal that is slow to take them.
#include "console/console.h"

#include <algorithm>
#include <cstdint>

#include "console/glyph_locale.h"
#include "console/terminal.h"
#include "console/terminal_link.h"
#include "console/terminal_type.h"
#include "console/terminfo.h"
#include "runtime/end_wait.h"
#include "runtime/monotonic_clock.h"
#include "runtime/signals.h"
#include "runtime/wait_feed.h"

namespace kvr {
namespace {

constexpr int kHeadlessCols = 80;
constexpr int kHeadlessRows = 25;
constexpr uint8_t kStartAttr = 0x07;

Screen g_screen;
TerminalLink g_link;

// After every call: sent at once, or held while the oldest held change is young enough.
void Draw() {
  if (g_link.given_back) return;
  const bool at_once = LinkNoteChanges(g_link);
  LinkDraw(g_link, g_screen, at_once);
}

// While the program waits on a host call (its output file, a lease): what is held goes now, as far
// as the terminal takes it without waiting; then what the wait must watch for more to go.
int FeedWhileWaiting() {
  if (g_link.given_back) return kFeedDone;
  LinkNoteChanges(g_link);
  // In the background the wait comes back now and then to look whether fg brought the run forward.
  if (g_link.tty >= 0 && !LinkTakeTerminal(g_link, false)) return kFeedSoon;
  if (!g_link.holding && g_link.unsent_count == 0) return kFeedDone;
  if (LinkSend(g_link, g_screen)) return kFeedDone;
  return g_link.unsent_count > 0 ? g_link.tty : kFeedSoon;
}

void GiveTerminalBackFromSignal() {
  LinkGiveBackFromSignal(g_link);
}

// A console on tty (or none) of those traits with sink, its screen cols x rows, shown on a terminal
// of shown_cols x shown_rows: everything a start sets, the first drawing sent, and the feeding of
// the terminal during the run-time's waits.
void Start(int tty, const TerminalTraits& traits, DrawSink sink, bool gathering, int cols, int rows,
           int shown_cols, int shown_rows) {
  LinkStart(g_link, tty, sink, gathering, shown_cols, shown_rows);
  g_link.traits = traits;
  // Only a terminal needs its character set: without one the run asks nothing of the locale.
  if (tty >= 0) GlyphTableOfLocale(g_link.glyphs);
  ScreenInit(g_screen, cols, rows, kStartAttr);
  LinkHold(g_link);
  LinkSend(g_link, g_screen);  // from here on the terminal shows the cells
  SetTerminalFeeder(FeedWhileWaiting);
}

}  // namespace

void ConsoleStart() {
  int cols = kHeadlessCols;
  int rows = kHeadlessRows;
  // A terminal type with no screen (an editor's shell buffer, a log viewer) is left alone whole.
  const int tty = TerminalTypeDrawsNothing(TerminalType()) ? -1 : TerminalOpen(&cols, &rows);
  // The screen keeps its size for the whole run; only what the terminal shows of it changes.
  const TerminalTraits traits = tty >= 0 ? ReadTerminalTraits(TerminalType()) : TerminalTraits{};
  Start(tty, traits, nullptr, true, cols, rows, cols, rows);
  // With no terminal nothing can ever show the cells: only the cursor, window and colours count.
  g_screen.keep_cells = g_link.tty >= 0;
  SetSignalRestorer(GiveTerminalBackFromSignal);
}

void ConsoleStartInMemory(int cols, int rows, DrawSink sink) {
  Start(-1, TerminalTraits{}, sink, false, cols, rows, std::clamp(cols, 1, kMaxScreenSide),
        std::clamp(rows, 1, kMaxScreenSide));
}

void ConsoleSetGathering(bool on, ConsoleClock clock) {
  ConsoleFlush();
  g_link.gathering = on;
  g_link.clock = clock != nullptr ? clock : MonotonicNanoseconds;
}

void ConsoleFlush() {
  LinkNoteChanges(g_link);
  EndWait wait = StartEndWait();
  if (g_link.holding || g_link.unsent_count > 0) LinkSendAndWait(g_link, g_screen, wait);
}

void ConsoleShowBreak() {
  if (g_link.tty >= 0 && TerminalInForeground(g_link.tty)) TerminalDiscardInput(g_link.tty);
  ScreenWrite(g_screen, "^C\r\n");
  // Sent by the give-back that follows, within the end's one wait.
  LinkHold(g_link);
}

void ConsoleGiveBack(EndWait& wait) {
  LinkNoteChanges(g_link);
  LinkGiveBack(g_link, g_screen, wait);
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
}

void ConsoleWriteLine(std::string_view text) {
  ScreenWrite(g_screen, text);
  ScreenWrite(g_screen, "\r\n");
  Draw();
}

void PutScreenCells(const uint8_t* cells, size_t count) {
  ScreenPutCells(g_screen, cells, count);
  Draw();
}

}  // namespace kvr
