#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <random>
#include <string>

#include "console/cp437.h"
#include "runtime/end_wait.h"
#include "runtime/signals.h"
#include "testing/signal_process.h"
#include "testing/slow_terminal.h"
#include "testing/terminal_emulator.h"

namespace kvr {
namespace {

using kvr::testing::CompareWithScreen;
using kvr::testing::SignalProcess;
using kvr::testing::TerminalEmulator;

TerminalEmulator* g_terminal = nullptr;
int g_draws = 0;
std::string g_last_draw;

void FeedTerminal(const uint8_t* bytes, size_t count) {
  ++g_draws;
  g_last_draw.assign(reinterpret_cast<const char*>(bytes), count);
  g_terminal->Feed(g_last_draw);
}

// Every console call is drawn through the test terminal, which must then agree with the cells.
class ConsoleDrawing : public ::testing::Test {
 protected:
  void Start(int cols, int rows) {
    terminal_ = std::make_unique<TerminalEmulator>(cols, rows);
    // What the terminal shows at start is not the console's business: fill it with noise.
    for (Cell& cell : terminal_->cells)
      cell = {'#', 0x5A};
    // Nothing may rely on erased or scrolled-in cells taking the colours in force.
    terminal_->background_colour_erase = false;
    g_terminal = terminal_.get();
    ConsoleStartInMemory(cols, rows, FeedTerminal);
    g_draws = 0;
  }
  void ExpectAgree(const std::string& step) {
    EXPECT_EQ(CompareWithScreen(*terminal_, ConsoleScreen()), "") << "after " << step;
  }
  std::unique_ptr<TerminalEmulator> terminal_;
};

TEST_F(ConsoleDrawing, RandomCallsAlwaysLeaveTheTerminalShowingTheCells) {
  struct Size {
    int cols, rows;
  } const sizes[] = {{80, 25}, {80, 50}, {100, 70}, {70, 25}, {20, 5}};
  for (const Size size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.cols << "x" << size.rows);
    Start(size.cols, size.rows);
    std::mt19937 random(size.cols * 1000 + size.rows);
    for (int step = 0; step < 3000; ++step) {
      const int draws_before = g_draws;
      std::string what;
      switch (random() % 12) {
        case 0:
          what = "ClearScreen";
          ClearScreen();
          break;
        case 1: {
          const int top = 1 + static_cast<int>(random() % size.rows);
          what = "SetWindow";
          SetWindow(1 + static_cast<int>(random() % 3), top,
                    size.cols - static_cast<int>(random() % 3), size.rows);
          break;
        }
        case 2:
          what = "MoveCursor";
          MoveCursor(1, CursorRow());
          break;
        case 3:
          what = "SetTextColor";
          SetTextColor(static_cast<uint8_t>(random()));
          break;
        case 4:
          what = "SetTextBackground";
          SetTextBackground(static_cast<uint8_t>(random()));
          break;
        case 5: {
          uint8_t cells[2 * 80 * 3];
          for (uint8_t& b : cells)
            b = static_cast<uint8_t>(random());
          what = "PutScreenCells";
          PutScreenCells(cells, sizeof cells);
          break;
        }
        default: {
          std::string text(random() % 90, ' ');
          for (char& c : text) {
            const unsigned r = random() % 40;
            c = r == 0   ? '\n'
                : r == 1 ? '\r'
                : r == 2 ? '\b'
                : r == 3 ? '\a'
                : r == 4 ? '\0'
                         : static_cast<char>(32 + random() % 224);
          }
          what = "ConsoleWrite";
          if (random() % 2) {
            ConsoleWrite(text);
          } else {
            ConsoleWriteLine(text);
          }
        }
      }
      EXPECT_LE(g_draws - draws_before, 1) << what;
      ExpectAgree(what + " at step " + std::to_string(step));
      if (HasFailure()) return;
    }
    EXPECT_GT(terminal_->bells, 0);
  }
}

TEST_F(ConsoleDrawing, WindowScrollIsSentAsATerminalScroll) {
  Start(80, 25);
  SetWindow(1, 13, 80, 25);
  for (int i = 0; i < 30; ++i)
    ConsoleWriteLine("line " + std::to_string(i) + std::string(50, '-'));
  ExpectAgree("filling the window");
  ConsoleWriteLine("one more");
  ExpectAgree("one more line");
  // The window's top row deleted: shorter than a scroll region for a window on the bottom row.
  EXPECT_NE(g_last_draw.find("\x1b[13;1H\x1b[M"), std::string::npos);
  // The new row is written in full, its blanks included; a repaint would be the whole window.
  EXPECT_LT(g_last_draw.size(), 200u) << "a repaint, not a scroll";
}

TEST_F(ConsoleDrawing, EveryGlyphArrivesAsItsCharacter) {
  Start(80, 25);
  std::string all;
  for (int c = 0; c < 256; ++c) {
    if (c != '\r' && c != '\n' && c != '\b' && c != '\a') all += static_cast<char>(c);
  }
  ConsoleWrite(all);
  ExpectAgree("all glyphs");
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_NE(std::string(kCp437Utf8[c]), "");
  }
  EXPECT_EQ(terminal_->At(1, 1).ch, ' ');  // NUL shows as a blank
  EXPECT_EQ(terminal_->At(2, 1).ch, 1);
}

