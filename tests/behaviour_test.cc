// The real program at its edges, as a user meets them: reports that cannot be written, what the
// output file holds and its mode, NUL bytes inside names and texts, narrow terminals, CNAMES paths
// at the host's limit, an unknown command and closed standard descriptors.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/banner.h"
#include "console/console.h"
#include "console/terminal_draw.h"
#include "reports/type_listing.h"
#include "testing/cnames_fixture.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/reference_screen.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::AttrAt;
using kvr::testing::BinaryRun;
using kvr::testing::FileExists;
using kvr::testing::FixtureCnames;
using kvr::testing::FixtureConference;
using kvr::testing::PaneRun;
using kvr::testing::PaneStart;
using kvr::testing::ProgramStart;
using kvr::testing::ReadFile;
using kvr::testing::RowText;
using kvr::testing::RunProgram;
using kvr::testing::StandardDescriptor;
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;
using kvr::testing::WriteFile;

const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";

// Conferences of types 0, 1 and 3 only, with an empty one between.
const FixtureCnames kSmallSet = {
    548, 12, {{1, "LOCAL", 0, " here"}, {2, "MAIL", 1, " there"}, {4, "NEWS", 3, " moderated"}}};

// --- The run-time error report, when it cannot be written -----------------------------------

const char* NameOf(StandardDescriptor kind) {
  switch (kind) {
    case StandardDescriptor::kCaptured:
      return "captured";
    case StandardDescriptor::kClosed:
      return "closed";
    case StandardDescriptor::kFull:
      return "/dev/full";
    case StandardDescriptor::kClosedPipe:
      return "a pipe nobody reads";
  }
  return "?";
}

TEST(UnwritableReport, StillEndsTheProgramAtOnceWithItsErrorNumber) {
  TempDir dir;
  testing::WriteCnames(dir.path, kSmallSet);
  struct Failure {
    std::string outfile;
    std::string command;
    int status;
    std::string report;
  } const failures[] = {
      {dir.Path("missing/out.txt"), "A", 3, "Runtime error 003 at 0041:0010.\r\n"},
      {"/dev/full", "A", 101, "Runtime error 101 at 0041:0030.\r\n"},
      {dir.Path("missing/out.txt"), "D", 3, "Runtime error 003 at 0042:0010.\r\n"},
      {dir.path, "D", 5, "Runtime error 005 at 0042:0010.\r\n"},
  };
  const StandardDescriptor kinds[] = {StandardDescriptor::kCaptured, StandardDescriptor::kClosed,
                                      StandardDescriptor::kFull, StandardDescriptor::kClosedPipe};
  for (const Failure& f : failures) {
    for (StandardDescriptor out : kinds) {
      for (StandardDescriptor err : kinds) {
        if (out == StandardDescriptor::kCaptured && err == StandardDescriptor::kCaptured) continue;
        SCOPED_TRACE(f.outfile + " " + f.command + ", standard output " + NameOf(out) +
                     ", standard error " + NameOf(err));
        ProgramStart start{{dir.path, "1", "10", f.command, f.outfile}, dir.path};
        start.out = out;
        start.err = err;
        // A report that waits or tries forever is given up on, and fails the test.
        start.give_up_seconds = 10;
        const BinaryRun run = RunProgram(start);
        ASSERT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, f.status);
        if (out == StandardDescriptor::kCaptured) {
          EXPECT_EQ(run.out, f.report);
        }
        if (err == StandardDescriptor::kCaptured) {
          EXPECT_EQ(run.err.rfind("kvr_dmp: " + f.outfile + ": ", 0), 0u) << run.err;
        }
      }
    }
  }
}

// --- The output file ----------------------------------------------------------------------

TEST(OutputFile, AnExistingFileIsLeftEmptyByARunThatWritesNoLine) {
  TempDir dir;
  testing::WriteCnames(dir.path, kSmallSet);
  const std::string out = dir.Path("out.txt");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  } const cases[] = {
      {"start above stop", {"5", "4", "A"}, 1},
      {"start far above stop", {"32767", "-32768", "0"}, 1},
      {"nothing of that type", {"1", "11", "5"}, 0},
      {"nothing of that type either", {"1", "11", "2"}, 0},
      {"only empty conferences", {"5", "11", "A"}, 0},
      {"a dump of none", {"0", "0", "D"}, 0},
  };
  for (const Case& c : cases) {
    for (size_t size : {size_t{1}, size_t{2}, size_t{100000}}) {
      SCOPED_TRACE(std::string(c.what) + ", a file of " + std::to_string(size) + " bytes");
      WriteFile(out, std::string(size, 'x'));
      const BinaryRun run = RunProgram({{dir.path, c.args[0], c.args[1], c.args[2], out}});
      EXPECT_EQ(run.exit_status, c.status);
      EXPECT_TRUE(FileExists(out));
      EXPECT_EQ(ReadFile(out), "");
    }
  }
}

