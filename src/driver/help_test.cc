/*
 * Checks the answers to --help, -h and --version at two levels. The choice of answer and the two
 * texts are tested by calling the functions directly, with Lines splitting a text so that its
 * width and line ends can be checked. The writing is tested by running the program with its
 * standard output captured, full or closed, and once in a tmux pane to see that no screen is
 * drawn. The captured output is compared with what HelpText and VersionText return in the test
 * itself, so those direct checks also cover what the program prints.
 */
#include "driver/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_end.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::PaneRun;
using kvr::testing::ProgramStart;
using kvr::testing::RunProgram;
using kvr::testing::StandardDescriptor;
using kvr::testing::TempDir;

// Splits at line feeds and leaves them out. For "a\nb\n" the finds at 1 and 3 give "a" and "b" and
// leave start at 4, the size. For "a\nb" start stays at 2 with a size of 3: the check fails and
// "b" is not returned.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

// Covers a flag with too many arguments beside it, near misses in spelling and case, and the empty
// command line.
TEST(InfoRequestOf, AnswersOnlyTheFlagAloneOnTheCommandLine) {
  struct Case {
    int count;
    const char* first;
    InfoRequest request;
  } const cases[] = {
      {1, "--help", InfoRequest::kHelp},       {1, "-h", InfoRequest::kHelp},
      {1, "--version", InfoRequest::kVersion}, {2, "--help", InfoRequest::kNone},
      {5, "--help", InfoRequest::kNone},       {5, "--version", InfoRequest::kNone},
      {1, "-help", InfoRequest::kNone},        {1, "--HELP", InfoRequest::kNone},
      {1, "-V", InfoRequest::kNone},           {0, "", InfoRequest::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " " << c.first);
    EXPECT_EQ(InfoRequestOf(c.count, c.first), c.request);
  }
}

TEST(HelpText, FitsEightyColumnsWithoutTrailingBlanks) {
  const std::vector<std::string> lines = Lines(HelpText());
  // Stops the test here if the text is too short, as lines[0] must exist for the next check.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "Usage: kvr_dmp <path> <start> <stop> <command> <outfile>");
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // The size is in bytes; it equals the columns because the loop below admits nothing but
    // printable ASCII.
    EXPECT_LE(line.size(), 80u);
    if (!line.empty()) {
      EXPECT_NE(line.back(), ' ');
    }
    // A byte from 0x80 up fails whether char is signed (it is then below ' ') or unsigned (it is
    // then above 0x7E).
    for (char c : line)
      EXPECT_TRUE(c >= ' ' && c < 0x7F) << "a byte that is not printable ASCII";
  }
}

TEST(HelpText, TellsHowToRunItAndWhatComesOut) {
  const std::string help(HelpText());
  // Passages are matched exactly. A line feed at the start or end of one ties it to the start or
  // end of a line, and one in the middle fixes where the text wraps.
  const char* const needed[] = {
      // the five arguments
      "  <path>     directory of cnames.@@@ and cnames.ADD, no trailing slash\n",
      "  <start>    conference number to start on; for D, how many to dump\n",
      "  <stop>     conference number to stop on",
      "  <command>  what to do",
      "  <outfile>  output file, created or truncated",
      // every command
      "  0  list local conferences ",
      "  1  list InterNet E-Mail ",
      "  2  list InterNet JunkMail ",
      "  3  list Moderated NewsGroups ",
      "4  list Open NewsGroups\n",
      "5  list FTSC Echos\n",
      "A  list all conferences\n",
      "D  dump conferences 1 to <start>, numbered\n",
      "\"Unknown request!\"",
      // numbers
      "decimal (-5, +7) or hexadecimal after $ ($1F is 31), taken modulo\n65536",
      "40000 is -25536",
      // the files, only read
      "<path>/cnames.@@@ and <path>/cnames.ADD",
      "They are only read",
      // exit statuses
      "\n  0    the command ran",
      "\n  1    fewer than five arguments, or <start> above <stop> in a listing (also\n"
      "       when this text or --version's cannot be written)\n",
      "\n  255  interrupted by Ctrl-C\n",
      "\n  3, 4, 5, 101, 150, 162\n",
      "SIGTERM, SIGHUP or SIGQUIT",
      // TERM and the locale
      "TERM is set, not empty\nand not dumb",
      "UTF-8 one gives the full glyphs, CP437 the raw bytes",
      "another 8-bit codeset the nearest through iconv, and C or POSIX DEC line\ndrawing and "
      "ASCII",
      // the manual page
      "\nFull documentation: man kvr_dmp\n",
      // where to say what went wrong, the package's own contact
      "\nReport problems to " KVR_REPORT_ADDRESS "\n",
  };
  for (const char* text : needed) {
    SCOPED_TRACE(text);
    EXPECT_NE(help.find(text), std::string::npos);
  }
}

