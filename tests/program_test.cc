// The real program, run as a user runs it: headless on fixture files, and in tmux panes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/banner.h"
#include "console/console.h"
#include "console/terminal_draw.h"
#include "testing/cnames_fixture.h"
#include "testing/fifo_reader.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/slow_terminal.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::AttrAt;
using kvr::testing::BinaryRun;
using kvr::testing::FifoReader;
using kvr::testing::FileExists;
using kvr::testing::FixtureCnames;
using kvr::testing::PaneRun;
using kvr::testing::PaneStart;
using kvr::testing::ProgramStart;
using kvr::testing::ReadFile;
using kvr::testing::RowText;
using kvr::testing::RunProgram;
using kvr::testing::SignalProcess;
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;

const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";

// The sample's lines for conferences 1 to 40, as the listing writes them.
std::string SampleListing(const std::string& types) {
  const std::string all = ReadFile(kSample + "/expected-listing.txt");
  if (types == "A") return all;
  std::string picked;
  size_t at = 0;
  const std::string types_file = ReadFile(kSample + "/expected-types.txt");
  for (size_t line = 0; at < all.size(); ++line) {
    const size_t end = all.find("\r\n", at) + 2;
    if (types_file[line] == types[0]) picked += all.substr(at, end - at);
    at = end;
  }
  return picked;
}

class Headless : public ::testing::Test {
 protected:
  BinaryRun Run(const std::vector<std::string>& args) { return RunProgram({args, dir_.path}); }
  TempDir dir_;
  std::string out_ = dir_.Path("out.txt");
};

TEST_F(Headless, FewerThanFiveArgumentsShowUsageAndExitOne) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {kSample, "1", "40", "A"}, {kSample, "", "1", "40", "A"}}) {
    SCOPED_TRACE(args.size());
    const BinaryRun run = Run(args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Usage: kvr_dmp <path> <start> <stop> <command> <outfile>\n"
              "Try 'kvr_dmp --help' for more.\n");
  }
  EXPECT_FALSE(FileExists(out_));
}

TEST_F(Headless, ListsTheSampleIntoTheOutputFile) {
  const BinaryRun run = Run({kSample, "1", "40", "A", out_});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(out_), SampleListing("A"));
}

TEST_F(Headless, CommandsAreCaseBlindAndOnlyTheirFirstCharacterCounts) {
  struct Case {
    std::string command;
    std::string listing;  // "" for the dump
  } const cases[] = {{"a", "A"}, {"all", "A"}, {"3abc", "3"}, {"0", "0"}, {"5", "5"}, {"1", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const BinaryRun run = Run({kSample, "1", "40", c.command, out_, "ignored", "too"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(out_), SampleListing(c.listing));
  }
}

TEST_F(Headless, DumpNumbersConferencesOneToStart) {
  for (const char* command : {"D", "d", "Dump"}) {
    SCOPED_TRACE(command);
    const BinaryRun run = Run({kSample, "3", "1", command, out_});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(out_),
              "     1 MAIN         Main board: news and announcements\r\n"
              "     2 SYSOP        Talk to the sysops\r\n"
              "     3 CHATTER      General chatter, anything goes\r\n");
  }
  EXPECT_EQ(Run({kSample, "$7FFF", "0", "D", out_}).exit_status, 0);
  const std::string all = ReadFile(out_);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 30);
}

TEST_F(Headless, OtherCommandsAreUnknownAndCreateNoFile) {
  for (const char* command : {"6", "9", "$", "-", "x", "+3"}) {
    SCOPED_TRACE(command);
    const BinaryRun run = Run({kSample, "1", "40", command, out_});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(FileExists(out_));
  }
}

TEST_F(Headless, StartAboveStopLeavesAnEmptyFileAndExitsOne) {
  const BinaryRun run = Run({kSample, "5", "4", "A", out_});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(FileExists(out_));
  EXPECT_EQ(ReadFile(out_), "");
}

