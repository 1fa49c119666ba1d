// The real program's lines on standard error for runs that did none of their work, and the file
// names in its lines, headless and on a terminal after the give-back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testing/cnames_fixture.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::BinaryRun;
using kvr::testing::FileExists;
using kvr::testing::PaneRun;
using kvr::testing::PaneStart;
using kvr::testing::ProgramStart;
using kvr::testing::ReadFile;
using kvr::testing::RunProgram;
using kvr::testing::StartedProgram;
using kvr::testing::TempDir;

const std::string kSample = KVR_SOURCE_DIR "/sample";
const std::string kUsage =
    "Usage: kvr_dmp <path> <start> <stop> <command> <outfile>\n"
    "Try 'kvr_dmp --help' for more.\n";

struct SilentEnd {
  const char* what;
  std::vector<std::string> args;  // "out.txt" is the output file, in the run's directory
  int status;
  std::string err;
  bool makes_file;
};

const SilentEnd kSilentEnds[] = {
    {"no arguments", {}, 1, kUsage, false},
    {"four arguments", {kSample, "1", "40", "A"}, 1, kUsage, false},
    {"an unknown command",
     {kSample, "1", "40", "Q", "out.txt"},
     0,
     "kvr_dmp: unknown command 'Q' (0 to 5, A or D)\n",
     false},
    {"an unknown command in lower case",
     {kSample, "1", "40", "quit", "out.txt"},
     0,
     "kvr_dmp: unknown command 'q' (0 to 5, A or D)\n",
     false},
    {"an unknown command typed as one UTF-8 character",
     {kSample, "1", "40", "\xc3\xa9t\xc3\xa9", "out.txt"},
     0,
     "kvr_dmp: unknown command '\xc3\xa9' (0 to 5, A or D)\n",
     false},
    {"start above stop",
     {kSample, "41", "40", "A", "out.txt"},
     1,
     "kvr_dmp: start 41 is above stop 40\n",
     true},
    {"a stop taken modulo 65536",
     {kSample, "1", "40000", "3", "out.txt"},
     1,
     "kvr_dmp: start 1 is above stop -25536 (40000 taken modulo 65536)\n",
     true},
    {"a start taken modulo 65536",
     {kSample, "$10001", "0", "A", "out.txt"},
     1,
     "kvr_dmp: start 1 (65537 taken modulo 65536) is above stop 0\n",
     true},
    // Runs that did their work say nothing.
    {"a listing", {kSample, "1", "40", "A", "out.txt"}, 0, "", true},
    {"a dump of none", {kSample, "0", "0", "D", "out.txt"}, 0, "", true},
};

TEST(SilentEnds, EachSaysWhyOnStandardErrorWithItsStatusHeadless) {
  for (const SilentEnd& c : kSilentEnds) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const BinaryRun run = RunProgram({.args = c.args, .cwd = dir.path});
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(FileExists(dir.Path("out.txt")), c.makes_file);
  }
}