TEST(VersionText, GivesTheVersionThenCopyrightAndLicence) {
  const std::vector<std::string> lines = Lines(VersionText());
  // Must stop the test on failure, since the lines are indexed below.
  ASSERT_EQ(lines.size(), 5u);
  // The literal makes a change of version a deliberate one here too; the next check ties the text
  // to the macro the build sets.
  EXPECT_EQ(lines[0], "kvr_dmp 1.0.0");
  EXPECT_EQ(lines[0], "kvr_dmp " KVR_VERSION);
  EXPECT_EQ(lines[1], "Copyright (C) 2026 the kvr_dmp authors.");
  EXPECT_EQ(lines[2].substr(0, 12), "License MIT:");
  for (const std::string& line : lines)
    EXPECT_LE(line.size(), 80u) << line;
}

TEST(AnswerInfoRequest, GoesToStandardOutputWithStatusZero) {
  struct Case {
    const char* flag;
    std::string_view out;
  } const cases[] = {{"--help", HelpText()}, {"-h", HelpText()}, {"--version", VersionText()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    const auto run = RunProgram({{c.flag}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

// A full output takes no bytes and a closed one has no usable descriptor. In both cases the reason
// must reach standard error, so that a script can tell a missing answer from an empty one.
TEST(AnswerInfoRequest, AnAnswerThatCannotBeWrittenIsAWriteErrorWithStatusOne) {
  struct Case {
    const char* flag;
    StandardDescriptor out;
    const char* err;
  } const cases[] = {
      {"--help", StandardDescriptor::kFull, "kvr_dmp: write error: No space left on device\n"},
      {"--version", StandardDescriptor::kFull, "kvr_dmp: write error: No space left on device\n"},
      {"--version", StandardDescriptor::kClosed, "kvr_dmp: write error: Bad file descriptor\n"},
      {"--help", StandardDescriptor::kClosed, "kvr_dmp: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.flag << " " << static_cast<int>(c.out));
    ProgramStart start{{c.flag}};
    start.out = c.out;
    const auto run = RunProgram(start);
    EXPECT_EQ(run.exit_status, kExitAnswerNotWritten);
    // The number is checked beside the constant because scripts see the number: changing the
    // constant alone must fail here.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

// With five arguments "--help" is simply the path of a directory. No conference files are found
// there, yet the run ends with status 0 and creates its output file.
TEST(AnswerInfoRequest, FiveArgumentsAreARunEvenWhenTheFirstIsAFlag) {
  TempDir dir;
  const std::string out = dir.Path("out.txt");
  const auto run = RunProgram({{"--help", "1", "3", "A", out}});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(kvr::testing::FileExists(out));
  EXPECT_EQ(RunProgram({{"--help", "x"}}).exit_status, 1);  // too few: the usage screen, status 1
}

TEST(AnswerInfoRequest, DrawsNoScreenOnATerminal) {
  if (!kvr::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  PaneRun pane({{"--version"}});
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.ExitStatus(), 0);
  const std::string screen = pane.Text();
  // 14 is the length of "kvr_dmp 1.0.0" and its line feed, 8 + 5 + 1. A version of another length,
  // such as 1.0.10, needs another number here.
  EXPECT_EQ(screen.substr(0, 14), "kvr_dmp " KVR_VERSION "\n");
  EXPECT_EQ(screen.find("KVR Online Services"), std::string::npos);
}

}  // namespace
}  // namespace kvr