TEST(OutputFile, ANewFileGetsMode0666LessTheUmask) {
  TempDir dir;
  testing::WriteCnames(dir.path, kSmallSet);
  for (int mask : {0, 02, 022, 027, 077, 0137, 0666}) {
    for (const char* command : {"A", "D", "4"}) {
      SCOPED_TRACE(std::to_string(mask) + " " + command);
      const std::string out = dir.Path("new.txt");
      unlink(out.c_str());
      ProgramStart start{{dir.path, "4", "4", command, out}};
      start.umask = mask;
      const BinaryRun run = RunProgram(start);
      EXPECT_EQ(run.exit_status, 0);
      struct stat st = {};
      ASSERT_EQ(stat(out.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666u & ~static_cast<unsigned>(mask));
      EXPECT_TRUE(S_ISREG(st.st_mode));
    }
  }
}

// --- NUL bytes inside a name or a text ------------------------------------------------------

// The 61 bytes of a name and text, each position its own character, so a byte lost, doubled or
// moved shows.
constexpr char kPositionChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
static_assert(sizeof kPositionChars - 1 > kMaxListingLine);

struct NulRun {
  int start;   // first NUL, 0 to 60 (0 to 12 in the name, 13 to 60 in the text)
  int length;  // NULs in a row
};

// Every run of NULs that more characters follow: each start, each length.
std::vector<NulRun> EveryNulRunFollowedByMore() {
  std::vector<NulRun> runs;
  for (int start = 0; start < kMaxListingLine - 1; ++start) {
    for (int length = 1; start + length < kMaxListingLine; ++length)
      runs.push_back({start, length});
  }
  return runs;
}

// The 61 bytes with run's NULs, and the line they list as.
std::string BytesWith(NulRun run) {
  std::string bytes(kPositionChars, kMaxListingLine);
  for (int i = run.start; i < run.start + run.length; ++i)
    bytes[static_cast<size_t>(i)] = '\0';
  return bytes;
}
std::string LineOf(NulRun run) {
  std::string line = BytesWith(run);
  line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
  return line;
}

// Conference 1 + i holds runs[i]; its type is i mod 6.
FixtureCnames ConferencesWith(const std::vector<NulRun>& runs) {
  FixtureCnames set;
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string bytes = BytesWith(runs[i]);
    set.conferences.push_back(
        {static_cast<int>(i) + 1, bytes.substr(0, 13), static_cast<int>(i % 6), bytes.substr(13)});
  }
  return set;
}

std::string CounterField(int n) {
  std::string number = std::to_string(n);
  return std::string(6 - number.size(), ' ') + number;
}

TEST(NulInsideANameOrText, EveryOtherByteIsListedInTheFile) {
  const std::vector<NulRun> runs = EveryNulRunFollowedByMore();
  TempDir dir;
  testing::WriteCnames(dir.path, ConferencesWith(runs));
  const std::string count = std::to_string(runs.size());
  std::string listing, dump;
  for (size_t i = 0; i < runs.size(); ++i) {
    listing += LineOf(runs[i]) + "\r\n";
    dump += CounterField(static_cast<int>(i) + 1) + " " + LineOf(runs[i]) + "\r\n";
  }
  EXPECT_EQ(RunProgram({{dir.path, "1", count, "A", dir.Path("list.txt")}}).exit_status, 0);
  EXPECT_EQ(RunProgram({{dir.path, count, "0", "D", dir.Path("dump.txt")}}).exit_status, 0);
  const std::string got = ReadFile(dir.Path("list.txt"));
  // Line by line first, so a failure names the run of NULs.
  size_t at = 0;
  for (size_t i = 0; i < runs.size() && at < got.size(); ++i) {
    const size_t end = got.find("\r\n", at);
    ASSERT_EQ(got.substr(at, end - at), LineOf(runs[i]))
        << "NULs from byte " << runs[i].start << ", " << runs[i].length << " long";
    at = end + 2;
  }
  EXPECT_EQ(got, listing);
  EXPECT_EQ(ReadFile(dir.Path("dump.txt")), dump);
}

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // Starts the program with args in a cols x rows pane of dir_, with redirections (shell words)
  // and, after its end, the shell commands after; the pane keeps what it shows.
  std::unique_ptr<PaneRun> Start(int cols, int rows, const std::vector<std::string>& args,
                                 const std::string& redirections, const std::string& after = "") {
    PaneStart start{args, dir_.path, cols, rows, redirections};
    start.after = after;
    return std::make_unique<PaneRun>(start);
  }

  TempDir dir_;
};