TEST_F(ConsoleDrawing, UnchangedCallsSendAlmostNothing) {
  Start(80, 25);
  ConsoleWrite("    12");
  MoveCursor(1, CursorRow());
  EXPECT_EQ(g_last_draw, "\r");
  ConsoleWrite("    13");
  EXPECT_EQ(g_last_draw, "\x1b[5C3");  // a move forward is shorter than re-sending five cells
  MoveCursor(1, CursorRow());
  SetTextColor(11);
  ConsoleWrite("    13");
  EXPECT_EQ(g_last_draw, "    \x1b[96m13");  // the blanks look the same in any foreground
  ExpectAgree("counter");
}

TEST_F(ConsoleDrawing, BellIsSentAndTheCursorStays) {
  Start(80, 25);
  ConsoleWrite("ab\a");
  EXPECT_EQ(terminal_->bells, 1);
  EXPECT_EQ(ConsoleScreen().x, 3);
  ExpectAgree("bell");
}

int64_t g_now = 0;
int64_t FakeClock() {
  return g_now;
}

class ConsoleGathering : public ConsoleDrawing {
 protected:
  void StartGathering(int cols, int rows) {
    Start(cols, rows);
    g_now = 0;
    ConsoleSetGathering(true, FakeClock);
    g_draws = 0;
  }
};

TEST_F(ConsoleGathering, HoldsChangesUntilTheOldestIs16MillisecondsOld) {
  StartGathering(80, 25);
  ConsoleWrite("first");
  g_now += kMaxHoldNanoseconds - 1;
  ConsoleWrite(" second");
  EXPECT_EQ(g_draws, 0);
  g_now += 1;
  ConsoleWrite(" third");
  EXPECT_EQ(g_draws, 1);
  ExpectAgree("the held calls, sent together");
  ConsoleWrite(" fourth");
  EXPECT_EQ(g_draws, 1);
  ConsoleFlush();
  EXPECT_EQ(g_draws, 2);
  ExpectAgree("flush");
  ConsoleFlush();
  EXPECT_EQ(g_draws, 2);  // nothing held, nothing sent
}

TEST_F(ConsoleGathering, ScrollsFewerThanTheWindowAreOneTerminalScroll) {
  StartGathering(80, 25);
  SetWindow(1, 13, 80, 25);
  for (int i = 0; i < 20; ++i)
    ConsoleWriteLine("filler " + std::to_string(i));
  ConsoleFlush();
  for (int i = 0; i < 5; ++i)
    ConsoleWriteLine("new " + std::to_string(i));
  ConsoleWrite(std::string(3, '\a'));
  ConsoleFlush();
  ExpectAgree("five scrolls");
  EXPECT_NE(g_last_draw.find("\x1b[13;1H\x1b[5M"), std::string::npos);
  EXPECT_EQ(std::count(g_last_draw.begin(), g_last_draw.end(), '\a'), 3);
  EXPECT_LT(g_last_draw.size(), 5u * 80 + 100);
}

