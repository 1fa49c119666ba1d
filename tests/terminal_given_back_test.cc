// The real program on a pseudo-terminal that takes nothing for a while, is held by Ctrl-S or gets a
// Ctrl-Z while the end waits for it: the terminal ends in its own colours with no sequence cut.
// And in tmux, shrunk and grown back during a run: the final screen is the undisturbed one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "console/terminal_link.h"
#include "driver/run_end.h"
#include "runtime/end_wait.h"
#include "runtime/signals.h"
#include "testing/cnames_fixture.h"
#include "testing/pane_run.h"
#include "testing/signal_process.h"
#include "testing/slow_terminal.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"

namespace kvr {
namespace {

using kvr::testing::SlowTerminal;
using kvr::testing::TerminalEmulator;
using kvr::testing::TerminalRun;

// What the program sends after a signal or a give-up: CAN ends a cut sequence, then the scroll
// region is reset to the whole terminal (as the test terminal's entry, screen, has it) with the
// cursor kept, and the colours after it.
const std::string kGiveBackAfterACut =
    "\x18\x1b"
    "7\x1b[1;";

class TerminalGivenBack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Conferences 1 to 32767, none empty: far more than a stalled terminal holds.
    kvr::testing::WriteLongSet(dir_.path);
  }

  // A dump of the long set on terminal, which must end well.
  TerminalRun Dump(SlowTerminal terminal) {
    terminal.cwd = dir_.path;
    // Drawings of many rows: a few of them are more than a stalled terminal holds, however fast
    // the run is.
    terminal.rows = 200;
    const TerminalRun run =
        RunOnSlowTerminal({KVR_BINARY, ".", "32767", "0", "D", "out.txt"}, terminal);
    EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
    return run;
  }

  // An 80x200 terminal that showed noise, after bytes.
  static std::unique_ptr<TerminalEmulator> Shown(const std::string& bytes) {
    auto t = std::make_unique<TerminalEmulator>(80, 200);
    for (Cell& cell : t->cells)
      cell = {'#', 0x5A};
    t->Feed(bytes);
    return t;
  }

  // Empty when the terminal is in its own colours, inside no sequence, and met none it does not
  // know (a glyph cut short by a drop may show as a wrong glyph: that is not a sequence).
  static std::string BrokenState(const TerminalEmulator& t) {
    if (!t.partial.empty()) return "inside a sequence: " + t.partial;
    if (t.attr != 0x07 || !t.attr_own_background) return "colours " + std::to_string(t.attr);
    for (const char* kind : {"ESC", "CSI", "SGR"}) {
      if (t.unknown.find(kind) != std::string::npos) return "unknown: " + t.unknown;
    }
    return "";
  }

  // The run ended in the terminal's own colours, a stop gave the terminal back on the way, and what
  // came after that give-back draws, by itself, the screen of the undisturbed run.
  static void ExpectTheStopFollowedByTheWholeScreen(const TerminalRun& run,
                                                    const TerminalRun& undisturbed) {
    EXPECT_EQ(BrokenState(*Shown(run.bytes)), "");
    const size_t stop = run.bytes.find(kGiveBackAfterACut);
    ASSERT_NE(stop, std::string::npos) << "the stop gave nothing back";
    EXPECT_EQ(
        kvr::testing::CompareEmulators(*Shown(run.bytes.substr(stop)), *Shown(undisturbed.bytes)),
        "");
  }

  kvr::testing::TempDir dir_;
};

TEST_F(TerminalGivenBack, AReaderStalledPastTheGiveUpGetsTheTerminalInItsOwnColours) {
  SlowTerminal stalled;
  stalled.stall_seconds = 7;  // past the end's give-up and any wait after it
  const TerminalRun run = Dump(stalled);
  EXPECT_EQ(BrokenState(*Shown(run.bytes)), "");
  EXPECT_LT(run.bytes.size(), 200000u) << "what the terminal had not taken was dropped";
}

TEST_F(TerminalGivenBack, CtrlSHeldAcrossTheEndFlowsAgainInTheTerminalsOwnColours) {
  SlowTerminal held;
  held.typed = {{0.1, "\x13"}, {8, "\x11"}};  // Ctrl-S early in the dump, Ctrl-Q long after
  const TerminalRun run = Dump(held);
  EXPECT_EQ(BrokenState(*Shown(run.bytes)), "");
}

