// The pane runner's own promises: the status noted after the end, the shell's steps in order, a
// run that outlives its limit reported, and the same in GNU screen.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "testing/pane_run.h"
#include "testing/signal_process.h"
#include "testing/temp_dir.h"

namespace kvr::testing {
namespace {

// A shell in place of the program, running script.
PaneStart Shell(const std::string& script) {
  PaneStart start{{"-c", script}};
  start.binary = "/bin/sh";
  return start;
}

class PaneRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  TempDir dir_;
};

TEST_F(PaneRunTest, NotesTheStatusAfterTheAfterCommandsAndGoesOnWhenTold) {
  // No newline follows "two", so the cursor stays right behind it, at column 4 of row 2.
  PaneStart start = Shell("printf 'one\\ntwo'; exit 3");
  // The cd happens in the pane's outer shell, not in the program's subshell, so the relative
  // after.txt lands here too.
  start.cwd = dir_.path;
  start.after = "echo after >after.txt";
  start.then = "echo; echo THEN";
  PaneRun run(start);
  ASSERT_TRUE(run.WaitForEnd());
  EXPECT_EQ(run.ExitStatus(), 3);
  // No wait is needed: rc gets its final name only once the after commands have run.
  EXPECT_EQ(ReadFile(dir_.Path("after.txt")), "after\n");
  const TerminalEmulator t = run.Capture();
  EXPECT_EQ(RowText(t, 2, 1, 4), "two ");
  EXPECT_EQ(t.x, 4);
  // The pane's shell loops until the go file exists, and Continue creates it.
  EXPECT_EQ(run.Text().find("THEN"), std::string::npos);
  run.Continue();
  EXPECT_TRUE(run.WaitForText("THEN"));
}

TEST_F(PaneRunTest, FindsTheProgramAndASignalsStatusIsTheShells) {
  PaneStart start{{"600"}};
  start.binary = "/bin/sleep";
  PaneRun run(start);
  // ProgramPid answers only once the subshell has become sleep by exec, so the signal can't hit
  // the shell before that.
  const pid_t program = run.ProgramPid();
  ASSERT_GT(program, 0);
  SignalProcess(program, SIGTERM);
  ASSERT_TRUE(run.WaitForEnd());
  // A shell reports a child ended by signal n as 128 + n: 143 for SIGTERM, 15.
  EXPECT_EQ(run.ExitStatus(), 128 + SIGTERM);
}

TEST_F(PaneRunTest, ARunThatOutlivesItsLimitIsReportedWithTheScreen) {
  PaneStart start = Shell("echo STILL HERE; exec sleep 600");
  start.give_up_seconds = 0.5;
  PaneRun run(start);
  bool ended = true;
  // ended starts true, so only WaitForEnd's own false passes the next check.
  EXPECT_NONFATAL_FAILURE(ended = run.WaitForEnd(), "STILL HERE");
  EXPECT_FALSE(ended);
}

TEST_F(PaneRunTest, InGnuScreenTheCaptureWaitsForTheLastDrawing) {
  if (!GnuScreenAvailable()) GTEST_SKIP() << "GNU screen is not installed";
  PaneStart start = Shell("printf '\\033[41mRED\\033[0m\\nDONE'");
  start.terminal = PaneTerminal::kGnuScreen;
  PaneRun run(start);
  ASSERT_TRUE(run.WaitForEnd());
  // rc may exist before screen has redrawn the pane; Capture first waits until both texts match.
  const TerminalEmulator t = run.Capture();
  EXPECT_EQ(RowText(t, 2, 1, 4), "DONE");
  // The mask keeps the background colour: SGR 41, red, is colour 4 in the attribute's order, hence
  // 0x40.
  EXPECT_EQ(AttrAt(t, 2, 1) & 0x70, 0x40);
}

}  // namespace
}  // namespace kvr::testing