// The lines of text with the trailing blanks of each cut off.
std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST(SilentEnds, EachSaysWhyOnTheTerminalOnceItIsGivenBack) {
  if (!kvr::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  for (const SilentEnd& c : kSilentEnds) {
    if (c.err.empty()) continue;
    SCOPED_TRACE(c.what);
    TempDir dir;
    PaneRun pane(PaneStart{.args = c.args, .cwd = dir.path, .cols = 80, .rows = 50});
    ASSERT_TRUE(pane.WaitForEnd());
    EXPECT_EQ(pane.ExitStatus(), c.status);
    EXPECT_EQ(FileExists(dir.Path("out.txt")), c.makes_file);
    // The lines stand whole, one after the other, at the start of rows below the banner, in the
    // terminal's own colours: written after the screen was given back, nothing drawn over them.
    const std::vector<std::string> rows = TrimmedLines(pane.Text());
    const std::vector<std::string> want = TrimmedLines(c.err);
    size_t at = 0;
    while (at < rows.size() && rows[at] != want[0])
      ++at;
    ASSERT_LT(at, rows.size()) << pane.Text();
    EXPECT_GE(at, 12u);
    for (size_t i = 1; i < want.size(); ++i)
      EXPECT_EQ(rows[at + i], want[i]);
    const kvr::testing::TerminalEmulator t = pane.CaptureAttached();
    for (int x = 1; x <= static_cast<int>(want[0].size()); ++x)
      EXPECT_EQ(kvr::testing::AttrAt(t, x, static_cast<int>(at) + 1), 0x07) << x;
  }
}

// A directory in base whose name holds bytes a terminal acts on.
struct OddName {
  const char* what;
  std::string name;
  std::string quoted_path;  // base + "/" + name + "/cnames.@@@" quoted; "%s" stands for base
};

const OddName kOddNames[] = {
    {"a title sequence", "\033]2;hijacked\a", "'%s/'$'\\033'']2;hijacked'$'\\a''/cnames.@@@'"},
    {"a line end", "a\nkvr_dmp: forged", "'%s/a'$'\\n''kvr_dmp: forged/cnames.@@@'"},
    {"a quote", "it's", "\"%s/it's/cnames.@@@\""},
    {"bytes that are not UTF-8", "\xff\xfe", "'%s/'$'\\377\\376''/cnames.@@@'"},
    {"a plain name", "plain", "%s/plain/cnames.@@@"},
};

std::string WithBase(const std::string& pattern, const std::string& base) {
  std::string s = pattern;
  s.replace(s.find("%s"), 2, base);
  return s;
}

TEST(QuotedNames, TheNotesNameOddCnamesFilesSoTheyCannotActOnTheTerminal) {
  for (const OddName& c : kOddNames) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string cnames = dir.Path(c.name);
    ASSERT_EQ(mkdir(cnames.c_str(), 0700), 0);
    testing::WriteCnames(cnames, {.conferences = {{1, "ONE", 0, "text"}}});
    ASSERT_EQ(unlink((cnames + "/cnames.@@@").c_str()), 0);
    const BinaryRun run =
        RunProgram({.args = {cnames, "1", "3", "A", dir.Path("out.txt")}, .cwd = dir.path});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err,
              "kvr_dmp: " + WithBase(c.quoted_path, dir.path) + ": No such file or directory\n");
  }
}

TEST(QuotedNames, TheRunTimeErrorLineNamesAnOddOutputFileQuoted) {
  for (const OddName& c : kOddNames) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The output file in a directory that does not exist: error 3, the name in the line.
    const std::string out = dir.Path(c.name) + "/cnames.@@@";
    const BinaryRun run = RunProgram({.args = {kSample, "1", "3", "A", out}, .cwd = dir.path});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "Runtime error 003 at 0041:0010.\r\n");
    EXPECT_EQ(run.err,
              "kvr_dmp: " + WithBase(c.quoted_path, dir.path) + ": No such file or directory\n");
  }
}

