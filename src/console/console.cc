// The console operations over the one program-wide screen, shown on the terminal at once or, when
// gathered, within 16 ms, never waiting for a terminal that is slow to take them; and the
// program's one wait.
#include "console/console.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "console/glyph_locale.h"
#include "console/terminal.h"
#include "console/terminal_link.h"
#include "console/terminal_type.h"
#include "console/terminfo.h"
#include "runtime/end_wait.h"
#include "runtime/host_io.h"
#include "runtime/monotonic_clock.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

constexpr int kHeadlessCols = 80;
constexpr int kHeadlessRows = 25;
constexpr uint8_t kStartAttr = 0x07;

// How long one round of the wait lasts where nothing can be polled: a descriptor not there yet
// (kBesideTimer), a terminal's output queue draining (it cannot be polled for that), a run in the
// background looking for the foreground.
constexpr int kRetryMilliseconds = 10;
constexpr int kDrainMilliseconds = 5;
constexpr int kForegroundLookMilliseconds = static_cast<int>(kForegroundLookNanoseconds / 1000000);

Screen g_screen;
TerminalLink g_link;

// After every call: sent at once, or held while the oldest held change is young enough; without
// gathering, waited for until the terminal took it.
void Draw() {
  if (g_link.given_back) return;
  const bool at_once = LinkNoteChanges(g_link);
  if (LinkDraw(g_link, g_screen, at_once)) {
    EndWait wait = StartEndWait();
    ConsoleWaitBeside(kBesideTerminal, &wait);
  }
}

int Shorter(int milliseconds, int limit) {
  return milliseconds < 0 || limit < milliseconds ? limit : milliseconds;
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
  // Before the first write: the watch takes the wake of each write of the link's own away.
  if (tty >= 0) g_link.carry_watch = TerminalWatchCarry(tty);
  g_link.traits = traits;
  // Only a terminal needs its character set: without one the run asks nothing of the locale.
  if (tty >= 0) GlyphTableOfLocale(g_link.glyphs);
  if (!traits.line_drawing) DropLineDrawing(g_link.glyphs);
  ScreenInit(g_screen, cols, rows, kStartAttr);
  LinkHold(g_link);
  LinkSend(g_link, g_screen);  // from here on the terminal shows the cells
}

}  // namespace

void ConsoleStart() {
  int cols = kHeadlessCols;
  int rows = kHeadlessRows;
  // A terminal type with no screen (an editor's shell buffer, a log viewer) is left alone whole.
  int tty = TerminalTypeDrawsNothing(TerminalType()) ? -1 : TerminalOpen(&cols, &rows);
  // The screen keeps its size for the whole run; only what the terminal shows of it changes.
  const TerminalTraits traits = tty >= 0 ? ReadTerminalTraits(TerminalType()) : TerminalTraits{};
  // One whose entry cannot address the cursor or erase (or that has none) is a terminal that only
  // prints: as with no terminal, not one byte goes to it.
  if (tty >= 0 && !traits.draws) {
    TerminalLetGo(tty);
    tty = -1;
  }
  Start(tty, traits, nullptr, true, cols, rows, cols, rows);
  // With no terminal nothing can ever show the cells: only the cursor, window and colours count.
  g_screen.keep_cells = g_link.tty >= 0;
  SetSignalRestorer(GiveTerminalBackFromSignal);
}

void ConsoleStartInMemory(int cols, int rows, DrawSink sink) {
  Start(-1, Ecma48Traits(false, false, false), sink, false, cols, rows,
        std::clamp(cols, 1, kMaxScreenSide), std::clamp(rows, 1, kMaxScreenSide));
}

void ConsoleSetGathering(bool on, ConsoleClock clock) {
  ConsoleFlush();
  g_link.gathering = on;
  // The drawing of each call waits only for the terminal to take it, not for the line to carry.
  if (!on) g_link.pace.tells_carried = false;
  g_link.clock = clock != nullptr ? clock : MonotonicNanoseconds;
}