TEST_F(TerminalGivenBack, ACtrlZWhileTheEndWaitsIsFollowedByTheWholeScreen) {
  const TerminalRun undisturbed = Dump(SlowTerminal());
  ASSERT_FALSE(HasFailure());
  SlowTerminal stalled;
  stalled.stall_seconds = 3;
  // Where nobody does job control (this terminal's session has no shell) the kernel drops the
  // stop, and the run goes on at once as after a continue.
  stalled.typed = {{1.5, "\x1a"}};
  const TerminalRun run = Dump(stalled);
  ExpectTheStopFollowedByTheWholeScreen(run, undisturbed);
}

TEST_F(TerminalGivenBack, ACtrlZAndFgWhileTheEndWaitsAreFollowedByTheWholeScreen) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
  const TerminalRun undisturbed = Dump(SlowTerminal());
  ASSERT_FALSE(HasFailure());
  SlowTerminal stalled;
  stalled.stall_seconds = 3;
  stalled.typed = {{1.5, "\x1a"}};
  stalled.cwd = dir_.path;
  stalled.rows = 200;
  // A shell with job control: the Ctrl-Z stops the run, the shell says so and brings it back to
  // the foreground at once, echoing its command, all while the end waits for the terminal.
  const TerminalRun run =
      RunOnSlowTerminal({"/bin/bash", "--norc", "-i", "-c",
                         "exec >/dev/tty 2>&1; '" KVR_BINARY "' . 32767 0 D out.txt; fg"},
                        stalled);
  EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
  EXPECT_NE(run.bytes.find("Stopped"), std::string::npos) << "the run was not stopped";
  ExpectTheStopFollowedByTheWholeScreen(run, undisturbed);
}

// Ctrl-Z while the end waits for a stalled terminal, at a moment that differs from round to round,
// so some rounds stop the run in the give-back's own wait; fg at once. Each round ends with the
// stop's give-back followed by the whole screen.
TEST_F(TerminalGivenBack, ACtrlZAndFgAnywhereInTheEndsWaitsAreFollowedByTheWholeScreen) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const std::string count = std::to_string(32767 - 97 * round);
    SlowTerminal fast;
    fast.cwd = dir_.path;
    fast.rows = 200;
    const TerminalRun undisturbed =
        RunOnSlowTerminal({KVR_BINARY, ".", count, "0", "D", "out.txt"}, fast);
    SlowTerminal stalled = fast;
    stalled.stall_seconds = 2.5 + 0.1 * round;
    stalled.typed = {{stalled.stall_seconds - 0.05 * round, "\x1a"}};
    const TerminalRun run =
        RunOnSlowTerminal({"/bin/bash", "--norc", "-i", "-c",
                           "exec >/dev/tty 2>&1; '" KVR_BINARY "' . " + count + " 0 D out.txt; fg"},
                          stalled);
    EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
    if (run.bytes.find("Stopped") == std::string::npos) continue;  // the end was over first
    ExpectTheStopFollowedByTheWholeScreen(run, undisturbed);
  }
}

// In the child: a run whose last drawing the terminal took, but whose buffer is then filled to the
// brim by another writer, so the give-back itself has to wait; a continue (the fg after a Ctrl-Z)
// comes during that wait.
int ContinuedDuringTheGiveBacksWait() {
  InstallSignalHandling();
  ConsoleStart();
  ConsoleWriteLine("MARKER");
  ConsoleFlush();
  const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (tty < 0) return 3;
  const std::string block(1000, 'x');
  // The terminal moves what it was given on a moment later: it is full once a pause frees none.
  for (int pause = 0; pause < 100; ++pause) {
    while (write(tty, block.data(), block.size()) > 0) {
    }
    while (write(tty, block.data(), 1) > 0) {
    }
    usleep(20000);
    if (write(tty, block.data(), 1) <= 0) break;
  }
  const pid_t run = getpid();
  if (fork() == 0) {
    usleep(500000);
    kvr::testing::SignalProcess(run, SIGCONT);
    _exit(0);
  }
  EndRun({RunEnd::kDone});
}

TEST_F(TerminalGivenBack, AContinueDuringTheGiveBacksOwnWaitIsFollowedByTheWholeScreen) {
  SlowTerminal stalled;
  stalled.stall_seconds = 1.5;
  const TerminalRun run = RunFunctionOnSlowTerminal(ContinuedDuringTheGiveBacksWait, stalled);
  EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
  // What the other writer sent covered the screen; after it, the whole screen again.
  const size_t junk = run.bytes.rfind(std::string(100, 'x'));
  ASSERT_NE(junk, std::string::npos);
  TerminalEmulator t(80, 25);
  t.Feed(run.bytes);
  bool shown = false;
  for (int y = 1; y <= t.rows && !shown; ++y)
    shown = kvr::testing::RowText(t, y).find("MARKER") != std::string::npos;
  EXPECT_TRUE(shown) << "the screen was not drawn again after the continue";
  EXPECT_EQ(BrokenState(t), "");
}