TEST(RefusedOutputFile, ALinkToACnamesFileOrToANameTheLookupFindsIsToldAsALink) {
  struct Case {
    const char* target;  // in the CNAMES directory
    std::string reason;
  } const cases[] = {
      {"cnames.@@@", "is a symbolic link to a conference file this run reads; left untouched"},
      {"CNAMES.@@@",
       "is a symbolic link to the name of a conference file in the directory this run reads; not "
       "created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TempDir dir;
    const std::string cnames = dir.Path("bbs");
    ASSERT_EQ(mkdir(cnames.c_str(), 0700), 0);
    testing::WriteCnames(cnames, {.conferences = {{1, "ONE", 0, "text"}}});
    const std::string names_before = ReadFile(cnames + "/cnames.@@@");
    const std::string out = dir.Path("out.txt");
    ASSERT_EQ(symlink((cnames + "/" + c.target).c_str(), out.c_str()), 0);
    const BinaryRun run = RunProgram({.args = {cnames, "1", "3", "A", out}, .cwd = dir.path});
    EXPECT_EQ(run.exit_status, 5);
    EXPECT_EQ(run.out, "Runtime error 005 at 0041:0010.\r\n");
    EXPECT_EQ(run.err, "kvr_dmp: " + out + ": " + c.reason + "\n");
    EXPECT_EQ(ReadFile(cnames + "/cnames.@@@"), names_before);
    EXPECT_FALSE(FileExists(cnames + "/CNAMES.@@@"));
  }
}

TEST(QuotedNames, ATitleSequenceInANameIsShownNotObeyed) {
  if (!kvr::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const OddName& c = kOddNames[0];
  const std::string cnames = dir.Path(c.name);
  ASSERT_EQ(mkdir(cnames.c_str(), 0700), 0);
  // Wide enough for the whole line on one row.
  PaneRun pane(PaneStart{.args = {cnames, "1", "3", "A", "out.txt"}, .cwd = dir.path, .cols = 200});
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_NE(pane.Text().find("/'$'\\033'']2;hijacked'$'\\a''/cnames.@@@': No such file"),
            std::string::npos)
      << pane.Text();
  EXPECT_EQ(pane.Pane().Tmux("display -p -t t '#{pane_title}'").find("hijacked"),
            std::string::npos);
}

// Whether pid waits to write (in write itself, or in a poll for room) within seconds.
bool WaitsToWrite(pid_t pid, double seconds) {
  const double deadline = kvr::testing::MonotonicSeconds() + seconds;
  while (kvr::testing::MonotonicSeconds() < deadline) {
    if (kvr::testing::InCall(pid, kvr::testing::HostCall::kWrite) ||
        kvr::testing::InCall(pid, kvr::testing::HostCall::kPoll))
      return true;
    usleep(1000);
  }
  return false;
}

// Opens the FIFO at path for reading before the run starts, without waiting for a writer, so
// that a run that never opens it fails the test instead of hanging it.
int OpenReader(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK);
}

// Everything the FIFO at fd gives until its writer closes it, waiting for each part.
std::string ReadToEnd(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string all;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    all.append(buffer, static_cast<size_t>(n));
  return all;
}

TEST(SwappedCnamesFile, AFileTurnedIntoAPipeOrADirectoryMidRunIsNamedOnce) {
  struct Case {
    const char* what;
    int (*make)(const char* path);
    const char* reason;
  } const cases[] = {
      {"a pipe", [](const char* path) { return mkfifo(path, 0600); }, "not a regular file"},
      {"a directory", [](const char* path) { return mkdir(path, 0700); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::WriteLongSet(dir.path);
    const std::string out = dir.Path("out.fifo");
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    const int reader = OpenReader(out);
    ASSERT_GE(reader, 0);
    StartedProgram run({.args = {dir.path, "32767", "0", "D", out}, .cwd = dir.path});
    // The FIFO is full, so the run waits to write it: the name file is swapped meanwhile, and
    // every conference after is read from what took its place.
    ASSERT_TRUE(WaitsToWrite(run.pid, 30));
    const std::string name_file = dir.Path("cnames.@@@");
    ASSERT_EQ(rename(name_file.c_str(), dir.Path("kept").c_str()), 0);
    ASSERT_EQ(c.make(name_file.c_str()), 0);
    const std::string listed = ReadToEnd(reader);
    close(reader);
    const BinaryRun end = run.Finish();
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "kvr_dmp: " + name_file + ": " + c.reason + "\n");
    // The lines before the swap, and none after.
    const std::string& whole = testing::LongSetDump();
    EXPECT_GT(listed.size(), 0u);
    EXPECT_LT(listed.size(), whole.size() / 2);
    EXPECT_EQ(whole.substr(0, listed.size()), listed);
  }
}

TEST(SwappedCnamesFile, IsNamedOnTheTerminalOnceItIsGivenBack) {
  if (!kvr::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testing::WriteLongSet(dir.path);
  const std::string out = dir.Path("out.fifo");
  ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
  const int reader = OpenReader(out);
  ASSERT_GE(reader, 0);
  // Wide enough for the whole line on one row.
  PaneRun pane(PaneStart{
      .args = {dir.path, "32767", "0", "D", out}, .cwd = dir.path, .cols = 200, .rows = 25});
  const pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitsToWrite(pid, 30));
  const std::string name_file = dir.Path("cnames.@@@");
  ASSERT_EQ(rename(name_file.c_str(), dir.Path("kept").c_str()), 0);
  ASSERT_EQ(mkfifo(name_file.c_str(), 0600), 0);
  const std::string listed = ReadToEnd(reader);
  close(reader);
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.ExitStatus(), 0);
  EXPECT_LT(listed.size(), testing::LongSetDump().size() / 2);
  const std::vector<std::string> rows = TrimmedLines(pane.Text());
  const std::string line = "kvr_dmp: " + name_file + ": not a regular file";
  EXPECT_EQ(std::count(rows.begin(), rows.end(), line), 1) << pane.Text();
}

// A device or a pipe in a CNAMES file's place lists exactly what a missing file does, nothing;
// only the reason named differs.
TEST(NotRegularCnamesFile, IsReadAsNoFileAndNamed) {
  for (const char* file : {"cnames.@@@", "cnames.ADD"}) {
    for (const char* command : {"A", "D"}) {
      SCOPED_TRACE(std::string(file) + " " + command);
      TempDir dir;
      testing::WriteCnames(dir.path, {.conferences = {{1, "ONE", 0, "text"}}});
      const std::string path = dir.Path(file);
      ASSERT_EQ(unlink(path.c_str()), 0);
      const std::vector<std::string> args = {dir.path, "1", "40", command, dir.Path("out.txt")};
      const BinaryRun missing = RunProgram({.args = args, .cwd = dir.path});
      const std::string listed_missing = ReadFile(dir.Path("out.txt"));
      ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
      const BinaryRun device = RunProgram({.args = args, .cwd = dir.path});
      EXPECT_EQ(device.exit_status, missing.exit_status);
      EXPECT_EQ(device.out, missing.out);
      EXPECT_EQ(ReadFile(dir.Path("out.txt")), listed_missing);
      EXPECT_EQ(listed_missing, "");
      EXPECT_EQ(missing.err, "kvr_dmp: " + path + ": No such file or directory\n");
      EXPECT_EQ(device.err, "kvr_dmp: " + path + ": not a regular file\n");
    }
  }
}

TEST(NotRegularCnamesFile, IsNamedAlsoWhenAnEndingSignalEndsTheRun) {
  TempDir dir;
  testing::WriteLongSet(dir.path);
  const std::string add = dir.Path("cnames.ADD");
  ASSERT_EQ(unlink(add.c_str()), 0);
  ASSERT_EQ(mkfifo(add.c_str(), 0600), 0);
  // The FIFO is the test's own: the first open of it is the run's, at its first conference.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, add.c_str(), IN_OPEN), 0);
  StartedProgram run({.args = {dir.path, "1", "32767", "A", dir.Path("out.txt")}, .cwd = dir.path});
  struct pollfd opened = {watch, POLLIN, 0};
  ASSERT_EQ(poll(&opened, 1, 30000), 1) << "the run never opened the add file";
  close(watch);
  // The run is among its 32,767 conferences, each an open of the FIFO that is not read.
  run.Signal(SIGTERM);
  const BinaryRun ended = run.Finish();
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(ended.err, "kvr_dmp: " + add + ": not a regular file\n");
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "");
}

}  // namespace
}  // namespace kvr
