// The real program on real terminals: resized during a run, in GNU screen (no background colour
// erase), and with an output file that makes it wait (a FIFO).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "console/terminal_draw.h"
#include "runtime/text_file.h"
#include "testing/cnames_fixture.h"
#include "testing/fifo_reader.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/reference_screen.h"
#include "testing/signal_process.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::CompareClipped;
using kvr::testing::FifoReader;
using kvr::testing::PaneRun;
using kvr::testing::PaneStart;
using kvr::testing::PaneTerminal;
using kvr::testing::ReadFile;
using kvr::testing::RowText;
using kvr::testing::SignalProcess;
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;

const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // The program with args in an 80x25 pane of dir_, its standard output and error in files there.
  PaneStart Start(const std::vector<std::string>& args) const {
    return PaneStart{args, dir_.path, 80, 25, ">stdout 2>stderr"};
  }

  // Waits until the FIFO holds the pane's program in a wait for room, and the terminal shows all
  // it was sent before.
  static bool WaitUntilHeld(const FifoReader& fifo, const PaneRun& pane) {
    const bool held = fifo.WaitUntilFull(pane.ProgramPid());
    pane.WaitUntilDrawn();
    return held;
  }

  // Starts a dump of the long set into the FIFO *fifo reads, in an 80x25 pane, and returns once
  // the FIFO holds the run in a write: wherever the test wants it.
  std::unique_ptr<PaneRun> StartHeldDump(const FifoReader& fifo) {
    testing::WriteLongSet(dir_.path);
    auto pane = std::make_unique<PaneRun>(Start({".", "32767", "0", "D", "fifo"}));
    EXPECT_TRUE(WaitUntilHeld(fifo, *pane));
    return pane;
  }

  // Lets the held dump run to its end, fifo taking the rest of the file, and checks that it ended
  // well with every line.
  static void FinishHeldDump(FifoReader& fifo, PaneRun& pane) {
    fifo.TakeAll();
    ASSERT_TRUE(pane.WaitForEnd());
    EXPECT_EQ(pane.ExitStatus(), 0);
    EXPECT_EQ(fifo.taken, testing::LongSetDump());
  }

  // The banner and row 12 as the console paints them, against the terminal's top-left part, by
  // look and background.
  static std::string CompareBanner(const TerminalEmulator& t) {
    ConsoleStartInMemory(80, 25, nullptr);
    ShowBanner();
    const Screen& s = ConsoleScreen();
    for (int y = 1; y <= std::min(12, t.rows); ++y) {
      for (int x = 1; x <= std::min(80, t.cols); ++x) {
        if (!SameLook(CellAt(s, x, y), t.At(x, y)) || t.OwnBackground(x, y)) {
          return "column " + std::to_string(x) + " row " + std::to_string(y) + ": want " +
                 std::to_string(CellAt(s, x, y).ch) + "/" + std::to_string(CellAt(s, x, y).attr) +
                 ", got " + std::to_string(t.At(x, y).ch) + "/" + std::to_string(t.At(x, y).attr);
        }
      }
    }
    return "";
  }

  TempDir dir_;
};

// Whether the process pid has sig pending (it is stopped, so it has not acted on it yet).
bool SignalPending(pid_t pid, int sig) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("ShdPnd:");
  if (at == std::string::npos) return false;
  const unsigned long long pending = std::stoull(status.substr(at + 7), nullptr, 16);
  return (pending >> (sig - 1) & 1) != 0;
}

TEST_F(RealTerminal, ResizedDuringADumpEndsOnTheUndisturbedScreen) {
  FifoReader fifo(dir_.Path("fifo"));
  const auto held = StartHeldDump(fifo);
  ASSERT_FALSE(HasFailure());
  PaneRun& pane = *held;
  // The terminal is resized while the FIFO holds the run.
  pane.Pane().Tmux("resize-window -t t -x 60 -y 20");
  fifo.Take(200000);
  ASSERT_TRUE(WaitUntilHeld(fifo, pane));
  TerminalEmulator small = pane.Capture();
  EXPECT_EQ(small.cols, 60);
  EXPECT_EQ(CompareBanner(small), "") << "the banner's top-left part at 60x20";
  pane.Pane().Tmux("resize-window -t t -x 90 -y 30");
  pane.Pane().Tmux("resize-window -t t -x 80 -y 25");
  fifo.Take(100000);
  ASSERT_TRUE(WaitUntilHeld(fifo, pane)) << "the run must still be going";
  FinishHeldDump(fifo, pane);
  const TerminalEmulator resized = pane.Capture();

  PaneRun undisturbed(Start({".", "32767", "0", "D", "out.txt"}));
  ASSERT_TRUE(undisturbed.WaitForEnd());
  EXPECT_EQ(testing::CompareEmulators(resized, undisturbed.Capture()), "");
}

