// The real program, run as a user runs it: headless on fixture files, and in tmux panes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/banner.h"
#include "console/console.h"
#include "console/terminal_draw.h"
#include "testing/cnames_fixture.h"
#include "testing/run_binary.h"
#include "testing/temp_dir.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::BinaryRun;
using kvr::testing::FileExists;
using kvr::testing::FixtureCnames;
using kvr::testing::ReadFile;
using kvr::testing::RunHeadless;
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;
using kvr::testing::TmuxPane;

// The tests below take their conference files and expected results from this directory. The
// output-failure test copies the two conference files out of it before aiming the program's output
// at them.
const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";

// The sample's lines for conferences 1 to 40, as the listing writes them.
std::string SampleListing(const std::string& types) {
  const std::string all = ReadFile(kSample + "/expected-listing.txt");
  if (types == "A") return all;
  std::string picked;
  size_t at = 0;
  const std::string types_file = ReadFile(kSample + "/expected-types.txt");
  for (size_t line = 0; at < all.size(); ++line) {
    // Each line of the expected listing must end in CR LF, the last one too: npos + 2 wraps to 1,
    // which would send the walk back to the start.
    const size_t end = all.find("\r\n", at) + 2;
    // Only the first character of types counts, and the copied piece keeps its CR LF, so the
    // result compares byte for byte with an output file.
    if (types_file[line] == types[0]) picked += all.substr(at, end - at);
    at = end;
  }
  return picked;
}

class Headless : public ::testing::Test {
 protected:
  BinaryRun Run(const std::vector<std::string>& args) { return RunHeadless(args, {dir_.path}); }
  TempDir dir_;
  // Must stay below dir_: members are initialised in the order of their declaration, and this one
  // uses the directory's path. GoogleTest builds a new fixture for each test, so both are made
  // anew each time.
  std::string out_ = dir_.Path("out.txt");
};

TEST_F(Headless, FewerThanFiveArgumentsShowUsageAndExitOne) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {kSample, "1", "40", "A"}, {kSample, "", "1", "40", "A"}}) {
    // The sets are told apart in a failure by their size: 0, 4 or 5.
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
    // The type handed to SampleListing. "3abc" must give the same file as "3", and "all" the same
    // as "a".
    std::string listing;  // "" for the dump
  } const cases[] = {{"a", "A"}, {"all", "A"}, {"3abc", "3"}, {"0", "0"}, {"5", "5"}, {"1", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Two arguments beyond the five must change nothing. All cases write to the same file, so each
    // run must also replace what the run before it left there.
    const BinaryRun run = Run({kSample, "1", "40", c.command, out_, "ignored", "too"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(out_), SampleListing(c.listing));
  }
}

TEST_F(Headless, DumpNumbersConferencesOneToStart) {
  for (const char* command : {"D", "d", "Dump"}) {
    SCOPED_TRACE(command);
    // The dump counts from 1 up to the start argument and the stop does not bound it: 3 and 1 give
    // conferences 1, 2 and 3, where a listing would refuse a start above its stop.
    const BinaryRun run = Run({kSample, "3", "1", command, out_});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(out_),
              "     1 MAIN         Main board: news and announcements\r\n"
              "     2 SYSOP        Talk to the sysops\r\n"
              "     3 CHATTER      General chatter, anything goes\r\n");
  }
  // $7FFF is hexadecimal for 32767. The dump still has only 30 lines, so a number without a
  // conference yields none.
  EXPECT_EQ(Run({kSample, "$7FFF", "0", "D", out_}).exit_status, 0);
  const std::string all = ReadFile(out_);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 30);
}

TEST_F(Headless, OtherCommandsAreUnknownAndCreateNoFile) {
  // The sign in "+3" is itself the first character, so this is not command 3.
  for (const char* command : {"6", "9", "$", "-", "x", "+3"}) {
    SCOPED_TRACE(command);
    const BinaryRun run = Run({kSample, "1", "40", command, out_});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    // No run in the loop may create the file, so a file left by an earlier pass cannot hide or
    // cause a failure here.
    EXPECT_FALSE(FileExists(out_));
  }
}