TEST_F(TerminalRun, NulInsideANameOrTextListsEveryOtherByteOnTheScreen) {
  const std::vector<NulRun> runs = EveryNulRunFollowedByMore();
  testing::WriteCnames(dir_.path, ConferencesWith(runs));
  // 61 rows give the tallest window, rows 13 to 61: 48 lines and the row below the last.
  constexpr int kRows = 61, kPerRun = 48, kAtOnce = 6;
  const int chunks = static_cast<int>((runs.size() + kPerRun - 1) / kPerRun);
  for (int first_chunk = 0; first_chunk < chunks; first_chunk += kAtOnce) {
    std::vector<std::unique_ptr<PaneRun>> panes;
    const int last_chunk = std::min(chunks, first_chunk + kAtOnce);
    for (int chunk = first_chunk; chunk < last_chunk; ++chunk) {
      const int from = chunk * kPerRun + 1;
      const int to = std::min(static_cast<int>(runs.size()), from + kPerRun - 1);
      panes.push_back(Start(80, kRows,
                            {".", std::to_string(from), std::to_string(to), "A",
                             "out" + std::to_string(chunk) + ".txt"},
                            ">/dev/null"));
    }
    for (int chunk = first_chunk; chunk < last_chunk; ++chunk) {
      PaneRun& pane = *panes[static_cast<size_t>(chunk - first_chunk)];
      ASSERT_TRUE(pane.WaitForEnd());
      EXPECT_EQ(pane.ExitStatus(), 0);
      const TerminalEmulator t = pane.CaptureAsLeft();
      for (int row = 0; row < kPerRun; ++row) {
        const size_t i = static_cast<size_t>(chunk * kPerRun + row);
        if (i >= runs.size()) break;
        SCOPED_TRACE("NULs from byte " + std::to_string(runs[i].start) + ", " +
                     std::to_string(runs[i].length) + " long");
        const std::string line = LineOf(runs[i]);
        const int y = kWindowTop + row;
        ASSERT_EQ(RowText(t, y, 1, 80), CounterField(static_cast<int>(i) + 1) + " " + line +
                                            std::string(80 - 7 - line.size(), ' '));
        EXPECT_EQ(AttrAt(t, 6, y), 0x0F);
        for (int x = 8; x < 8 + static_cast<int>(line.size()); ++x) {
          ASSERT_EQ(AttrAt(t, x, y), ListingColor(static_cast<uint8_t>(i % 6))) << x;
        }
      }
    }
  }
}

// --- A terminal narrower than 80 columns ----------------------------------------------------

// The cells themselves, stated here rather than by the console's own code: on 40 columns a
// listed line, which starts after its counter, goes on at the left edge of the next row.
TEST_F(TerminalRun, NarrowTerminalWrapsAListedLineToTheLeftEdge) {
  FixtureCnames set;
  set.conferences = {{1, "ONE", 1, " " + std::string(40, 'a') + "z"}, {2, "TWO", 2, " short"}};
  testing::WriteCnames(dir_.path, set);
  auto pane = Start(40, 25, {".", "1", "2", "A", "out.txt"}, ">/dev/null");
  ASSERT_TRUE(pane->WaitForEnd());
  EXPECT_EQ(pane->ExitStatus(), 0);
  const TerminalEmulator t = pane->CaptureAsLeft();
  // The window is refused on so narrow a screen: the lines go from the top, over the banner.
  EXPECT_EQ(RowText(t, 1), "     1 ONE " + std::string(29, 'a'));
  EXPECT_EQ(RowText(t, 2, 1, 12), std::string(11, 'a') + "z");
  EXPECT_EQ(RowText(t, 3, 1, 16), "     2 TWO short");
  EXPECT_EQ(ReadFile(dir_.Path("out.txt")), "ONE " + std::string(40, 'a') + "z\r\nTWO short\r\n");
}

