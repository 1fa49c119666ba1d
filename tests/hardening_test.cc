// The real program against damaged conference files, odd arguments and files rewritten while it
// reads them.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/cnames_fixture.h"
#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::BinaryRun;
using kvr::testing::FixtureCnames;
using kvr::testing::ReadFile;
using kvr::testing::RunProgram;
using kvr::testing::SignalProcess;
using kvr::testing::TempDir;
using kvr::testing::WriteFile;

// Four conferences numbered 0 to 3 without a gap. A listing line is the name followed directly by
// the text, so conference 1 gives "ONEa", and a lost name or text shows at once in the expected
// strings.
const FixtureCnames kFour = {
    548, -1, {{0, "ZERO", 0, "z"}, {1, "ONE", 1, "a"}, {2, "TWO", 2, "b"}, {3, "THREE", 3, "c"}}};

// Each case writes its own pair of files into a fresh directory and lists -2 to 40, a range wider
// than the four conferences at both ends. Damage is expected to shorten the listing, not to fail
// the run: the exit status stays 0 and standard output empty.
TEST(DamagedConferenceFiles, NeverCrashOrHangAndListOnlyWhatWasReadInFull) {
  const std::string names = NameFileBytes(kFour), adds = AddFileBytes(kFour);
  FixtureCnames small = kFour;
  // Only the record size differs in these copies, and both must list the same as 548 does, so the
  // size has to come from the file's header and not from a constant.
  small.record_size = 5;
  FixtureCnames large = kFour;
  large.record_size = 600;
  std::string header_zero = names;
  // Both header bytes get the same value, which makes the size 0 here and 65535 below whichever
  // byte comes first. The expected results differ: 0 loses the names but keeps all four texts,
  // while 65535 leaves only conference 0.
  header_zero[0] = header_zero[1] = '\0';
  std::string header_max = names;
  header_max[0] = header_max[1] = '\xFF';
  struct Case {
    const char* what;
    std::string name_file, add_file;  // "<fifo>", "<dir>" or "<none>" for those in its place
    // The whole output file, with CR LF after each line; empty where no conference could be read.
    std::string listing;
  } const cases[] = {
      {"whole", names, adds, "ZEROz\r\nONEa\r\nTWOb\r\nTHREEc\r\n"},
      {"name file missing", "<none>", adds, ""},
      {"add file missing", names, "<none>", ""},
      {"name file empty", "", adds, ""},
      {"one byte", names.substr(0, 1), adds, ""},
      {"header of 0", header_zero, adds, "z\r\na\r\nb\r\nc\r\n"},
      {"header of 65535", header_max, adds, "ZEROz\r\n"},
      {"cut in the last name record", names.substr(0, names.size() - 100), adds,
       "ZEROz\r\nONEa\r\nTWOb\r\n"},
      {"cut in the last add record", names, adds.substr(0, adds.size() - 1),
       "ZEROz\r\nONEa\r\nTWOb\r\n"},
      {"a pipe for the name file", "<fifo>", adds, ""},
      {"a directory for the add file", names, "<dir>", ""},
      {"records of 5 bytes", NameFileBytes(small), AddFileBytes(small),
       "ZEROz\r\nONEa\r\nTWOb\r\nTHREEc\r\n"},
      {"records of 600 bytes", NameFileBytes(large), AddFileBytes(large),
       "ZEROz\r\nONEa\r\nTWOb\r\nTHREEc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [file, content] : {std::pair{std::string("cnames.@@@"), c.name_file},
                                        std::pair{std::string("cnames.ADD"), c.add_file}}) {
      const std::string path = dir.Path(file);
      if (content == "<fifo>") {
        mkfifo(path.c_str(), 0644);
      } else if (content == "<dir>") {
        mkdir(path.c_str(), 0755);
      } else if (content != "<none>") {
        WriteFile(path, content);
      }
    }
    const BinaryRun run = RunProgram({{dir.path, "-2", "40", "A", dir.Path("out.txt")}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(dir.Path("out.txt")), c.listing);
  }
}