TEST_F(Headless, StartAboveStopLeavesAnEmptyFileAndExitsOne) {
  const BinaryRun run = Run({kSample, "5", "4", "A", out_});
  EXPECT_EQ(run.exit_status, 1);
  // The file is there but empty: the output is created before the range is refused, unlike with an
  // unknown command, which creates nothing and exits with 0.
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
  // In the table the first half of the reported address follows the command, 0041 for A and 0042
  // for D. The second half follows the step that failed: 0010 when the file cannot be created,
  // 0030 when a write fails, as on /dev/full. The last two rows name a conference file as the
  // output, once by a roundabout path, so comparing path strings would not be enough to notice it.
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
  // The reference contents come from the source directory, which the runs below are not given, and
  // not from the copy they might spoil.
  const std::string sample_names = ReadFile(kSample + "/cnames.@@@");
  const std::string sample_adds = ReadFile(kSample + "/cnames.ADD");
  // With an empty original, the comparison after the loop could pass even if a run had emptied the
  // copy.
  ASSERT_FALSE(sample_names.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outfile + " " + c.command);
    const BinaryRun run = Run({copy, "1", "40", c.command, c.outfile});
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, c.report);
    // rfind with position 0 looks only at the very start, so this is a "begins with" test. The
    // system's own wording after the file name is left open; err is printed when the test fails.
    EXPECT_EQ(run.err.rfind("kvr_dmp: " + c.outfile + ": ", 0), 0u) << run.err;
  }
  EXPECT_EQ(ReadFile(copy + "/cnames.@@@"), sample_names);
  EXPECT_EQ(ReadFile(copy + "/cnames.ADD"), sample_adds);
}

TEST_F(Headless, FileSizeLimitIsAFullDiskNotADeath) {
  for (const char* command : {"A", "D"}) {
    SCOPED_TRACE(command);
    kvr::testing::RunOptions options{dir_.path};
    // Writing past a file size limit raises SIGXFSZ, which by default kills the process. If the
    // signal is ignored or handled, the write fails with "File too large" instead, and that is the
    // outcome checked below.
    options.max_file_bytes = 500;  // the sample's lines need more; the report fits
    // The dump gets 40 as its start because it counts from 1 up to it; with 1 it would write a
    // single line and stay below the limit.
    const BinaryRun run =
        RunHeadless({kSample, command[0] == 'D' ? "40" : "1", "40", command, out_}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 101);
    EXPECT_EQ(run.out, std::string("Runtime error 101 at 004") + (command[0] == 'A' ? "1" : "2") +
                           ":0030.\r\n");
    EXPECT_EQ(run.err, "kvr_dmp: " + out_ + ": File too large\n");
  }
}

TEST_F(Headless, PathsWithBlanksAndLongOutputNamesAreUsedWhole) {
  const std::string spaced = dir_.Path("my host");
  mkdir(spaced.c_str(), 0755);
  // The names are given in upper case here, while the sample has cnames.@@@ in lower case, so the
  // program has to find either spelling.
  testing::WriteCnames(spaced, {548, -1, {{1, "HELLO", 0, " world"}}}, "CNAMES.@@@", "CNAMES.ADD");
  // 124 characters for the name alone, in addition to the directory.
  const std::string long_name = dir_.Path(std::string(120, 'o') + ".txt");
  const BinaryRun run = Run({spaced, "1", "1", "0", long_name});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(long_name), "HELLO world\r\n");
}

// --- On a real terminal -------------------------------------------------------------------

class OnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests need not ask for tmux
    // themselves.
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs the program in a cols x rows pane and waits for it to end; the screen stays as it left it.
  std::unique_ptr<TmuxPane> Start(int cols, int rows, const std::string& args) {
    // The status goes to rc.new and is then renamed, so whoever waits for rc never reads a
    // half-written file. Both output streams go to files, so what the pane shows did not come
    // through them. The final sleep keeps the pane alive to be captured.
    const std::string command = "cd '" + dir_.path + "' && '" KVR_BINARY "' " + args +
                                " >stdout 2>stderr; echo $? >rc.new; mv rc.new rc; exec sleep 600";
    auto pane = std::make_unique<TmuxPane>(cols, rows, command);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 30));
    return pane;
  }
  // Call it only once rc has appeared: stoi throws on text without a number. The newline after the
  // number is ignored.
  int ExitStatus() { return std::stoi(ReadFile(dir_.Path("rc"))); }

  // Conferences 1 to 32767, none empty, "CONF<n> text" each: a run long enough to act on.
  void WriteLongSet() {
    FixtureCnames big;
    for (int n = 1; n <= 32767; ++n) {
      // The types run through 0 to 5, and the text is never empty.
      big.conferences.push_back({n, "CONF" + std::to_string(n), n % 6, " text"});
    }
    testing::WriteCnames(dir_.path, big);
  }

  // Runs a long listing of the long set with the shell surviving a Ctrl-C, and acts on the pane
  // once the program draws; waits for the end. A run that finished before the act is tried
  // again, twice at most.
  template <typename Act>
  std::unique_ptr<TmuxPane> RunInterrupted(Act act) {
    std::unique_ptr<TmuxPane> pane;
    for (int attempt = 0; attempt < 3; ++attempt) {
      // An rc left by an earlier attempt would end the wait below at once, and an old go would let
      // the shell scroll the screen before the caller has looked at it.
      unlink(dir_.Path("rc").c_str());
      unlink(dir_.Path("go").c_str());
      // The trap is a command and not an empty string: an ignored signal would be inherited by the
      // program, a trapped one is set back to its default there. stty.txt is written before rc is
      // renamed, so it is complete when rc appears. The shell then holds the screen still until go
      // exists, and only then prints 40 lines.
      const std::string shell =
          "trap : INT; cd '" + dir_.path +
          "' && '" KVR_BINARY
          "' . 1 32767 A out.txt; echo $? >rc.new; stty -a >stty.txt; mv rc.new rc; "
          "until [ -f go ]; do sleep 0.05; done; seq 1 40; exec sleep 600";
      pane = std::make_unique<TmuxPane>(80, 25, shell);
      // Polls for about five seconds at least; acting before anything is drawn could hit the
      // program before it has set up the terminal.
      for (int i = 0; i < 500 && pane->CaptureText().find("CONF") == std::string::npos; ++i)
        usleep(10000);
      act(*pane);
      EXPECT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 30));
      // Status 0 means that the run got to its end before the act took effect. After the third
      // attempt the pane is returned even so, and the caller's check of the status fails.
      if (ExitStatus() != 0) break;
    }
    return pane;
  }

  // After the program ended: echo on, no scroll region left (the whole pane scrolled), colours
  // reset.
  void ExpectTerminalGivenBack(const TmuxPane& pane) {
    // Releases the shell's waiting loop, which then prints 1 to 40. It works only on a pane from
    // RunInterrupted.
    testing::WriteFile(dir_.Path("go"), "");
    const std::string stty = ReadFile(dir_.Path("stty.txt"));
    // The blanks matter: with echo off, stty prints "-echo", which this search does not match.
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    for (int i = 0; i < 200 && pane.CaptureText().find("\n40\n") == std::string::npos; ++i)
      usleep(10000);
    const TerminalEmulator t = pane.Capture();
    // After 40 lines on 25 rows the cursor waits on row 25 and 40 stands on row 24, so row 1 must
    // show 40 - 23 = 17. A scroll region left in force would have kept the banner there.
    EXPECT_EQ(Row(t, 24, 1, 3), "40 ");
    EXPECT_EQ(Attr(t, 1, 24), 0x07);
    EXPECT_EQ(Row(t, 1, 1, 3), "17 ") << "rows 1 to 12 did not scroll";
  }

  // The banner and row 12 as the console paints them, held against the pane, by look.
  static void ExpectBanner(const TerminalEmulator& t, int cols) {
    // The expected banner is painted by the program's own code into a console in memory, 25 rows
    // high whatever the pane's height, since only rows 1 to 12 are compared.
    ConsoleStartInMemory(cols, 25, nullptr);
    ShowBanner();
    const Screen& s = ConsoleScreen();
    for (int y = 1; y <= 12; ++y) {
      for (int x = 1; x <= std::min(cols, 80); ++x) {
        const Cell want = CellAt(s, x, y);
        // Cells are stored row by row while x and y count from 1: column 1 of row 2 on an
        // 80-column screen is index 80.
        const Cell got = t.cells[static_cast<size_t>((y - 1) * t.cols + x - 1)];
        // The first differing cell ends this function but not the test that called it.
        ASSERT_TRUE(SameLook(want, got))
            << "column " << x << " row " << y << ": want " << int(want.ch) << "/" << int(want.attr)
            << ", got " << int(got.ch) << "/" << int(got.attr);
      }
    }
  }
  // Both from and to are included. On a screen narrower than 80 columns the caller must pass to,
  // or the index runs on into the next row.
  static std::string Row(const TerminalEmulator& t, int y, int from = 1, int to = 80) {
    std::string text;
    for (int x = from; x <= to; ++x)
      text += static_cast<char>(t.cells[static_cast<size_t>((y - 1) * t.cols + x - 1)].ch);
    return text;
  }
  // Takes the column first, while Row takes the row first.
  static uint8_t Attr(const TerminalEmulator& t, int x, int y) {
    return t.cells[static_cast<size_t>((y - 1) * t.cols + x - 1)].attr;
  }

  TempDir dir_;
};