TEST_F(Headless, OutputFailuresEndWithTheRunTimeErrorReport) {
  mkdir(dir_.Path("sub").c_str(), 0755);
  // A copy of the sample: a build that overwrote the conference files would spoil only this.
  const std::string copy = dir_.Path("sample");
  mkdir(copy.c_str(), 0755);
  for (const char* file : {"/cnames.@@@", "/cnames.ADD"})
    testing::WriteFile(copy + file, ReadFile(kSample + file));
  struct Case {
    std::string outfile;
    std::string command;
    int status;
    std::string report;
  } const cases[] = {
      {dir_.Path("missing/out.txt"), "A", 3, "Runtime error 003 at 0041:0010.\r\n"},
      {dir_.Path("sub"), "A", 5, "Runtime error 005 at 0041:0010.\r\n"},
      {"/dev/full", "A", 101, "Runtime error 101 at 0041:0030.\r\n"},
      {dir_.Path("missing/out.txt"), "D", 3, "Runtime error 003 at 0042:0010.\r\n"},
      {"/dev/full", "D", 101, "Runtime error 101 at 0042:0030.\r\n"},
      {copy + "/cnames.@@@", "A", 5, "Runtime error 005 at 0041:0010.\r\n"},
      {copy + "/../sample/cnames.ADD", "D", 5, "Runtime error 005 at 0042:0010.\r\n"},
  };
  const std::string sample_names = ReadFile(kSample + "/cnames.@@@");
  const std::string sample_adds = ReadFile(kSample + "/cnames.ADD");
  ASSERT_FALSE(sample_names.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outfile + " " + c.command);
    const BinaryRun run = Run({copy, "1", "40", c.command, c.outfile});
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, c.report);
    EXPECT_EQ(run.err.rfind("kvr_dmp: " + c.outfile + ": ", 0), 0u) << run.err;
  }
  EXPECT_EQ(ReadFile(copy + "/cnames.@@@"), sample_names);
  EXPECT_EQ(ReadFile(copy + "/cnames.ADD"), sample_adds);
}

TEST_F(Headless, FileSizeLimitIsAFullDiskNotADeath) {
  for (const char* command : {"A", "D"}) {
    SCOPED_TRACE(command);
    ProgramStart start{{kSample, command[0] == 'D' ? "40" : "1", "40", command, out_}, dir_.path};
    start.max_file_bytes = 500;  // the sample's lines need more; the report fits
    const BinaryRun run = RunProgram(start);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 101);
    EXPECT_EQ(run.out, std::string("Runtime error 101 at 004") + (command[0] == 'A' ? "1" : "2") +
                           ":0030.\r\n");
    EXPECT_EQ(run.err, "kvr_dmp: " + out_ + ": File too large\n");
  }
}

// --help and --version answer on standard output and leave the terminal alone: no screen, no
// colours given back, no fresh line.
TEST(InfoRequestOnATerminal, SendsTheTerminalNothing) {
  for (const char* request : {"--help", "--version"}) {
    SCOPED_TRACE(request);
    const testing::TerminalRun run = testing::RunOnSlowTerminal({KVR_BINARY, request}, {});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.bytes, "");
    EXPECT_EQ(run.out.rfind(request[2] == 'h' ? "Usage: kvr_dmp" : "kvr_dmp " KVR_VERSION, 0), 0u)
        << run.out;
  }
}

// A device whose write takes nothing and says no error: the run ends as on a full disk instead of
// trying again for ever.
TEST_F(Headless, AnOutputThatTakesNothingAndSaysNoErrorIsAFullDisk) {
  for (const char* command : {"A", "D"}) {
    SCOPED_TRACE(command);
    ProgramStart start{{kSample, command[0] == 'D' ? "40" : "1", "40", command, out_}, dir_.path};
    start.writes_take_nothing_from = 3;
    start.give_up_seconds = 20;
    const BinaryRun run = RunProgram(start);
    EXPECT_FALSE(run.gave_up) << "the run went on writing";
    EXPECT_EQ(run.exit_status, 101);
    EXPECT_EQ(run.out, std::string("Runtime error 101 at 004") + (command[0] == 'A' ? "1" : "2") +
                           ":0030.\r\n");
    EXPECT_EQ(run.err, "kvr_dmp: " + out_ + ": the disk took fewer bytes than were written\n");
  }
  // Standard output and error too: the answer and the report are given up on, not tried for ever.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {kSample, "1", "40", "A", out_}}) {
    SCOPED_TRACE(args[0]);
    ProgramStart start{args, dir_.path};
    start.writes_take_nothing_from = 1;
    start.give_up_seconds = 20;
    EXPECT_FALSE(RunProgram(start).gave_up) << "the run went on writing";
  }
}

