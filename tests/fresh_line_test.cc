// The real program's every way out leaves the shell a fresh line: the cursor at the start of the
// row below the program's last written one, with no blank row between, the terminal scrolled a
// row when that was the bottom row, and everything the program showed, its last counter
// included, still there.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "testing/cnames_fixture.h"
#include "testing/fifo_reader.h"
#include "testing/pane_run.h"
#include "testing/signal_process.h"
#include "testing/temp_dir.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::PaneRun;
using kvr::testing::PaneStart;
using kvr::testing::RowText;
using kvr::testing::SignalProcess;
using kvr::testing::TerminalEmulator;

const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";
constexpr char kPrompt[] = "PROMPT>";

class FreshLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // A start in an 80x25 pane that prints kPrompt, as a shell's prompt would, once the program
  // has ended.
  PaneStart Start(const std::vector<std::string>& args) const {
    PaneStart start;
    start.args = args;
    start.cwd = dir_.path;
    start.redirections = ">stdout 2>stderr";
    start.after = "printf '" + std::string(kPrompt) + "'";
    return start;
  }

  // The pane once kPrompt shows; fails the test when it does not.
  static TerminalEmulator AtPrompt(PaneRun& run) {
    EXPECT_TRUE(run.WaitForEnd());
    EXPECT_TRUE(run.WaitForText(kPrompt));
    return run.Capture();
  }

  // kPrompt stands at the start of row y, right below a row with text on it (unless the program
  // itself wrote an empty line there: written_blank_above), the cursor just after it, and nowhere
  // else.
  static void ExpectPromptAt(const TerminalEmulator& t, int y, bool written_blank_above = false) {
    EXPECT_EQ(RowText(t, y), kPrompt + std::string(80 - sizeof kPrompt + 1, ' '));
    if (y > 1 && !written_blank_above) {
      EXPECT_NE(RowText(t, y - 1), std::string(80, ' ')) << "a blank row above the prompt";
    }
    EXPECT_EQ(t.x, static_cast<int>(sizeof kPrompt));
    EXPECT_EQ(t.y, y);
    for (int row = 1; row <= t.rows; ++row) {
      if (row != y) {
        EXPECT_EQ(RowText(t, row).find(kPrompt), std::string::npos) << row;
      }
    }
  }

  testing::TempDir dir_;
};

TEST_F(FreshLine, NormalEndKeepsTheLastCounterAboveThePrompt) {
  PaneRun run(Start({kSample, "1", "40", "A", "out.txt"}));
  const TerminalEmulator t = AtPrompt(run);
  EXPECT_EQ(run.ExitStatus(), 0);
  // The bottom row held the counter: the terminal scrolled a row for the prompt.
  ExpectPromptAt(t, 25);
  EXPECT_EQ(RowText(t, 24, 1, 8), "    40  ");
  EXPECT_EQ(RowText(t, 23, 1, 15), "    36 NEWUSERS");
  EXPECT_NE(RowText(t, 1).find("\xAE KVR Online Services \xAF"), std::string::npos)
      << "the banner's first row went up into the history, its second is on top";
}

TEST_F(FreshLine, UsageScreenKeepsItsLastLineAboveThePrompt) {
  PaneRun run(Start({}));
  const TerminalEmulator t = AtPrompt(run);
  EXPECT_EQ(run.ExitStatus(), 1);
  // The usage screen ends with an empty line of its own on row 24, the cursor at the start of the
  // bottom row: the prompt goes there, with no scroll.
  ExpectPromptAt(t, 25, true);
  EXPECT_EQ(RowText(t, 23, 1, 30), "         <outfile>  output fil");
  EXPECT_EQ(RowText(t, 24), std::string(80, ' '));
}

TEST_F(FreshLine, UnknownRequestPromptsOnTheRowBelowWithoutScrolling) {
  PaneRun run(Start({kSample, "1", "40", "Q", "out.txt"}));
  const TerminalEmulator t = AtPrompt(run);
  EXPECT_EQ(run.ExitStatus(), 0);
  // The answer on row 13 left the cursor at the start of row 14: the prompt goes there.
  EXPECT_EQ(RowText(t, 13, 1, 16), "Unknown request!");
  ExpectPromptAt(t, 14);
}

TEST_F(FreshLine, RunTimeErrorReportAndPromptEachOnALineOfTheirOwn) {
  PaneStart start = Start({kSample, "1", "40", "A", "/dev/full"});
  start.redirections = "2>stderr";  // the report goes to the terminal
  PaneRun run(start);
  const TerminalEmulator t = AtPrompt(run);
  EXPECT_NE(run.ExitStatus(), 0);
  ExpectPromptAt(t, 25);
  EXPECT_EQ(RowText(t, 24, 1, 14), "Runtime error ");
  EXPECT_EQ(RowText(t, 23, 1, 8), "    40  ");
}

// A long listing of the long set, ended from outside while it goes. Its output file is a FIFO
// the test takes nothing from until then: the run waits for room with its window full of lines,
// so however fast or loaded the machine, it cannot end before it is ended.
class FreshLineOfALongRun : public FreshLine {
 protected:
  void SetUp() override {
    FreshLine::SetUp();
    if (IsSkipped()) return;
    testing::WriteLongSet(dir_.path);
    file_ = std::make_unique<testing::FifoReader>(dir_.path + "/out.fifo");
  }
  PaneStart LongStart() const { return Start({dir_.path, "1", "32767", "A", "out.fifo"}); }
  // Waits until the run waits for room in its output file.
  static bool Waiting(const PaneRun& run, const testing::FifoReader& file) {
    return run.WaitForText("CONF") && file.WaitUntilFull(run.ProgramPid());
  }
  std::unique_ptr<testing::FifoReader> file_;
};

TEST_F(FreshLineOfALongRun, CtrlCLeavesTheBreakAboveThePrompt) {
  PaneRun run(LongStart());
  ASSERT_TRUE(Waiting(run, *file_));
  run.Keys("C-c");
  const TerminalEmulator t = AtPrompt(run);
  ASSERT_EQ(run.ExitStatus(), 255) << "the run ended before the break";
  // "^C" and a line end leave the cursor at the start of an empty row: the prompt goes there.
  ExpectPromptAt(t, 25);
  EXPECT_NE(RowText(t, 24).find("^C"), std::string::npos) << RowText(t, 24);
}

TEST_F(FreshLineOfALongRun, EndingSignalKeepsTheLastLineAboveThePrompt) {
  PaneRun run(LongStart());
  ASSERT_TRUE(Waiting(run, *file_));
  SignalProcess(run.ProgramPid(), SIGTERM);
  // A live reader: the end writes out the lines it holds, then the run goes.
  file_->TakeAll();
  const TerminalEmulator t = AtPrompt(run);
  ASSERT_EQ(run.ExitStatus(), 128 + SIGTERM) << "the run ended before the signal";
  ExpectPromptAt(t, 25);
  // The program's last listed line is whole, and below it the row its cursor was on (a counter,
  // or the fresh line itself when it was empty), then whatever the shell says of the signal.
  int last = 0;
  for (int y = 1; y <= 25; ++y) {
    if (RowText(t, y).find(" CONF") == 6) last = y;
  }
  ASSERT_GE(last, 20);
  EXPECT_EQ(RowText(t, last).substr(7, 4), "CONF");
  const std::string below = RowText(t, last + 1);
  if (below.find(kPrompt) == std::string::npos) {
    EXPECT_NE(below, std::string(80, ' ')) << "a blank row below the last line";
  }
}

}  // namespace
}  // namespace kvr