TEST_F(RealTerminal, AResizeWhileStoppedIsDrawnAtTheContinue) {
  FifoReader fifo(dir_.Path("fifo"));
  const auto held = StartHeldDump(fifo);
  ASSERT_FALSE(HasFailure());
  PaneRun& pane = *held;
  const pid_t program = pane.ProgramPid();
  ASSERT_GT(program, 0);
  // Stopped while held in its write. SIGSTOP rather than Ctrl-Z: the pane's shell has no job
  // control, so the kernel would drop a SIGTSTP for the orphaned process group.
  SignalProcess(program, SIGSTOP);
  bool stopped = false;
  const double until = testing::MonotonicSeconds() + 30;
  while (!stopped && testing::MonotonicSeconds() < until) {
    stopped =
        ReadFile("/proc/" + std::to_string(program) + "/stat").find(") T ") != std::string::npos;
    if (!stopped) usleep(1000);
  }
  ASSERT_TRUE(stopped);
  pane.Pane().Tmux("resize-window -t t -x 60 -y 20");
  // The resize's signal waits, pending, for the continue.
  while (!SignalPending(program, SIGWINCH) && testing::MonotonicSeconds() < until)
    usleep(1000);
  ASSERT_TRUE(SignalPending(program, SIGWINCH));
  SignalProcess(program, SIGCONT);
  fifo.Take(200000);
  ASSERT_TRUE(WaitUntilHeld(fifo, pane)) << "the run must still be going";
  const TerminalEmulator small = pane.Capture();
  EXPECT_EQ(small.cols, 60);
  EXPECT_EQ(CompareBanner(small), "") << "the banner's top-left part at 60x20";
  FinishHeldDump(fifo, pane);
  EXPECT_EQ(CompareClipped(
                pane.CaptureAsLeft(false),
                testing::ReferenceScreen({dir_.path, "32767", "0", "D", dir_.Path("mem.txt")})),
            "");
}

TEST_F(RealTerminal, InGnuScreenEveryCellHasTheConsolesBackground) {
  if (!testing::GnuScreenAvailable()) GTEST_SKIP() << "GNU screen is not installed";
  const std::vector<std::string> runs[] = {{kSample, "1", "40", "A", "out.txt"},
                                           {kSample, "36", "0", "D", "out.txt"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[3]);
    PaneStart start = Start(args);
    start.terminal = PaneTerminal::kGnuScreen;
    PaneRun screen(start);
    ASSERT_TRUE(screen.WaitForEnd());
    const TerminalEmulator seen = screen.Capture();
    const Screen& want =
        testing::ReferenceScreen({kSample, args[1], args[2], args[3], dir_.Path("mem.txt")});
    EXPECT_EQ(testing::CompareEmulators(seen, testing::ShownAfterGiveBack(want, 80, 25)), "");
  }
}