TEST_F(Headless, PathsWithBlanksAndLongOutputNamesAreUsedWhole) {
  const std::string spaced = dir_.Path("my host");
  mkdir(spaced.c_str(), 0755);
  testing::WriteCnames(spaced, {548, -1, {{1, "HELLO", 0, " world"}}}, "CNAMES.@@@", "CNAMES.ADD");
  const std::string long_name = dir_.Path(std::string(120, 'o') + ".txt");
  const BinaryRun run = Run({spaced, "1", "1", "0", long_name});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(long_name), "HELLO world\r\n");
}

// --- On a real terminal -------------------------------------------------------------------

// The listing of the long set in the output file: "CONF<n> text" for n from 1.
constexpr size_t kLongListingBytes = [] {
  size_t bytes = 0;
  for (int n = 1; n <= 32767; ++n)
    bytes += 4 + (n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5) + 7;
  return bytes;
}();

// Taken from the output FIFO before a run is acted on: far from the end, so that the pipe and the
// program's buffer together cannot hold the rest, and the run is still going whatever the
// machine's speed.
constexpr size_t kTakenBeforeTheAct = 100000;
static_assert(kTakenBeforeTheAct + 2 * 65536 < kLongListingBytes);

class OnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // The program with args in a cols x rows pane of dir_, its standard output and error in files
  // there; waits for its end. The screen stays as it left it.
  std::unique_ptr<PaneRun> RunToTheEnd(int cols, int rows, const std::vector<std::string>& args) {
    auto pane =
        std::make_unique<PaneRun>(PaneStart{args, dir_.path, cols, rows, ">stdout 2>stderr"});
    EXPECT_TRUE(pane->WaitForEnd());
    return pane;
  }

  // A listing of the long set into the FIFO out.txt in an 80x25 pane, the terminal's modes noted
  // at its end; once the FIFO took kTakenBeforeTheAct bytes, act runs on the pane, and the rest
  // of the file is taken. Returns when the end is noted; *out holds the whole file.
  template <typename Act>
  std::unique_ptr<PaneRun> RunActedOn(Act act, std::string* out) {
    testing::WriteLongSet(dir_.path);
    FifoReader fifo(dir_.Path("out.txt"));
    PaneStart start{{".", "1", "32767", "A", "out.txt"}, dir_.path};
    start.after = "stty -a >stty.txt";
    start.then = "seq 1 40";
    auto pane = std::make_unique<PaneRun>(start);
    EXPECT_EQ(fifo.Take(kTakenBeforeTheAct), kTakenBeforeTheAct);
    act(*pane);
    fifo.TakeAll();
    EXPECT_TRUE(pane->WaitForEnd());
    *out = fifo.taken;
    return pane;
  }

  // After the program ended: echo on, no scroll region left (the whole pane scrolled), colours
  // reset.
  void ExpectTerminalGivenBack(const PaneRun& pane) {
    const std::string stty = ReadFile(dir_.Path("stty.txt"));
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    pane.Continue();
    EXPECT_TRUE(pane.WaitForText("\n40\n"));
    const TerminalEmulator t = pane.Capture();
    EXPECT_EQ(RowText(t, 24, 1, 3), "40 ");
    EXPECT_EQ(AttrAt(t, 1, 24), 0x07);
    EXPECT_EQ(RowText(t, 1, 1, 3), "17 ") << "rows 1 to 12 did not scroll";
  }

  // Whole lines "CONF<n> text" from 1 on, fewer than the whole set: a run cut between lines.
  static void ExpectWholeLinesCutShort(const std::string& out) {
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.substr(out.size() - 2), "\r\n");
    size_t lines = 0;
    for (size_t at = 0; at < out.size(); ++lines) {
      const size_t end = out.find("\r\n", at);
      ASSERT_EQ(out.substr(at, end - at), "CONF" + std::to_string(lines + 1) + " text");
      at = end + 2;
    }
    EXPECT_LT(lines, 32767u);
  }

  // The banner and row 12 as the console paints them, held against the pane, by look.
  static void ExpectBanner(const TerminalEmulator& t, int cols) {
    ConsoleStartInMemory(cols, 25, nullptr);
    ShowBanner();
    const Screen& s = ConsoleScreen();
    for (int y = 1; y <= 12; ++y) {
      for (int x = 1; x <= std::min(cols, 80); ++x) {
        const Cell want = CellAt(s, x, y);
        const Cell got = t.At(x, y);
        ASSERT_TRUE(SameLook(want, got))
            << "column " << x << " row " << y << ": want " << int(want.ch) << "/" << int(want.attr)
            << ", got " << int(got.ch) << "/" << int(got.attr);
      }
    }
  }

  TempDir dir_;
};