TEST_F(OnTerminal, UsageOnTwentyFiveRowsEndsShowingItsTail) {
  // The same text on a taller screen has <outfile> on row 29 and the cursor on row 31. Here they
  // are on rows 23 and 25, so six lines have scrolled away under the banner and the syntax line is
  // gone.
  auto pane = Start(80, 25, "");
  EXPECT_EQ(ExitStatus(), 1);
  const TerminalEmulator t = pane->CaptureAsLeft();
  ExpectBanner(t, 80);
  EXPECT_EQ(Row(t, 13), std::string(80, ' '));
  EXPECT_EQ(Row(t, 14, 1, 75),
            "                       0   List local conferences                          ");
  EXPECT_EQ(Attr(t, 30, 14), 0x02);
  EXPECT_EQ(Row(t, 23, 1, 30), "         <outfile>  output fil");
  EXPECT_EQ(t.x, 1);
  EXPECT_EQ(t.y, 25);
  EXPECT_EQ(ReadFile(dir_.Path("stdout")), "");
}

TEST_F(OnTerminal, UsageOnTallerScreensStaysWhole) {
  for (int rows : {43, 50}) {
    SCOPED_TRACE(rows);
    auto pane = Start(80, rows, "");
    const TerminalEmulator t = pane->CaptureAsLeft();
    ExpectBanner(t, 80);
    EXPECT_EQ(Row(t, 13, 1, 16), "Syntax:      KVR");
    EXPECT_EQ(Attr(t, 1, 13), 0x0A);
    EXPECT_EQ(Attr(t, 14, 13), 0x0F);
    EXPECT_EQ(Row(t, 29, 1, 18), "         <outfile>");
    EXPECT_EQ(t.y, 31);
    // Otherwise the next Start would find this run's rc and capture the screen too early.
    unlink(dir_.Path("rc").c_str());
  }
}

TEST_F(OnTerminal, ListingScrollsUnderTheBannerInItsColours) {
  auto pane = Start(80, 25, "'" + kSample + "' 1 40 A out.txt");
  EXPECT_EQ(ExitStatus(), 0);
  const TerminalEmulator t = pane->CaptureAsLeft();
  ExpectBanner(t, 80);
  // Conference 36 is the last one listed, although the range goes on to 40; the numbers after it
  // only move the counter on row 25.
  EXPECT_EQ(Row(t, 24, 1, 47), "    36 NEWUSERS     Questions from new callers ");
  EXPECT_EQ(Row(t, 23, 1, 30), "    34 alt.folklore.Open: comp");
  EXPECT_EQ(Attr(t, 5, 24), 0x0F);          // the number in white
  EXPECT_EQ(Attr(t, 8, 24), 0x09);          // a local conference in light blue
  EXPECT_EQ(Attr(t, 8, 23), 0x0D);          // an open newsgroup in light magenta
  EXPECT_EQ(Row(t, 25, 1, 8), "    40  ");  // the counter of the last number passed over
  EXPECT_EQ(Attr(t, 5, 25), 0x0B);
  EXPECT_EQ(t.x, 1);
  EXPECT_EQ(t.y, 25);
  EXPECT_EQ(ReadFile(dir_.Path("out.txt")), SampleListing("A"));
}