// Returns 0 when the garbage a shell left during a stop stays until the process is continued and
// is gone after the next call, which is drawn at once though gathering holds changes.
int DrawAroundAStop(TerminalEmulator& terminal) {
  ConsoleWriteLine("before the stop");
  g_now += kMaxHoldNanoseconds;
  ConsoleWrite("");
  terminal.Feed("\x1b[1;1H\x1b[31m[1]+  Stopped\r\n$ fg\r\n");
  ConsoleWrite("x");
  g_now += kMaxHoldNanoseconds;
  ConsoleWrite("");
  if (CompareWithScreen(terminal, ConsoleScreen()).empty()) return 1;
  raise(SIGCONT);
  ConsoleWrite("y");
  return CompareWithScreen(terminal, ConsoleScreen()).empty() ? 0 : 2;
}

TEST_F(ConsoleGathering, AfterAStopTheNextCallDrawsTheWholeScreenAgain) {
  EXPECT_EXIT(
      {
        InstallSignalHandling();
        StartGathering(80, 25);
        _exit(DrawAroundAStop(*terminal_));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleGathering, ScrollsOfTheWholeWindowOrMoreSendOnlyTheNewRows) {
  StartGathering(80, 25);
  SetWindow(1, 13, 80, 25);
  ConsoleFlush();
  for (int i = 0; i < 1000; ++i)
    ConsoleWriteLine("line " + std::to_string(i));
  ConsoleFlush();
  ExpectAgree("a thousand lines");
  EXPECT_EQ(g_last_draw.find("S\x1b[r"), std::string::npos);
  EXPECT_LT(g_last_draw.size(), 13u * 30);
}

TEST_F(ConsoleGathering, RandomCallsAgreeAtEveryDrawingAndAtTheEnd) {
  StartGathering(80, 25);
  std::mt19937 random(7);
  for (int step = 0; step < 5000; ++step) {
    const int draws_before = g_draws;
    g_now += static_cast<int64_t>(random() % 3000000);
    switch (random() % 6) {
      case 0:
        SetWindow(1, 1 + static_cast<int>(random() % 25), 80, 25);
        break;
      case 1:
        SetTextColor(static_cast<uint8_t>(random()));
        break;
      case 2:
        MoveCursor(1, CursorRow());
        break;
      default: {
        std::string text(random() % 70, 'x');
        for (char& ch : text)
          ch = random() % 20 == 0 ? '\n' : static_cast<char>(32 + random() % 200);
        ConsoleWriteLine(text);
      }
    }
    if (g_draws != draws_before) ExpectAgree("step " + std::to_string(step));
    if (HasFailure()) return;
  }
  ConsoleFlush();
  ExpectAgree("the end");
}

TEST_F(ConsoleGathering, DuringAWaitWhatIsHeldIsSent) {
  StartGathering(80, 25);
  ConsoleWrite("held");
  EXPECT_EQ(g_draws, 0);
  EXPECT_EQ(ConsoleWaitBeside(kBesideTimer, nullptr), WaitEnd::kReady);
  EXPECT_EQ(g_draws, 1);
  ExpectAgree("during a wait");
  EXPECT_EQ(ConsoleWaitBeside(kBesideTimer, nullptr), WaitEnd::kReady);
  EXPECT_EQ(g_draws, 1);  // nothing held, nothing sent
}

// --- On a pseudo-terminal whose reader is slow -----------------------------------------------

int64_t g_workload_now = 0;
int64_t WorkloadClock() {
  return g_workload_now;
}

// Many screens of coloured lines, a drawing due every few calls by a clock that moves 4 ms a
// call; on a terminal, its size changes twice on the way (twice in a row the first time).
void Workload(int tty) {
  SetWindow(1, 5, 80, 25);
  ConsoleWriteLine("top of the window");
  for (int i = 0; i < 3000; ++i) {
    g_workload_now += 4000000;
    SetTextColor(static_cast<uint8_t>(i % 16));
    SetTextBackground(static_cast<uint8_t>(i / 16 % 8));
    ConsoleWriteLine("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 70), '='));
    if (tty >= 0 && (i == 1000 || i == 2000)) {
      struct winsize size = {};
      size.ws_col = i == 1000 ? 60 : 100;
      size.ws_row = i == 1000 ? 20 : 30;
      ioctl(tty, TIOCSWINSZ, &size);
      if (i == 1000) {
        size.ws_col = 70;
        ioctl(tty, TIOCSWINSZ, &size);
        size.ws_col = 60;
        ioctl(tty, TIOCSWINSZ, &size);
      }
    }
  }
  ConsoleWrite("the end");
}

// In the child: the workload on its terminal, which nobody reads yet; it must run to its end
// without waiting, and the end then waits until the terminal took everything.
int WorkloadOnTerminal() {
  InstallSignalHandling();
  ConsoleStart();
  ConsoleSetGathering(true, WorkloadClock);
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  Workload(tty);
  struct pollfd p = {tty, POLLOUT, 0};
  if (poll(&p, 1, 0) == 1) return 3;  // the terminal never filled: nothing was shown
  EndWait wait = StartEndWait();
  ConsoleGiveBack(wait);
  return 0;
}

TEST(ConsoleOnASlowTerminal, GoesOnWhileTheTerminalIsFullAndEndsOnTheExactScreen) {
  kvr::testing::SlowTerminal slow;
  slow.stall_seconds = 2;  // far longer than the workload takes
  const kvr::testing::TerminalRun run = RunFunctionOnSlowTerminal(WorkloadOnTerminal, slow);
  EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
  ConsoleStartInMemory(80, 25, nullptr);
  Workload(-1);
  // The last size was 100x30: the screen's cells top-left, blank beyond.
  auto terminal = std::make_unique<TerminalEmulator>(100, 30);
  terminal->background_colour_erase = false;
  // What a resized terminal keeps of its old content is not known: noise, which must go.
  for (Cell& cell : terminal->cells)
    cell = {'#', 0x5A};
  terminal->Feed(run.bytes);
  EXPECT_EQ(kvr::testing::CompareEmulators(
                *terminal, kvr::testing::ShownAfterGiveBack(ConsoleScreen(), 100, 30)),
            "");
  EXPECT_EQ(terminal->attr, 0x07) << "colours given back";
}

// In the child: the workload fills a terminal nobody reads yet, and the end's wait for it is still
// going when SIGTERM comes, well before the reader starts and before the wait would give up. The
// wait stops there rather than drawing on, and the terminal gets its colours back; 0 when the
// signal is pending afterwards.
void TerminateDuringTheWait(int) {
  SignalProcess(getpid(), SIGTERM);
}
int WorkloadEndedDuringItsWait() {
  InstallSignalHandling();
  ConsoleStart();
  ConsoleSetGathering(true, WorkloadClock);
  Workload(-1);
  Workload(-1);
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  struct pollfd p = {tty, POLLOUT, 0};
  if (poll(&p, 1, 0) == 1) return 3;  // the terminal never filled: there would be no wait
  signal(SIGALRM, TerminateDuringTheWait);
  const struct itimerval in_the_wait = {{0, 0}, {1, 0}};
  setitimer(ITIMER_REAL, &in_the_wait, nullptr);
  EndWait wait = StartEndWait();
  ConsoleGiveBack(wait);
  return PendingEndingSignal() == SIGTERM ? 0 : 4;
}

TEST(ConsoleOnASlowTerminal, AnEndingSignalCutsTheLastWaitShort) {
  kvr::testing::SlowTerminal slow;
  slow.stall_seconds = 2;  // then it takes everything at once
  const kvr::testing::TerminalRun run = RunFunctionOnSlowTerminal(WorkloadEndedDuringItsWait, slow);
  EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
  ConsoleStartInMemory(80, 25, nullptr);
  Workload(-1);
  Workload(-1);
  auto terminal = std::make_unique<TerminalEmulator>(80, 25);
  terminal->Feed(run.bytes);
  EXPECT_NE(kvr::testing::CompareClipped(*terminal, ConsoleScreen()), "") << "drawn to the end";
  EXPECT_EQ(terminal->attr, 0x07) << "colours given back";
}

}  // namespace
}  // namespace kvr