TEST_F(OnTerminal, UsageOnTwentyFiveRowsEndsShowingItsTail) {
  auto pane = RunToTheEnd(80, 25, {});
  EXPECT_EQ(pane->ExitStatus(), 1);
  const TerminalEmulator t = pane->CaptureAsLeft(false);
  ExpectBanner(t, 80);
  EXPECT_EQ(RowText(t, 13), std::string(80, ' '));
  EXPECT_EQ(RowText(t, 14, 1, 75),
            "                       0   List local conferences                          ");
  EXPECT_EQ(AttrAt(t, 30, 14), 0x02);
  EXPECT_EQ(RowText(t, 23, 1, 30), "         <outfile>  output fil");
  EXPECT_EQ(t.x, 1);
  EXPECT_EQ(t.y, 25);
  EXPECT_EQ(ReadFile(dir_.Path("stdout")), "");
}

TEST_F(OnTerminal, UsageOnTallerScreensStaysWhole) {
  for (int rows : {43, 50}) {
    SCOPED_TRACE(rows);
    auto pane = RunToTheEnd(80, rows, {});
    const TerminalEmulator t = pane->CaptureAsLeft(false);
    ExpectBanner(t, 80);
    EXPECT_EQ(RowText(t, 13, 1, 16), "Syntax:      KVR");
    EXPECT_EQ(AttrAt(t, 1, 13), 0x0A);
    EXPECT_EQ(AttrAt(t, 14, 13), 0x0F);
    EXPECT_EQ(RowText(t, 29, 1, 18), "         <outfile>");
    EXPECT_EQ(t.y, 31);
  }
}

TEST_F(OnTerminal, ListingScrollsUnderTheBannerInItsColours) {
  auto pane = RunToTheEnd(80, 25, {kSample, "1", "40", "A", "out.txt"});
  EXPECT_EQ(pane->ExitStatus(), 0);
  const TerminalEmulator t = pane->CaptureAsLeft();
  ExpectBanner(t, 80);
  EXPECT_EQ(RowText(t, 24, 1, 47), "    36 NEWUSERS     Questions from new callers ");
  EXPECT_EQ(RowText(t, 23, 1, 30), "    34 alt.folklore.Open: comp");
  EXPECT_EQ(AttrAt(t, 5, 24), 0x0F);            // the number in white
  EXPECT_EQ(AttrAt(t, 8, 24), 0x09);            // a local conference in light blue
  EXPECT_EQ(AttrAt(t, 8, 23), 0x0D);            // an open newsgroup in light magenta
  EXPECT_EQ(RowText(t, 25, 1, 8), "    40  ");  // the counter of the last number passed over
  EXPECT_EQ(AttrAt(t, 5, 25), 0x0B);
  EXPECT_EQ(t.x, 1);
  EXPECT_EQ(t.y, 25);
  EXPECT_EQ(ReadFile(dir_.Path("out.txt")), SampleListing("A"));
}

TEST_F(OnTerminal, DumpShowsNumberedLinesInLightRed) {
  auto pane = RunToTheEnd(80, 25, {kSample, "36", "0", "D", "out.txt"});
  EXPECT_EQ(pane->ExitStatus(), 0);
  const TerminalEmulator t = pane->CaptureAsLeft(false);
  ExpectBanner(t, 80);
  EXPECT_EQ(RowText(t, 24, 1, 47), "    36 NEWUSERS     Questions from new callers ");
  for (int x = 1; x <= 46; ++x) {
    // A blank shows no colour of its own.
    EXPECT_TRUE(RowText(t, 24, x, x) == " " || AttrAt(t, x, 24) == 0x0C) << x;
  }
  EXPECT_EQ(t.y, 25);
}