TEST_F(OnTerminal, DumpShowsNumberedLinesInLightRed) {
  auto pane = Start(80, 25, "'" + kSample + "' 36 0 D out.txt");
  EXPECT_EQ(ExitStatus(), 0);
  const TerminalEmulator t = pane->CaptureAsLeft();
  ExpectBanner(t, 80);
  EXPECT_EQ(Row(t, 24, 1, 47), "    36 NEWUSERS     Questions from new callers ");
  // The line is 46 characters long: 7 for the number, 13 for the padded name and 26 for the text.
  for (int x = 1; x <= 46; ++x) {
    // A blank shows no colour of its own.
    EXPECT_TRUE(Row(t, 24, x, x) == " " || Attr(t, x, 24) == 0x0C) << x;
  }
  EXPECT_EQ(t.y, 25);
}

TEST_F(OnTerminal, WideAndTallScreenEndsTheWindowAtRowSixtyOne) {
  auto pane = Start(100, 70, "'" + kSample + "' 1 40 A out.txt");
  const TerminalEmulator t = pane->CaptureAsLeft();
  ExpectBanner(t, 100);
  EXPECT_EQ(Row(t, 13, 1, 54), "     1 MAIN         Main board: news and announcements");
  // Nothing has scrolled: the sample's 30 lines fill rows 13 to 42, which puts the counter on row
  // 43.
  EXPECT_EQ(Row(t, 43, 1, 8), "    40  ");
  for (int y = 62; y <= 70; ++y)
    EXPECT_EQ(Row(t, y, 1, 100), std::string(100, ' ')) << y;
  for (int y = 1; y <= 61; ++y)
    EXPECT_EQ(Row(t, y, 81, 100), std::string(20, ' ')) << y;
}

TEST_F(OnTerminal, NarrowScreenRefusesTheWindowAndWritesOverTheBanner) {
  auto pane = Start(70, 25, "");
  EXPECT_EQ(ExitStatus(), 1);
  const TerminalEmulator t = pane->CaptureAsLeft();
  // The window is the whole screen: the wrapped usage lines scroll the banner away.
  EXPECT_EQ(Row(t, 22, 1, 18), "         <outfile>");
  // The width is passed because this pane has only 70 columns.
  EXPECT_EQ(Row(t, 23, 1, 70), std::string(70, ' '));
  EXPECT_EQ(t.y, 25);
}

TEST_F(OnTerminal, CtrlCEndsWithStatus255AndWholeLinesInTheFile) {
  WriteLongSet();
  auto pane = RunInterrupted([](TmuxPane& p) { p.Tmux("send-keys -t t C-c"); });
  // RunInterrupted gives up after three runs, so the status must be checked before anything about
  // the break is.
  ASSERT_EQ(ExitStatus(), 255) << "the run ended before the break";
  const std::string text = pane->CaptureText();
  EXPECT_NE(text.find("^C"), std::string::npos) << text;
  const std::string out = ReadFile(dir_.Path("out.txt"));
  ASSERT_FALSE(out.empty());
  // This also serves the loop below: as the file ends in CR LF, find succeeds for each line start.
  // The check for an empty file has to come first, because size() - 2 would wrap.
  ASSERT_EQ(out.substr(out.size() - 2), "\r\n");
  size_t lines = 0;
  for (size_t at = 0; at < out.size(); ++lines) {
    const size_t end = out.find("\r\n", at);
    // The numbers must follow on without a gap from CONF1, so a line lost or cut at the break
    // shows up here.
    EXPECT_EQ(out.substr(at, end - at), "CONF" + std::to_string(lines + 1) + " text");
    at = end + 2;
  }
  // Fewer lines than the set has conferences proves that the break cut the run short.
  EXPECT_LT(lines, 32767u);
  ExpectTerminalGivenBack(*pane);
}