// All cases share one directory, which is why each starts by removing the last output and ends by
// counting entries. Numbers wrap to signed 16 bits: 65537 and 65539 become 1 and 3, while 65536
// and 65535 become 0 and -1, a start above the stop that ends with status 1 and an empty file.
TEST(OddArguments, ClearBehaviourAndNothingWrittenOutsideTheNamedFile) {
  TempDir dir;
  testing::WriteCnames(dir.path, kFour);
  const std::string out = dir.Path("out.txt");
  const std::string high_bytes = "\x80\xA0\xB3\xFF";
  // Holds the escape sequence that clears a terminal, among other control bytes.
  const std::string control = "\x01\x02\x1b[2J\x7f";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string file;  // the file that must exist afterwards, "" for none
    std::string content;
  } const cases[] = {
      {"extremes",
       {dir.path, "-32768", "32767", "A", out},
       0,
       out,
       "ZEROz\r\nONEa\r\nTWOb\r\nTHREEc\r\n"},
      {"wrapping values",
       {dir.path, "65537", "65539", "a", out},
       0,
       out,
       "ONEa\r\nTWOb\r\nTHREEc\r\n"},
      {"wrapping to start above stop", {dir.path, "65536", "65535", "A", out}, 1, out, ""},
      {"hexadecimal",
       {dir.path, "$FFFF", "$3", "A", out},
       0,
       out,
       "ZEROz\r\nONEa\r\nTWOb\r\nTHREEc\r\n"},
      {"dump of 32767",
       {dir.path, "32767", "x", "D", out},
       0,
       out,
       "     1 ONEa\r\n     2 TWOb\r\n     3 THREEc\r\n"},
      {"long path", {std::string(10000, 'p'), "1", "3", "A", out}, 0, out, ""},
      {"long outfile", {dir.path, "1", "3", "A", dir.Path(std::string(10000, 'o'))}, 3, "", ""},
      {"high bytes everywhere",
       {dir.path + high_bytes, high_bytes, high_bytes, high_bytes, dir.Path(high_bytes)},
       0,
       "",
       ""},
      {"control bytes everywhere",
       {dir.path + control, control, control, control, dir.Path(control)},
       0,
       "",
       ""},
      {"high bytes in the outfile",
       {dir.path, "1", "1", "A", dir.Path("out" + high_bytes)},
       0,
       dir.Path("out" + high_bytes),
       "ONEa\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(out.c_str());
    // The run starts in the directory that is counted below, so a file created under a relative
    // name would raise the count too.
    const BinaryRun run = RunProgram({c.args, dir.path});
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.signal, 0);
    if (!c.file.empty()) {
      EXPECT_EQ(ReadFile(c.file), c.content);
    }
    // Nothing but the CNAMES pair and the named file may be in the directory.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path),
                                       std::filesystem::directory_iterator());
    // Two conference files, plus one when the case names an output file: a case with an empty name
    // must leave exactly 2.
    EXPECT_EQ(entries, 2 + (c.file.empty() ? 0 : 1));
    // The next round unlinks only the usual output file, so one under another name has to go here
    // or it would be counted again.
    if (!c.file.empty() && c.file != out) unlink(c.file.c_str());
  }
}

// Conference n of writer version v: the name tells both, the text only n, so any mix of the two
// files' versions still gives a line some version held.
std::string VersionName(int n, int v) {
  // Conference 7 of version 3 is "N7v3", and its text "-T7". The dash ends the version's digits,
  // which lets the test split a listed "N7v3-T7" again.
  return "N" + std::to_string(n) + "v" + std::to_string(v);
}
std::string VersionText(int n) {
  return "-T" + std::to_string(n);
}

FixtureCnames Version(int v, int count) {
  FixtureCnames set;
  // Even versions use 548 bytes and odd ones 40 to 46, for example 41 for version 1 and 45 for
  // version 5. Successive versions thus differ in size, and a header of one used with records of
  // another would read from wrong offsets.
  set.record_size = v % 2 == 0 ? 548 : 40 + v % 7;
  for (int n = 1; n <= count; ++n)
    set.conferences.push_back({n, VersionName(n, v), n % 6, VersionText(n)});
  return set;
}

// Replaces the pair (a temporary renamed over each file), or truncates the files in place and
// writes the same version again, until killed.
[[noreturn]] void RewriteForever(const std::string& dir, int count) {
  // The version now on disk, starting with the 0 the test writes before the fork. The in-place
  // branch must rewrite this one: at v = 3 it restores version 2, whose record size the header
  // already had.
  int current = 0;
  for (int v = 1;; ++v) {
    const FixtureCnames set = Version(v, count);
    if (v % 3 == 0) {
      // In place the record size stays: a reader that has read the header reads records of it.
      truncate((dir + "/cnames.@@@").c_str(), v % 6 == 0 ? 0 : 1000);
      truncate((dir + "/cnames.ADD").c_str(), 0);
      WriteFile(dir + "/cnames.@@@", NameFileBytes(Version(current, count)));
      WriteFile(dir + "/cnames.ADD", AddFileBytes(Version(current, count)));
    } else {
      current = v;
      // The new file is complete before the rename puts it in place, and a reader with the old one
      // open keeps the old contents. Between the two renames the name file is a version ahead of
      // the add file, a mix the checks accept because texts carry no version.
      WriteFile(dir + "/cnames.@@@.new", NameFileBytes(set));
      rename((dir + "/cnames.@@@.new").c_str(), (dir + "/cnames.@@@").c_str());
      WriteFile(dir + "/cnames.ADD.new", AddFileBytes(set));
      rename((dir + "/cnames.ADD.new").c_str(), (dir + "/cnames.ADD").c_str());
    }
  }
}