TEST_F(OnTerminal, WideAndTallScreenEndsTheWindowAtRowSixtyOne) {
  auto pane = RunToTheEnd(100, 70, {kSample, "1", "40", "A", "out.txt"});
  const TerminalEmulator t = pane->CaptureAsLeft();
  ExpectBanner(t, 100);
  EXPECT_EQ(RowText(t, 13, 1, 54), "     1 MAIN         Main board: news and announcements");
  EXPECT_EQ(RowText(t, 43, 1, 8), "    40  ");
  for (int y = 62; y <= 70; ++y)
    EXPECT_EQ(RowText(t, y, 1, 100), std::string(100, ' ')) << y;
  for (int y = 1; y <= 61; ++y)
    EXPECT_EQ(RowText(t, y, 81, 100), std::string(20, ' ')) << y;
}

TEST_F(OnTerminal, NarrowScreenRefusesTheWindowAndWritesOverTheBanner) {
  auto pane = RunToTheEnd(70, 25, {});
  EXPECT_EQ(pane->ExitStatus(), 1);
  const TerminalEmulator t = pane->CaptureAsLeft(false);
  // The window is the whole screen: the wrapped usage lines scroll the banner away.
  EXPECT_EQ(RowText(t, 22, 1, 18), "         <outfile>");
  EXPECT_EQ(RowText(t, 23, 1, 70), std::string(70, ' '));
  EXPECT_EQ(t.y, 25);
}

TEST_F(OnTerminal, CtrlCEndsWithStatus255AndWholeLinesInTheFile) {
  std::string out;
  auto pane = RunActedOn([](const PaneRun& p) { p.Keys("C-c"); }, &out);
  ASSERT_EQ(pane->ExitStatus(), 255);
  const std::string text = pane->Text();
  EXPECT_NE(text.find("^C"), std::string::npos) << text;
  ExpectWholeLinesCutShort(out);
  ExpectTerminalGivenBack(*pane);
}

TEST_F(OnTerminal, EndingSignalsGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    std::string out;
    auto pane = RunActedOn([sig](const PaneRun& p) { SignalProcess(p.ProgramPid(), sig); }, &out);
    EXPECT_EQ(pane->ExitStatus(), 128 + sig);
    ExpectWholeLinesCutShort(out);
    ExpectTerminalGivenBack(*pane);
  }
}

TEST_F(OnTerminal, CtrlZGivesTheShellItsTerminalAndFgDrawsTheScreenAndTurnsEchoOffAgain) {
  testing::WriteLongSet(dir_.path);
  // The FIFO holds the run wherever the test wants it: Ctrl-Z comes while it still goes.
  FifoReader fifo(dir_.Path("out.txt"));
  PaneStart start{{".", "1", "32767", "A", "out.txt"}, dir_.path};
  start.job_control = true;
  PaneRun pane(start);
  ASSERT_TRUE(fifo.WaitUntilFull(pane.ProgramPid()));
  pane.Keys("C-z");
  ASSERT_TRUE(pane.WaitForText("Stopped"));
  const TerminalEmulator at_stop = pane.Capture();
  for (int y = 1; y <= 25; ++y) {
    if (RowText(at_stop, y, 1, 4) == "[1]+") {
      EXPECT_EQ(AttrAt(at_stop, 1, y), 0x07) << "colours not reset";
    }
  }
  // The shell has the terminal as it was, and writes over the screen.
  pane.ResumeInForeground("stty -a >stty.txt; echo GARBAGE");
  // Lines taken let the run go on from its write and act on the continue, until the FIFO holds it
  // again.
  fifo.Take(kTakenBeforeTheAct);
  ASSERT_TRUE(fifo.WaitUntilFull(pane.ProgramPid()));
  pane.WaitUntilDrawn();
  EXPECT_NE(ReadFile(dir_.Path("stty.txt")).find(" echo "), std::string::npos);
  EXPECT_EQ(pane.Text().find("GARBAGE"), std::string::npos) << pane.Text();
  ExpectBanner(pane.Capture(), 80);
  // Keys typed while the run goes on do not show.
  pane.Pane().Tmux("send-keys -t t -l SECRET");
  pane.WaitUntilDrawn();
  EXPECT_EQ(pane.Text().find("SECRET"), std::string::npos) << pane.Text();
  fifo.TakeAll();
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_EQ(std::count(fifo.taken.begin(), fifo.taken.end(), '\n'), 32767);
  const std::string text = pane.Text();
  EXPECT_EQ(text.find("Stopped"), std::string::npos) << text;
  EXPECT_NE(text.find(" 32767 CONF32767 text"), std::string::npos) << text;
  ExpectBanner(pane.CaptureAsLeft(false), 80);
}