TEST_F(TerminalRun, NarrowTerminalEndsShowingTheConsoleCellsToTheLastColumn) {
  // A line every 400 numbers: the banner's coloured rows scroll up a few rows at a time, over
  // many drawings, while the counter runs between the lines.
  const std::string sparse = dir_.Path("sparse");
  mkdir(sparse.c_str(), 0755);
  FixtureCnames set;
  for (int n = 1; n <= 32767; n += 400)
    set.conferences.push_back(
        {n, "CONF" + std::to_string(n), n % 7, " text of " + std::to_string(n)});
  testing::WriteCnames(sparse, set);
  // The same with lines that wrap on 40 columns, the same glyph in the last column of each.
  const std::string wide = dir_.Path("wide");
  mkdir(wide.c_str(), 0755);
  for (FixtureConference& c : set.conferences)
    c.text = std::string(48, '=');
  testing::WriteCnames(wide, set);
  struct Case {
    int cols;
    std::vector<std::string> args;  // path, start, stop, command
  } const cases[] = {
      {79, {kSample, "1", "40", "A"}},   {72, {kSample, "1", "9", "A"}},
      {40, {kSample, "1", "40", "A"}},   {79, {sparse, "1", "32767", "A"}},
      {64, {sparse, "1", "32767", "A"}}, {40, {sparse, "1", "32767", "A"}},
      {72, {sparse, "32767", "0", "D"}}, {20, {sparse, "1", "4000", "A"}},
      {40, {wide, "1", "32767", "A"}},   {40, {wide, "32767", "0", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " columns, " + c.args[0] + " " + c.args[1] + " " +
                 c.args[2] + " " + c.args[3]);
    auto pane =
        Start(c.cols, 25, {c.args[0], c.args[1], c.args[2], c.args[3], "out.txt"}, ">/dev/null");
    ASSERT_TRUE(pane->WaitForEnd());
    EXPECT_EQ(pane->ExitStatus(), 0);
    const TerminalEmulator shown = pane->CaptureAttached();
    const Screen& want = testing::ReferenceScreen(
        {c.args[0], c.args[1], c.args[2], c.args[3], dir_.Path("expected.txt")}, c.cols, 25);
    EXPECT_EQ(testing::CompareEmulators(shown, testing::ShownAfterGiveBack(want, c.cols, 25)), "");
    EXPECT_EQ(ReadFile(dir_.Path("out.txt")), ReadFile(dir_.Path("expected.txt")));
  }
}

// --- CNAMES paths at the host's limit -------------------------------------------------------

// Makes a directory under base whose path is length bytes long, one component of at most 200
// bytes at a time; returns its path.
std::string DirectoryOfLength(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() < length) {
    size_t part = std::min<size_t>(length - path.size() - 1, 200);
    // A remainder of one byte would leave no room for a separator and a name.
    if (length - path.size() - 1 - part == 1) --part;
    path += "/" + std::string(part, 'd');
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
  }
  return path;
}