// A writer process keeps changing the pair while the program makes a dump and then a listing.
// Conferences may drop out of either, but a line that is there must have its name and text from
// the same conference.
TEST(ConcurrentWriter, EveryLineIsOneSomeVersionHeldForItsNumber) {
  TempDir dir;
  constexpr int kCount = 10000;
  testing::WriteCnames(dir.path, Version(0, kCount));
  const pid_t writer = fork();
  // The child stays in this call until it is killed, so it does not run the rest of the test or
  // clean up the directory.
  if (writer == 0) RewriteForever(dir.path, kCount);
  const BinaryRun run =
      RunProgram({{dir.path, std::to_string(kCount), "0", "D", dir.Path("dump.txt")}});
  const BinaryRun listing =
      RunProgram({{dir.path, "1", std::to_string(kCount), "A", dir.Path("list.txt")}});
  SignalProcess(writer, SIGKILL);
  // Once the writer is reaped nothing changes the directory any more, before the outputs are
  // checked and the directory goes away.
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(listing.exit_status, 0);
  const std::string dump = ReadFile(dir.Path("dump.txt"));
  size_t lines = 0;
  int last = 0;
  for (size_t at = 0; at < dump.size(); ++lines) {
    const size_t end = dump.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = dump.substr(at, end - at);
    at = end + 2;
    // A dump line is a number six wide, a blank, then the name from column 7, as in "     7
    // N7v3-T7".
    const int n = std::stoi(line.substr(0, 6));
    // Numbers must rise strictly. Gaps are allowed, for conferences that could not be read at that
    // moment, but repeats are not.
    ASSERT_GT(n, last);
    last = n;
    const std::string prefix = "N" + std::to_string(n) + "v";
    ASSERT_EQ(line.substr(7, prefix.size()), prefix) << line;
    const std::string rest = line.substr(7 + prefix.size());
    // For conference 7 the rest is "3-T7": one digit of version, then the text. At least one digit
    // is required, since a name cut after the "v" is a line no version held.
    const size_t digits = rest.find_first_not_of("0123456789");
    ASSERT_NE(digits, 0u) << line;
    ASSERT_EQ(rest.substr(digits), VersionText(n)) << line;
  }
  // With an empty dump the loop above would check nothing and pass.
  EXPECT_GT(lines, 0u);
  const std::string list = ReadFile(dir.Path("list.txt"));
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find("\r\n", at);
    const std::string line = list.substr(at, end - at);
    at = end + 2;
    ASSERT_EQ(line[0], 'N') << line;
    // A listing line has no number column, so the number comes from the name: the conversion stops
    // at the "v", giving 7 for "N7v3-T7".
    const int n = std::stoi(line.substr(1));
    ASSERT_NE(line.find(VersionText(n)), std::string::npos) << line;
  }
}

// The program run inside a mount namespace of its own, after the shell commands mount there (the
// program's arguments follow as "$@").
testing::ProgramStart InMountNamespace(const std::string& mount, std::vector<std::string> args) {
  // The word after the script becomes $0, here the program, and the words appended below become
  // "$@", so they reach it without the shell splitting them. The exec makes the program's exit
  // status the one seen, and a failed mount keeps it from starting.
  testing::ProgramStart start{{"-m", "sh", "-c", mount + " && exec \"$0\" \"$@\"", KVR_BINARY}};
  start.args.insert(start.args.end(), args.begin(), args.end());
  start.binary = "/usr/bin/unshare";
  return start;
}

TEST(ReadOnlyPlaces, WriteProtectedDiskIsError150) {
  TempDir dir;
  mkdir(dir.Path("ro").c_str(), 0755);
  // A trial run whose mount command is just "true" shows whether a namespace can be made here at
  // all; if not, the test is skipped instead of failing for a reason outside the program.
  testing::ProgramStart probe = InMountNamespace("true", {"--version"});
  if (access(probe.binary.c_str(), X_OK) != 0 || RunProgram(probe).exit_status != 0)
    GTEST_SKIP() << "no mount namespace here";
  // An empty read-only tmpfs covers the directory meant for the output, while the conference files
  // are read from outside it. The mount exists only in the run's own namespace and needs no
  // unmounting.
  const BinaryRun run = RunProgram(InMountNamespace(
      "mount -t tmpfs -o ro tmpfs '" + dir.Path("ro") + "'",
      {std::string(KVR_SOURCE_DIR) + "/sample", "1", "40", "A", dir.Path("ro/out.txt")}));
  EXPECT_EQ(run.exit_status, 150);
  EXPECT_EQ(run.out, "Runtime error 150 at 0041:0010.\r\n");
}

TEST(ReadOnlyPlaces, DirectoryWithoutWriteRightIsError5) {
  TempDir dir;
  // Readable and searchable but not writable, so creating the output file is refused by
  // permission, which gives 5 and not the 150 of a read-only disk.
  mkdir(dir.Path("locked").c_str(), 0555);
  // Lets the other user chosen below pass through the temporary directory; otherwise the run could
  // be stopped before it reached the locked one.
  chmod(dir.path.c_str(), 0755);
  // The conference files where the other user reaches them, whoever owns the source tree.
  testing::WriteCnames(dir.path, {548, -1, {{1, "ONE", 1, " one"}}});
  testing::ProgramStart start{{dir.path, "1", "40", "A", dir.Path("locked/out.txt")}};
  // Root writes anywhere: the run is another user's.
  if (geteuid() == 0) start.uid = 65534;
  const BinaryRun run = RunProgram(start);
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(run.out, "Runtime error 005 at 0041:0010.\r\n");
}

}  // namespace
}  // namespace kvr