WaitEnd ConsoleWaitBeside(int fd, EndWait* give_up) {
  uint64_t progress = g_link.progress;
  int queued = INT_MAX;
  for (;;) {
    if (give_up == nullptr ? EndRequested() : EndRequests() != give_up->requests)
      return WaitEnd::kInterrupted;
    bool busy = false;
    if (!g_link.given_back) {
      // A resume gives the run the terminal anew: the give-up starts over for its whole redraw.
      if (LinkNoteChanges(g_link) && give_up != nullptr) EndWaitProgress(*give_up);
      LinkSend(g_link, g_screen);
      busy = LinkBusy(g_link);
    }
    if (fd == kBesideTerminal) {
      if (!busy) return WaitEnd::kReady;
      const int queued_now = g_link.unsent_count > 0 ? INT_MAX : TerminalQueued(g_link.tty);
      if (give_up != nullptr && (g_link.progress != progress || queued_now < queued))
        EndWaitProgress(*give_up);
      progress = g_link.progress;
      queued = queued_now;
    }
    int milliseconds = -1;
    if (give_up != nullptr) {
      milliseconds = EndWaitMilliseconds(*give_up, INT_MAX);
      if (milliseconds == 0) return WaitEnd::kGaveUp;
    }
    if (fd == kBesideTimer) milliseconds = Shorter(milliseconds, kRetryMilliseconds);
    // A drawing held, or a queue draining: neither can be polled for.
    if (busy && g_link.unsent_count == 0) milliseconds = Shorter(milliseconds, kDrainMilliseconds);
    if (g_link.tty >= 0 && !g_link.taken && !g_link.given_back)
      milliseconds = Shorter(milliseconds, kForegroundLookMilliseconds);
    const int tty = busy && g_link.unsent_count > 0 ? g_link.tty : -1;
    const int ready = HostWaitWritable(fd, tty, milliseconds);
    if (fd >= 0 && (ready & kFirstWritable) != 0) return WaitEnd::kReady;
    // Not writable for the whole round: a full queue too.
    if (tty >= 0 && (ready & kSecondWritable) == 0)
      PaceTook(g_link.pace, MonotonicNanoseconds(), 1, 0);
    if (fd == kBesideTimer) return WaitEnd::kReady;
  }
}

void ConsoleFlush() {
  EndWait wait = StartEndWait();
  ConsoleWaitBeside(kBesideTerminal, &wait);
}

void ConsoleBeginEnd() {
  LinkBeginEnd(g_link);
}

void ConsoleShowBreak() {
  if (g_link.tty >= 0 && TerminalInForeground(g_link.tty)) TerminalDiscardInput(g_link.tty);
  ScreenWrite(g_screen, "^C\r\n");
  // Sent by the give-back that follows, within the end's one wait.
  LinkHold(g_link);
}

void ConsoleGiveBack(EndWait& wait) {
  if (g_link.given_back) return;
  // From the background the terminal is the shell's: a stop gave it back already, or the run
  // never took it, and touching it would stop the run (SIGTTOU) instead of letting it end. A run
  // brought forward just now takes it, and draws the whole screen before giving it back.
  if (g_link.tty >= 0 && !LinkTakeTerminal(g_link, true)) {
    g_link.holding = false;
    g_link.given_back = true;
    return;
  }
  WaitEnd end = ConsoleWaitBeside(kBesideTerminal, &wait);  // the last drawing
  if (g_link.tty < 0) {
    g_link.given_back = true;
    return;
  }
  const int64_t late_until = LinkLateResizeUntil(g_link);
  while (end == WaitEnd::kReady && MonotonicNanoseconds() < late_until)
    end = ConsoleWaitBeside(kBesideTimer, &wait);
  // The size it ends at, drawn whole; its bytes do not hold the end past the give-up.
  if (end == WaitEnd::kReady && LinkTakeHeldResize(g_link))
    end = ConsoleWaitBeside(kBesideTerminal, &wait);
  for (;;) {
    const int resumes = g_link.resumes;
    LinkQueueGiveBack(g_link, g_screen, end != WaitEnd::kReady);
    end = ConsoleWaitBeside(kBesideTerminal, &wait);
    // Stopped and brought back during it (Ctrl-Z, fg): the shell's lines were on the screen, and
    // the wait has drawn it whole; the give-back goes again after that.
    if (g_link.resumes == resumes || end != WaitEnd::kReady) break;
  }
  LinkEndGiveBack(g_link);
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