TEST_F(OnTerminal, EndingSignalsGiveTheTerminalBack) {
  WriteLongSet();
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    auto pane = RunInterrupted([sig](TmuxPane& p) {
      // The pane's process is the shell, and pkill -P signals its children, so the program is hit
      // while the shell lives on to note the status. The newline is cut from the answer, as it
      // would end the command early.
      const std::string shell_pid = p.Tmux("display -p -t t '#{pane_pid}'");
      const std::string kill =
          "pkill -" + std::to_string(sig) + " -P " + shell_pid.substr(0, shell_pid.find('\n'));
      // A run already over has nothing to signal; the exit status then tells, and it is run again.
      const int signalled = system(kill.c_str());
      (void)signalled;
    });
    // The usual shell convention for a process ended by a signal: SIGTERM, number 15, gives 143.
    EXPECT_EQ(ExitStatus(), 128 + sig);
    ExpectTerminalGivenBack(*pane);
  }
}

TEST_F(OnTerminal, CtrlZGivesTheShellItsTerminalAndFgDrawsTheScreenAgain) {
  WriteLongSet();
  const std::string stop_hint = "Stopped";
  std::unique_ptr<TmuxPane> pane;
  bool stopped = false;
  // A run that ends before Ctrl-Z arrives leaves nothing to stop; it is tried again.
  for (int attempt = 0; attempt < 3 && !stopped; ++attempt) {
    unlink(dir_.Path("rc").c_str());
    // An interactive bash has job control, which the Ctrl-Z and the fg below need; the plain
    // command shell of the other tests has none. The two options keep the user's own start-up
    // files out.
    pane = std::make_unique<TmuxPane>(80, 25,
                                      "cd '" + dir_.path + "' && exec bash --norc --noprofile -i");
    // With -l the text is typed literally and not looked up as key names, which is why Enter is
    // sent separately.
    pane->Tmux("send-keys -t t -l '\"" KVR_BINARY "\" . 1 32767 A out.txt'");
    pane->Tmux("send-keys -t t Enter");
    for (int i = 0; i < 500 && pane->CaptureText().find("CONF") == std::string::npos; ++i)
      usleep(10000);
    pane->Tmux("send-keys -t t C-z");
    for (int i = 0; i < 200 && !stopped; ++i) {
      stopped = pane->CaptureText().find(stop_hint) != std::string::npos;
      if (!stopped) usleep(10000);
    }
  }
  ASSERT_TRUE(stopped) << "every run ended before Ctrl-Z";
  const TerminalEmulator at_stop = pane->Capture();
  for (int y = 1; y <= 25; ++y) {
    // This is bash's notice about the stopped job, written after the program let go of the
    // terminal, so its colours show whether they were reset.
    if (Row(at_stop, y, 1, 4) == "[1]+") {
      EXPECT_EQ(Attr(at_stop, 1, y), 0x07) << "colours not reset";
    }
  }
  // The shell has the terminal as it was, and writes over the screen.
  pane->Tmux(
      "send-keys -t t -l 'stty -a >stty.txt; echo GARBAGE; fg; echo $? >rc.new; mv rc.new rc'");
  pane->Tmux("send-keys -t t Enter");
  ASSERT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 30));
  // fg returns the status of the job it continued, so 0 means that the run went on to its proper
  // end after the stop.
  EXPECT_EQ(ExitStatus(), 0);
  // Read only now, but written while the program was stopped: echo had to be back on before the
  // shell took over.
  EXPECT_NE(ReadFile(dir_.Path("stty.txt")).find(" echo "), std::string::npos);
  const std::string out = ReadFile(dir_.Path("out.txt"));
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 32767);
  const std::string text = pane->CaptureText();
  // The word and the stop notice were written over the program's screen, so both are gone only if
  // it was drawn afresh after fg.
  EXPECT_EQ(text.find("GARBAGE"), std::string::npos) << text;
  EXPECT_EQ(text.find(stop_hint), std::string::npos) << text;
  EXPECT_NE(text.find(" 32767 CONF32767 text"), std::string::npos) << text;
  ExpectBanner(pane->CaptureAsLeft(), 80);
}