// In the child: a short run on a slow terminal that another process of its session resizes every
// 0.3 s for 20 s. The run's work ends at once; its end must not be held by the storm.
int EndInAResizeStorm() {
  const pid_t run = getpid();
  if (fork() == 0) {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    for (int i = 0; i < 66 && getppid() == run; ++i) {
      usleep(300000);
      struct winsize size = {};
      size.ws_col = i % 2 == 0 ? 70 : 80;
      size.ws_row = i % 2 == 0 ? 180 : 200;
      ioctl(tty, TIOCSWINSZ, &size);
    }
    _exit(0);
  }
  InstallSignalHandling();
  ConsoleStart();
  ShowBanner();
  for (int i = 0; i < 20; ++i)
    ConsoleWriteLine("line " + std::to_string(i));
  EndRun({RunEnd::kDone});
}

TEST_F(TerminalGivenBack, AStormOfResizesHoldsTheEndNoLongerThanTheGiveUpAndTheLateResize) {
  SlowTerminal slow;
  slow.bytes_per_second = 3000;
  slow.rows = 200;  // a whole redraw is more than the terminal holds: seconds to take
  slow.give_up_seconds = 60;
  const TerminalRun run = RunFunctionOnSlowTerminal(EndInAResizeStorm, slow);
  EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
  // A bound that tells a storm held off from one that holds the end (past the storm's 20 s):
  // the give-up, the late-resize wait, and a margin for a busy machine.
  const double bound = (kEndGiveUpNanoseconds + kLateResizeNanoseconds) / 1e9 + 2.5;
  EXPECT_LT(run.exit_seconds, bound);
}

// The size of the file at path, -1 while there is none.
long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST_F(TerminalGivenBack, AShrinkAndGrowBackEndOnTheUndisturbedScreen) {
  if (!kvr::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // Shell output above the program, so the terminal has history to move on a resize.
  const kvr::testing::PaneStart start{
      .args = {".", "32767", "0", "D", "out.txt"}, .cwd = dir_.path, .setup = "seq 1 40"};
  TerminalEmulator undisturbed(80, 25);
  {
    kvr::testing::PaneRun pane(start);
    ASSERT_TRUE(pane.WaitForEnd());
    undisturbed = pane.Capture();
  }
  // tmux shows a shrink and grow back at once but reports the last size a quarter of a second
  // later: a run that ends before then has the terminal's real size told late. The rounds make
  // sure some of them end that soon after the grow.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    unlink(dir_.Path("out.txt").c_str());
    kvr::testing::PaneRun pane(start);
    // The output file's first buffer (about 940 lines) and its second one.
    while (FileSize(dir_.Path("out.txt")) <= 0 && !pane.Ended())
      usleep(200);
    pane.Pane().Tmux("resize-window -t t -x 60 -y 20");
    while (FileSize(dir_.Path("out.txt")) < 130000 && !pane.Ended())
      usleep(200);
    pane.Pane().Tmux("resize-window -t t -x 80 -y 25");
    ASSERT_TRUE(pane.WaitForEnd());
    EXPECT_EQ(kvr::testing::CompareEmulators(pane.Capture(), undisturbed), "");
  }
}

// Reads count bytes (fewer at the end) from fd; returns how many.
size_t ReadSome(int fd, size_t count) {
  char buffer[65536];
  size_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd, buffer, std::min(count - got, sizeof buffer));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

TEST_F(TerminalGivenBack, ACtrlZWhereNobodyDoesJobControlTakesTheTerminalBackEachTime) {
  if (!kvr::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  kvr::testing::PaneStart start{.args = {".", "32767", "0", "D", "out.txt"}, .cwd = dir_.path};
  TerminalEmulator undisturbed(80, 25);
  {
    kvr::testing::PaneRun pane(start);
    ASSERT_TRUE(pane.WaitForEnd());
    undisturbed = pane.Capture();
  }
  // The program is the pane's own command: the kernel drops a Ctrl-Z's stop. The output FIFO
  // paces the run so that each Ctrl-Z comes in its middle.
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
  start.args.back() = "fifo";
  kvr::testing::PaneRun pane(start);
  const int fifo = open(dir_.Path("fifo").c_str(), O_RDONLY);
  ASSERT_GE(fifo, 0);
  for (int stop = 0; stop < 2; ++stop) {
    ASSERT_EQ(ReadSome(fifo, 300000), 300000u);
    pane.Keys("C-z");
  }
  ReadSome(fifo, SIZE_MAX);
  close(fifo);
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_EQ(kvr::testing::CompareEmulators(pane.Capture(), undisturbed), "");
}

}  // namespace
}  // namespace kvr