TEST(CnamesPathAtTheLimit, IsReadAndItsFilesAreNeverTheOutput) {
  TempDir base;
  // The longest path the host takes has PATH_MAX - 1 bytes: the file names come to exactly that.
  const size_t dir_length = PATH_MAX - 1 - std::string("/cnames.@@@").size();
  for (const char* spelling : {"cnames", "CNAMES"}) {
    SCOPED_TRACE(spelling);
    mkdir(base.Path(spelling).c_str(), 0755);
    const std::string dir = DirectoryOfLength(base.Path(spelling), dir_length);
    ASSERT_EQ(dir.size(), dir_length);
    const std::string name_file = dir + "/" + spelling + ".@@@";
    const std::string add_file = dir + "/" + spelling + ".ADD";
    ASSERT_EQ(name_file.size(), static_cast<size_t>(PATH_MAX - 1));
    testing::WriteCnames(dir, kSmallSet, std::string(spelling) + ".@@@",
                         std::string(spelling) + ".ADD");
    const std::string names = ReadFile(name_file), adds = ReadFile(add_file);
    ASSERT_FALSE(names.empty());

    const std::string out = dir.substr(0, dir.rfind('/')) + "/out.txt";
    BinaryRun run = RunProgram({{dir, "1", "11", "A", out}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(out), "LOCAL here\r\nMAIL there\r\nNEWS moderated\r\n");
    run = RunProgram({{dir, "3", "0", "D", out}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(out), "     1 LOCAL here\r\n     2 MAIL there\r\n");

    struct Refused {
      std::string outfile;
      std::string command;
      std::string report;
    } const refused[] = {
        {name_file, "A", "Runtime error 005 at 0041:0010.\r\n"},
        {add_file, "3", "Runtime error 005 at 0041:0010.\r\n"},
        {name_file, "D", "Runtime error 005 at 0042:0010.\r\n"},
        {add_file, "D", "Runtime error 005 at 0042:0010.\r\n"},
    };
    for (const Refused& r : refused) {
      SCOPED_TRACE(r.outfile.substr(r.outfile.size() - 12) + " " + r.command);
      run = RunProgram({{dir, "1", "11", r.command, r.outfile}});
      EXPECT_EQ(run.exit_status, 5);
      EXPECT_EQ(run.out, r.report);
      EXPECT_EQ(ReadFile(name_file), names);
      EXPECT_EQ(ReadFile(add_file), adds);
    }
  }
}

// --- An unknown command ---------------------------------------------------------------------

TEST_F(TerminalRun, UnknownCommandShowsItsAnswerAtTheWindowsTopLeftInLightRed) {
  for (const char* command : {"x", "9", "+"}) {
    SCOPED_TRACE(command);
    auto pane = Start(80, 25, {kSample, "1", "40", command, "out.txt"}, ">stdout 2>stderr");
    ASSERT_TRUE(pane->WaitForEnd());
    EXPECT_EQ(pane->ExitStatus(), 0);
    const TerminalEmulator t = pane->CaptureAttached();
    EXPECT_EQ(RowText(t, 13, 1, 80), "Unknown request!" + std::string(64, ' '));
    for (int x = 1; x <= 16; ++x) {
      if (x != 8) {
        EXPECT_EQ(AttrAt(t, x, 13), 0x0C) << x;  // light red on black
      }
    }
    EXPECT_EQ(AttrAt(t, 8, 13) & 0x70, 0x00);  // the blank, black
    for (int y = 14; y <= 25; ++y)
      EXPECT_EQ(RowText(t, y, 1, 80), std::string(80, ' ')) << y;
    EXPECT_EQ(t.x, 1);
    EXPECT_EQ(t.y, 14);  // the row below the answer's, where it left the cursor: the prompt's
    // Rows 1 to 12 are the banner's, as the console paints it.
    ConsoleStartInMemory(80, 25, nullptr);
    ShowBanner();
    const Screen& s = ConsoleScreen();
    for (int y = 1; y <= 12; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const Cell got = t.cells[static_cast<size_t>((y - 1) * 80 + x - 1)];
        ASSERT_TRUE(SameLook(CellAt(s, x, y), got)) << x << "," << y;
      }
    }
    EXPECT_EQ(ReadFile(dir_.Path("stdout")), "");
    EXPECT_EQ(ReadFile(dir_.Path("stderr")),
              std::string("kvr_dmp: unknown command '") + command + "' (0 to 5, A or D)\n");
    EXPECT_FALSE(FileExists(dir_.Path("out.txt")));
  }
}

// --- Closed standard descriptors ------------------------------------------------------------

TEST_F(TerminalRun, ClosedStandardDescriptorsStillGiveTheTerminalBack) {
  for (const char* closing : {"<&-", "<&- >&- 2>&-", ">&-", "0<&- 2>&-"}) {
    SCOPED_TRACE(closing);
    unlink(dir_.Path("stty.txt").c_str());
    auto pane = Start(80, 25, {kSample, "1", "40", "A", "out.txt"}, closing,
                      "stty -a >stty.txt; printf AFTER");
    ASSERT_TRUE(pane->WaitForEnd());
    EXPECT_EQ(pane->ExitStatus(), 0);
    const std::string stty = ReadFile(dir_.Path("stty.txt"));
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    // The shell writes on a fresh line below the counter, in the terminal's own colours.
    const TerminalEmulator t = pane->Capture();
    EXPECT_EQ(RowText(t, 25, 1, 7), "AFTER  ");
    for (int x = 1; x <= 5; ++x)
      EXPECT_EQ(AttrAt(t, x, 25), 0x07) << x;
    EXPECT_EQ(t.x, 6);
    EXPECT_EQ(t.y, 25);
    EXPECT_EQ(RowText(t, 24, 1, 8), "    40  ");
    // It ran as on a terminal: the listing is on the screen, and in the file.
    EXPECT_EQ(RowText(t, 23, 1, 15), "    36 NEWUSERS");
    EXPECT_EQ(ReadFile(dir_.Path("out.txt")), ReadFile(kSample + "/expected-listing.txt"));
  }
}

}  // namespace
}  // namespace kvr