TEST_F(OnTerminal, NoFreeFileHandleForTheOutputIsErrorFour) {
  // The terminal takes the last descriptor the limit allows.
  const std::string command =
      "cd '" + dir_.path + "' && (exec >stdout 2>stderr; ulimit -n 4; exec '" KVR_BINARY "' '" +
      kSample + "' 1 40 A out.txt); echo $? >rc.new; mv rc.new rc; exec sleep 600";
  // A limit of 4 allows descriptors 0 to 3, and the three standard streams take the first three.
  // The parentheses confine the limit to a subshell, so the outer shell can still write rc.
  TmuxPane limited(80, 25, command);
  ASSERT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 30));
  EXPECT_EQ(ExitStatus(), 4);
  EXPECT_EQ(ReadFile(dir_.Path("stdout")), "Runtime error 004 at 0041:0010.\r\n");
  EXPECT_NE(ReadFile(dir_.Path("stderr")).find("Too many open files"), std::string::npos);
}

TEST_F(OnTerminal, TerminalGoingAwayLeavesTheRunGoingInMemory) {
  WriteLongSet();
  // nohup makes the inner shell and the program ignore the hang-up that comes when the pane is
  // killed. The dollar sign is escaped so that the inner shell, not the pane's, fills in the
  // status.
  const std::string command =
      "cd '" + dir_.path +
      "' && nohup sh -c \"'" KVR_BINARY
      "' . 1 32767 A out.txt; echo \\$? >rc.new; mv rc.new rc\" >/dev/null 2>&1; exec sleep 600";
  {
    // The block ends the pane object's life before the wait, so the rest of the run has no pane at
    // all.
    TmuxPane pane(80, 25, command);
    for (int i = 0; i < 500 && pane.CaptureText().find("CONF") == std::string::npos; ++i)
      usleep(10000);
    pane.Tmux("kill-pane -t t");
  }
  ASSERT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 60));
  EXPECT_EQ(ExitStatus(), 0);
  const std::string out = ReadFile(dir_.Path("out.txt"));
  // The whole set must be in the file, with no line lost when the terminal went.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 32767);
}

TEST_F(OnTerminal, GatheredDrawingEndsOnTheSameScreenAsDrawingAtOnce) {
  FixtureCnames big;
  for (int n = 1; n <= 32767; ++n) {
    // Every third number is left out, so the runs meet gaps, and the types that remain are 1, 2,
    // 4, 5, 7 and 8. The closing letter changes with the number, 'C' for 28, so lines in the wrong
    // place are easier to tell apart.
    if (n % 3 != 0)
      big.conferences.push_back({n, "CONF" + std::to_string(n), n % 9,
                                 std::string(" text ") + static_cast<char>('A' + n % 26)});
  }
  testing::WriteCnames(dir_.path, big);
  // A dump, a full listing, a listing of one type, and a range whose start is above its stop.
  for (const char* args : {". 32767 0 D out.txt", ". 1 32767 A out.txt", ". 1 32767 7 out.txt",
                           ". 5000 1 3 out.txt"}) {
    SCOPED_TRACE(args);
    TerminalEmulator screens[2] = {TerminalEmulator(80, 25), TerminalEmulator(80, 25)};
    for (int i = 0; i < 2; ++i) {
      unlink(dir_.Path("rc").c_str());
      // Both builds get the same arguments and the same pane size, so a difference between the two
      // screens comes from the way they draw.
      const std::string binary = i == 0 ? KVR_BINARY : KVR_BINARY_AT_ONCE;
      TmuxPane pane(80, 25,
                    "cd '" + dir_.path + "' && '" + binary + "' " + args +
                        " >/dev/null; echo $? >rc.new; mv rc.new rc; exec sleep 600");
      ASSERT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 60));
      screens[i] = pane.Capture();
    }
    EXPECT_EQ(testing::CompareEmulators(screens[0], screens[1]), "");
  }
}

TEST_F(OnTerminal, HeadlessRunWritesTheSameFileAndStatus) {
  auto pane = Start(80, 25, "'" + kSample + "' 1 40 3 out.txt");
  const int status = ExitStatus();
  const std::string on_terminal = ReadFile(dir_.Path("out.txt"));
  const BinaryRun headless = RunHeadless({kSample, "1", "40", "3", dir_.Path("out2.txt")});
  EXPECT_EQ(headless.exit_status, status);
  EXPECT_EQ(ReadFile(dir_.Path("out2.txt")), on_terminal);
  // Two empty files would compare equal as well, so the listing must have some content.
  EXPECT_FALSE(on_terminal.empty());
}

}  // namespace
}  // namespace kvr