TEST_F(OnTerminal, ADescriptorTooFewToReadTheTerminalsEntryLeavesItToTheOutput) {
  // The terminal takes the last descriptor the limit allows, and its entry cannot be read without
  // one more: a terminal not known to address its cursor gets no screen, and the output file the
  // descriptor (the CNAMES files then find none).
  PaneStart start{
      {kSample, "1", "40", "A", "out.txt"}, dir_.path, 80, 25, ">stdout 2>stderr", "ulimit -n 4"};
  PaneRun limited(start);
  ASSERT_TRUE(limited.WaitForEnd());
  EXPECT_EQ(limited.ExitStatus(), 0);
  EXPECT_EQ(ReadFile(dir_.Path("out.txt")), "");
  EXPECT_NE(ReadFile(dir_.Path("stderr")).find("Too many open files"), std::string::npos);
  EXPECT_EQ(limited.Text().find("KVR"), std::string::npos) << limited.Text();
}

TEST_F(OnTerminal, TerminalGoingAwayLeavesTheRunGoingInMemory) {
  testing::WriteLongSet(dir_.path);
  // Held by the FIFO until the terminal is gone.
  FifoReader fifo(dir_.Path("out.txt"));
  PaneStart start{{".", "1", "32767", "A", "out.txt"}, dir_.path, 80, 25, ">/dev/null 2>&1"};
  start.setup = "trap '' HUP";  // as nohup runs it
  PaneRun pane(start);
  ASSERT_TRUE(fifo.WaitUntilFull(pane.ProgramPid()));
  pane.Pane().Tmux("kill-pane -t t");
  fifo.TakeAll();
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_EQ(std::count(fifo.taken.begin(), fifo.taken.end(), '\n'), 32767);
}

TEST_F(OnTerminal, GatheredDrawingEndsOnTheSameScreenAsDrawingAtOnce) {
  FixtureCnames big;
  for (int n = 1; n <= 32767; ++n) {
    if (n % 3 != 0)
      big.conferences.push_back({n, "CONF" + std::to_string(n), n % 9,
                                 std::string(" text ") + static_cast<char>('A' + n % 26)});
  }
  testing::WriteCnames(dir_.path, big);
  const std::vector<std::string> runs[] = {{".", "32767", "0", "D", "out.txt"},
                                           {".", "1", "32767", "A", "out.txt"},
                                           {".", "1", "32767", "7", "out.txt"},
                                           {".", "5000", "1", "3", "out.txt"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3]);
    TerminalEmulator screens[2] = {TerminalEmulator(80, 25), TerminalEmulator(80, 25)};
    for (int i = 0; i < 2; ++i) {
      PaneStart start{args, dir_.path, 80, 25, ">/dev/null"};
      start.binary = i == 0 ? KVR_BINARY : KVR_BINARY_AT_ONCE;
      PaneRun pane(start);
      ASSERT_TRUE(pane.WaitForEnd());
      screens[i] = pane.Capture();
    }
    EXPECT_EQ(testing::CompareEmulators(screens[0], screens[1]), "");
  }
}

TEST_F(OnTerminal, HeadlessRunWritesTheSameFileAndStatus) {
  auto pane = RunToTheEnd(80, 25, {kSample, "1", "40", "3", "out.txt"});
  const int status = pane->ExitStatus();
  const std::string on_terminal = ReadFile(dir_.Path("out.txt"));
  const BinaryRun headless = RunProgram({{kSample, "1", "40", "3", dir_.Path("out2.txt")}});
  EXPECT_EQ(headless.exit_status, status);
  EXPECT_EQ(ReadFile(dir_.Path("out2.txt")), on_terminal);
  EXPECT_FALSE(on_terminal.empty());
}

}  // namespace
}  // namespace kvr