TEST_F(RealTerminal, BeforeTheOutputFileOpensTheBannerIsShown) {
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
  PaneRun pane(Start({kSample, "1", "40", "A", "fifo"}));
  // Nobody reads the FIFO yet: the program waits in its creation.
  ASSERT_TRUE(pane.WaitInCall(kvr::testing::HostCall::kPoll));
  pane.WaitUntilDrawn();
  EXPECT_EQ(CompareBanner(pane.Capture()), "");
  EXPECT_FALSE(pane.Ended());
  const int reader = open(dir_.Path("fifo").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(reader, buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  close(reader);
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(out, ReadFile(kSample + "/expected-listing.txt"));
}

TEST_F(RealTerminal, WhileTheOutputFileWaitsTheLinesWrittenAreShown) {
  testing::WriteLongSet(dir_.path);
  const std::string& dump = testing::LongSetDump();
  FifoReader fifo(dir_.Path("fifo"));
  PaneRun pane(Start({".", "32767", "0", "D", "fifo"}));
  // A reader that takes a little now and then: each time the program waits in a write, the last
  // line on the screen is the one it was writing when the file made it wait.
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(WaitUntilHeld(fifo, pane));
    const TerminalEmulator t = pane.Capture();
    // Taken by the FIFO so far.
    const size_t written = fifo.taken.size() + static_cast<size_t>(fifo.Queued());
    const long shown = std::stol(RowText(t, 24, 1, 6));
    // Everything the file took is shown, and at most the output file's buffer more.
    const long first =
        std::count(dump.begin(), dump.begin() + static_cast<long>(written) - 1, '\n') + 1;
    const long last =
        std::count(dump.begin(), dump.begin() + static_cast<long>(written + kTextBufferSize),
                   '\n') +
        1;
    EXPECT_GE(shown, first);
    EXPECT_LE(shown, last);
    fifo.Take(20000);
  }
  fifo.TakeAll();
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(fifo.taken, dump);
}

// A run started in the background (as a job of an interactive bash, under nohup, or by a script
// that was itself started so) never
// touches the terminal: it is not stopped for it, it writes the whole file, and the shell's screen
// keeps only the shell's lines.
TEST_F(RealTerminal, StartedInTheBackgroundItRunsToItsEndUnstoppedAndLeavesTheScreenAlone) {
  testing::WriteLongSet(dir_.path);
  const std::vector<std::string> args = {".", "2000", "0", "D", "out.txt"};
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> args;
  } cases[] = {{"as a job", KVR_BINARY, args},
               {"under nohup", "/usr/bin/nohup", {KVR_BINARY}},
               {"from a script in the background", "/bin/sh", {"-c", "\"$0\" \"$@\"", KVR_BINARY}}};
  for (Case& c : cases) {
    if (c.binary != KVR_BINARY) c.args.insert(c.args.end(), args.begin(), args.end());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (access(c.binary.c_str(), X_OK) != 0) continue;
    unlink(dir_.Path("out.txt").c_str());
    PaneStart start{c.args, dir_.path, 80, 25, ">stdout 2>stderr &"};
    start.binary = c.binary;
    start.job_control = true;
    PaneRun pane(start);
    // The status goes through tr, so the typed line never holds what the wait looks for.
    pane.Type("wait $!; echo \"status-$?\" | tr - :");
    ASSERT_TRUE(pane.WaitForText("status:")) << pane.Text();
    const std::string text = pane.Text();
    EXPECT_NE(text.find("status:0"), std::string::npos) << text;
    EXPECT_EQ(text.find("Stopped"), std::string::npos) << text;
    const std::string& dump = testing::LongSetDump();
    EXPECT_TRUE(ReadFile(dir_.Path("out.txt")) == dump.substr(0, dump.find("  2001 CONF")))
        << "the file is not the dump's first 2000 lines";
    EXPECT_NE(CompareBanner(pane.Capture()), "") << "the banner was drawn:\n" << text;
  }
}

// Brought to the foreground with fg while it runs in the background, the run takes the terminal
// then: the whole screen is drawn, echo goes off, and it ends as a run started there.
TEST_F(RealTerminal, BroughtForwardWhileItRunsItTakesTheTerminalAndDrawsTheWholeScreen) {
  testing::WriteLongSet(dir_.path);
  FifoReader fifo(dir_.Path("fifo"));
  PaneStart start{{".", "32767", "0", "D", "fifo"}, dir_.path, 80, 25, ">stdout 2>stderr &"};
  start.job_control = true;
  PaneRun pane(start);
  ASSERT_TRUE(WaitUntilHeld(fifo, pane));
  EXPECT_NE(CompareBanner(pane.Capture()), "") << "drawn from the background";
  pane.ResumeInForeground("");
  fifo.Take(200000);
  // The run looks for the foreground now and then, also while the FIFO holds it.
  ASSERT_TRUE(pane.WaitForText("KVR Online Services")) << pane.Text();
  ASSERT_TRUE(WaitUntilHeld(fifo, pane)) << "the run must still be going";
  EXPECT_EQ(CompareBanner(pane.Capture()), "") << pane.Text();
  pane.Pane().Tmux("send-keys -t t -l SECRET");
  pane.WaitUntilDrawn();
  EXPECT_EQ(pane.Text().find("SECRET"), std::string::npos) << pane.Text();
  FinishHeldDump(fifo, pane);
  const std::string text = pane.Text();
  EXPECT_EQ(text.find("Stopped"), std::string::npos) << text;
  // The shell's prompt may come on the last row: the rest is the run's.
  EXPECT_EQ(CompareBanner(pane.CaptureAsLeft()), "") << text;
  EXPECT_NE(text.find(" 32767 CONF32767 text"), std::string::npos) << text;
}

}  // namespace
}  // namespace kvr
