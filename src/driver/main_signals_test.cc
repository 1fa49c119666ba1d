// The real program ended by signals at any moment, made to wait by its output file and by leases
// on its input, asked for an output name that would hide its input, and saying why a listing is
// empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/background_run.h"
#include "testing/cnames_fixture.h"
#include "testing/lease_holder.h"
#include "testing/run_binary.h"
#include "testing/temp_dir.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::BackgroundRun;
using kvr::testing::BinaryRun;
using kvr::testing::FileExists;
using kvr::testing::FixtureCnames;
using kvr::testing::ReadFile;
using kvr::testing::RunHeadless;
using kvr::testing::TempDir;
using kvr::testing::TmuxPane;
using kvr::testing::WriteFile;

// The largest conference number an argument can give: numbers are taken as signed 16-bit, so 32768
// would read as -32768.
constexpr int kLong = 32767;

// Conferences 1 to 32767, none empty, "CONF<n> text" each.
void WriteLongSet(const std::string& dir) {
  FixtureCnames big;
  // The types run through 0 to 5, so command A has some of every listed type. The added text
  // carries its own leading space, which is what separates it from the name in the output.
  for (int n = 1; n <= kLong; ++n)
    big.conferences.push_back({n, "CONF" + std::to_string(n), n % 6, " text"});
  testing::WriteCnames(dir, big);
}

// The file of a whole dump of the long set.
const std::string& FullDump() {
  // Built at the first call and kept, as the tests compare against it many times. Conference 1
  // gives "     1 CONF1 text" and the longest line has 6 + 1 + 9 + 5 + 2 = 23 bytes, well within
  // the buffer.
  static const std::string dump = [] {
    std::string all;
    char line[64];
    for (int n = 1; n <= kLong; ++n) {
      std::snprintf(line, sizeof line, "%6d CONF%d text\r\n", n, n);
      all += line;
    }
    return all;
  }();
  return dump;
}

// How many whole lines of the full dump got is, or -1 when it is not a whole-line prefix of it.
long WholeLinePrefix(const std::string& got) {
  // The comparison covers as many bytes as got has. A got longer than the dump is unequal too,
  // because the compared part is clamped to the dump's end, and an empty one matches and counts as
  // 0 lines.
  if (FullDump().compare(0, got.size(), got) != 0) return -1;
  if (!got.empty() && got.substr(got.size() - 2) != "\r\n") return -1;
  // Line n of the dump is conference n, so this count is also the number of the last conference
  // written. The terminal test below relies on that.
  long lines = 0;
  for (char c : got)
    lines += c == '\n';
  return lines;
}

// Whatever is not one of the first three is called SIGQUIT; the tests here send just these four.
std::string SignalName(int sig) {
  return sig == SIGINT    ? "SIGINT"
         : sig == SIGTERM ? "SIGTERM"
         : sig == SIGHUP  ? "SIGHUP"
                          : "SIGQUIT";
}

// What a run ended by sig shows its parent: status 255 for Ctrl-C, the signal itself otherwise.
void ExpectEndedBy(const BinaryRun& run, int sig) {
  // Ctrl-C is an ordinary exit with a status, so no signal may show. The others must end the
  // process by the very signal sent, which is what a parent such as a shell looks at.
  if (sig == SIGINT) {
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.signal, 0);
  } else {
    EXPECT_EQ(run.signal, sig);
  }
  // An ending by signal is no run-time error, so no "Runtime error" line may appear.
  EXPECT_EQ(run.out, "");
}

// --- Headless ------------------------------------------------------------------------------

class SignalsHeadless : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so each one has its own directory and its own copy of
  // the long set.
  void SetUp() override { WriteLongSet(dir_.path); }
  TempDir dir_;
};

// Opening a FIFO for writing blocks until somebody opens it for reading, and here nobody does. The
// signal itself has to get the program out of that open.
TEST_F(SignalsHeadless, AnySignalEndsTheWaitForAReaderOfTheOutputFifo) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(SignalName(sig));
    BackgroundRun run({dir_.path, "1", "40", "A", fifo});
    // The signal is sent once the process is seen inside the call. Sent earlier, it could arrive
    // before the wait this test is about.
    ASSERT_TRUE(run.WaitInCall(SYS_openat, 30)) << "never waited in the open";
    run.Signal(sig);
    const BinaryRun ended = run.Wait(30);
    ExpectEndedBy(ended, sig);
  }
}

TEST_F(SignalsHeadless, AnySignalEndsTheWaitOfAFullFifoWithWholeLinesInIt) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(SignalName(sig));
    // A reader that never reads.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // For D the first number is how many to dump and the second is not used. The whole dump is
    // 742535 bytes, far more than the 65536 a Linux pipe holds by default, so the program must
    // come to a stop.
    BackgroundRun run({dir_.path, std::to_string(kLong), "0", "D", fifo});
    ASSERT_TRUE(run.WaitInCall(SYS_poll, 30)) << "never waited on the full pipe";
    run.Signal(sig);
    // Nothing is read until the run is over, so the pipe stays full while the program ends. It
    // gives up after 3 seconds in which nothing is taken, well inside this limit.
    const BinaryRun ended = run.Wait(30);
    ExpectEndedBy(ended, sig);
    std::string got;
    char chunk[65536];
    ssize_t n;
    // With the writer gone, the read returns 0 once the pipe is empty and the loop ends.
    while ((n = read(reader, chunk, sizeof chunk)) > 0)
      got.append(chunk, static_cast<size_t>(n));
    close(reader);
    // More than 0 means at least one line and no line cut short, although the pipe filled up at an
    // arbitrary byte. On failure the last 80 bytes are shown.
    EXPECT_GT(WholeLinePrefix(got), 0) << got.substr(got.size() > 80 ? got.size() - 80 : 0);
  }
}

TEST_F(SignalsHeadless, EndingSignalsAtAnyMomentLeaveOnlyWholeLines) {
  // A fixed seed gives the same row of delays at each run of the test; where in the dump a signal
  // lands still depends on the machine's speed.
  std::mt19937 random(12345);
  int cut = 0;
  for (int round = 0; round < 24; ++round) {
    // 24 rounds over four signals give each of them six different moments.
    constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
    const int sig = kSignals[round % 4];
    SCOPED_TRACE(SignalName(sig) + " round " + std::to_string(round));
    const std::string out = dir_.Path("dump" + std::to_string(round) + ".txt");
    BackgroundRun run({dir_.path, std::to_string(kLong), "0", "D", out});
    // From the output file's creation on: before the program has set its handlers, any signal
    // ends it the host's way, which no program can change.
    for (int i = 0; i < 10000 && !FileExists(out); ++i)
      usleep(1000);
    // Up to 0.3 seconds, to spread the signals from the first lines to the end of the dump.
    usleep(std::uniform_int_distribution<useconds_t>(0, 300000)(random));
    run.Signal(sig);
    const BinaryRun ended = run.Wait(30);
    const long lines = WholeLinePrefix(ReadFile(out));
    // Holds for an empty file too, which counts as 0 whole lines: a signal may come before
    // anything is written.
    EXPECT_GE(lines, 0) << "a line cut short";
    if (ended.exit_status == 0) {
      EXPECT_EQ(lines, kLong);  // done before the signal came
      continue;
    }
    ++cut;
    ExpectEndedBy(ended, sig);
  }
  // Without this the test would pass on a machine so fast that no signal ever met a running dump.
  EXPECT_GT(cut, 0) << "every run ended before its signal";
}

// A write lease is broken by any open of the file, and the kernel makes the opener wait, or
// refuses a non-blocking open, until the holder lets go. A program that took that refusal for a
// missing file would leave out conferences.
TEST_F(SignalsHeadless, ALeaseOnAConferenceFileIsWaitedOutAndHidesNothing) {
  // The reference listing is made before any lease is taken.
  const BinaryRun plain = RunHeadless({dir_.path, "1", "300", "A", dir_.Path("plain.txt")});
  ASSERT_EQ(plain.exit_status, 0);
  testing::LeaseHolder names(dir_.Path("cnames.@@@"), F_WRLCK);
  if (!names.Taken()) GTEST_SKIP() << "this host grants no leases";
  // A read lease does not stand in the way of opening the file for reading, so just the write
  // lease above is expected to be given up.
  testing::LeaseHolder adds(dir_.Path("cnames.ADD"), F_RDLCK);
  const BinaryRun leased = RunHeadless({dir_.path, "1", "300", "A", dir_.Path("leased.txt")});
  EXPECT_EQ(leased.exit_status, 0);
  EXPECT_EQ(leased.err, "");
  // Shows that the run really met the lease, so that the equal listings below mean something.
  EXPECT_TRUE(names.GaveUp(10)) << "the run never broke the write lease";
  EXPECT_EQ(ReadFile(dir_.Path("leased.txt")), ReadFile(dir_.Path("plain.txt")));
}

// --- Output names that would hide the conference files --------------------------------------

class ShadowingNames : public ::testing::Test {
 protected:
  // The conference files have their upper-case names here. The program tries cnames.@@@ and
  // cnames.ADD first, so an output file created under such a name would be found instead of the
  // real one by every later run.
  void SetUp() override {
    mkdir(up_.c_str(), 0755);
    testing::WriteCnames(up_, {548, -1, {{1, "ONE", 1, " one"}, {2, "TWO", 2, " two"}}},
                         "CNAMES.@@@", "CNAMES.ADD");
    // A second way into the same directory, so comparing the paths as text is not enough to find
    // that an output name lies beside the conference files.
    symlink(up_.c_str(), dir_.Path("link").c_str());
  }
  BinaryRun Run(const std::string& command, const std::string& outfile) {
    // The run starts in the test's directory, which is why the path and the output names are
    // relative.
    return RunHeadless({"up", "1", "40", command, outfile}, {dir_.path});
  }
  TempDir dir_;
  // Must stay below dir_: members are initialised in the order they are declared, and this one
  // uses dir_.
  std::string up_ = dir_.Path("up");
};

// The cases reach the directory directly, through the link and through "..", and vary the case of
// the name. "Cnames.Add" is refused although it is none of the spellings the help lists. The
// report's segment is 0041 for the listings and 0042 for the dump.
TEST_F(ShadowingNames, AreRefusedWithErrorFiveAndNothingIsCreated) {
  struct Case {
    std::string outfile;
    std::string command;
    std::string report;
  } const cases[] = {
      {"up/cnames.ADD", "A", "Runtime error 005 at 0041:0010.\r\n"},
      {"up/cnames.@@@", "D", "Runtime error 005 at 0042:0010.\r\n"},
      {"up/cnames.add", "3", "Runtime error 005 at 0041:0010.\r\n"},
      {"link/Cnames.Add", "A", "Runtime error 005 at 0041:0010.\r\n"},
      {"up/../link/CNAMES.ADD", "D", "Runtime error 005 at 0042:0010.\r\n"},
      {"up/CNAMES.@@@", "A", "Runtime error 005 at 0041:0010.\r\n"},
  };
  // One case names the input file itself, so its content is kept to show that it was not
  // truncated.
  const std::string names_before = ReadFile(up_ + "/CNAMES.@@@");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outfile);
    const BinaryRun run = Run(c.command, c.outfile);
    EXPECT_EQ(run.exit_status, 5);
    EXPECT_EQ(run.out, c.report);
    // The note gives the output name as it was typed, not a resolved path.
    EXPECT_EQ(run.err.rfind("kvr_dmp: " + c.outfile + ": ", 0), 0u) << run.err;
  }
  struct stat st;
  // lstat does not follow links, so a success would mean that the name itself had been created.
  for (const char* created : {"cnames.ADD", "cnames.@@@", "cnames.add", "Cnames.Add"})
    EXPECT_NE(lstat((up_ + "/" + created).c_str(), &st), 0) << created;
  EXPECT_EQ(ReadFile(up_ + "/CNAMES.@@@"), names_before);
  // And later runs still find the conferences.
  EXPECT_EQ(Run("A", "list.txt").exit_status, 0);
  EXPECT_EQ(ReadFile(dir_.Path("list.txt")), "ONE one\r\nTWO two\r\n");
}

TEST_F(ShadowingNames, OtherNamesThereAndTheSameNamesElsewhereAreWritten) {
  // Another name beside the conference files, a conference file's name in a different directory,
  // and a name that merely begins like one: a refusal needs both the directory and the whole name
  // to match.
  for (const std::string& outfile : {std::string("up/listing.txt"), std::string("cnames.ADD"),
                                     std::string("up/cnames.ADD.bak")}) {
    SCOPED_TRACE(outfile);
    const BinaryRun run = Run("A", outfile);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir_.Path(outfile)), "ONE one\r\nTWO two\r\n");
  }
}

// --- Why a listing is empty ------------------------------------------------------------------

TEST(EmptyListings, SayOnStandardErrorWhichFileCouldNotBeOpenedAndWhy) {
  TempDir dir;
  const std::string d = dir.path;
  testing::WriteCnames(d, {548, -1, {{1, "ONE", 1, " one"}}});
  mkdir((d + "/fifo").c_str(), 0755);
  testing::WriteCnames(d + "/fifo", {548, -1, {{1, "ONE", 1, " one"}}});
  // A FIFO takes the add file's place. With nobody writing to it, a plain blocking open would
  // hang, so the run has to see what it is and name it.
  unlink((d + "/fifo/cnames.ADD").c_str());
  mkfifo((d + "/fifo/cnames.ADD").c_str(), 0644);
  mkdir((d + "/dir").c_str(), 0755);
  mkdir((d + "/dir/cnames.@@@").c_str(), 0755);
  mkdir((d + "/half").c_str(), 0755);
  testing::WriteCnames(d + "/half", {548, -1, {{1, "ONE", 1, " one"}}});
  unlink((d + "/half/cnames.@@@").c_str());
  struct Case {
    std::string path, command;
    std::string err;
  } const cases[] = {
      {d + "/nowhere", "A",
       "kvr_dmp: " + d +
           "/nowhere/cnames.@@@: No such file or directory\n"
           "kvr_dmp: " +
           d + "/nowhere/cnames.ADD: No such file or directory\n"},
      {d + "/half", "D", "kvr_dmp: " + d + "/half/cnames.@@@: No such file or directory\n"},
      {d + "/fifo", "A", "kvr_dmp: " + d + "/fifo/cnames.ADD: not a regular file\n"},
      {d + "/dir", "A",
       "kvr_dmp: " + d +
           "/dir/cnames.@@@: not a regular file\n"
           "kvr_dmp: " +
           d + "/dir/cnames.ADD: No such file or directory\n"},
      {d, "A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const BinaryRun run = RunHeadless({c.path, "1", "40", c.command, d + "/out.txt"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    // Forty conferences are asked for, yet each file is named once, the names file before the add
    // file.
    EXPECT_EQ(run.err, c.err);
    // One unusable file of the pair is enough to leave the listing empty: in the "half" and "fifo"
    // cases the other one is in order.
    EXPECT_EQ(ReadFile(d + "/out.txt"), c.err.empty() ? "ONE one\r\n" : "");
  }
}

TEST(EmptyListings, NoFreeHandleAndNoPermissionAreSaidToo) {
  TempDir dir;
  // Lets the run under another user id at the end of this test enter the directory.
  chmod(dir.path.c_str(), 0755);
  testing::WriteCnames(dir.path, {548, -1, {{1, "ONE", 1, " one"}}});
  const std::string names = dir.Path("cnames.@@@"), adds = dir.Path("cnames.ADD");
  // Descriptors 0 to 2, then the output file: none is left for the conference files.
  testing::RunOptions limited;
  limited.max_open_files = 4;
  const BinaryRun no_handle = RunHeadless({dir.path, "1", "40", "A", dir.Path("out.txt")}, limited);
  EXPECT_EQ(no_handle.exit_status, 0);
  EXPECT_EQ(no_handle.err, "kvr_dmp: " + names + ": Too many open files\nkvr_dmp: " + adds +
                               ": Too many open files\n");
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "");

  chmod(adds.c_str(), 0);
  mkdir(dir.Path("w").c_str(), 0777);
  // The mode given to mkdir is cut by the umask, so it is set again; the other user must be able
  // to create the output file here.
  chmod(dir.Path("w").c_str(), 0777);
  // Run under another user id because root may read the file whatever its mode says, and the open
  // would then succeed.
  BackgroundRun as_nobody({dir.path, "1", "40", "A", dir.Path("w/out.txt")}, {}, 65534);
  const BinaryRun no_permission = as_nobody.Wait(30);
  EXPECT_EQ(no_permission.exit_status, 0);
  EXPECT_EQ(no_permission.err, "kvr_dmp: " + adds + ": Permission denied\n");
}

TEST(EmptyListings, TheNotesComeAlsoWithARunTimeErrorAndAnEndingSignal) {
  TempDir dir;
  // A device in the add file's place is read as before (all NUL), and named.
  mkdir(dir.Path("dev").c_str(), 0755);
  testing::WriteCnames(dir.Path("dev"), {548, -1, {{1, "ONE", 1, " one"}}});
  unlink(dir.Path("dev/cnames.ADD").c_str());
  symlink("/dev/zero", dir.Path("dev/cnames.ADD").c_str());
  const BinaryRun listed = RunHeadless({dir.Path("dev"), "1", "1", "A", dir.Path("out.txt")});
  EXPECT_EQ(listed.exit_status, 0);
  // The add text reads as NUL bytes and adds nothing, so the name stands alone. Unlike the FIFO
  // above, the device is named in a note and the conference is still listed.
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "ONE\r\n");
  // Every write to /dev/full fails for lack of space, so this run has two things to tell: the
  // input note comes first, then the output file's.
  const BinaryRun full = RunHeadless({dir.Path("dev"), "1", "1", "A", "/dev/full"});
  EXPECT_EQ(full.exit_status, 101);
  EXPECT_EQ(full.out, "Runtime error 101 at 0041:0030.\r\n");
  EXPECT_EQ(full.err, "kvr_dmp: " + dir.Path("dev/cnames.ADD") +
                          ": not a regular file\nkvr_dmp: /dev/full: No space left on device\n");
  const std::string nowhere = dir.Path("nowhere");
  // A long run of conferences that are all missing, ended by a signal on the way.
  BackgroundRun run({nowhere, "1", "32767", "A", dir.Path("out.txt")});
  usleep(50000);
  run.Signal(SIGTERM);
  const BinaryRun ended = run.Wait(30);
  // A run already over says the same, with status 0.
  EXPECT_TRUE(ended.signal == SIGTERM || ended.exit_status == 0);
  {
    // The same text is expected however the run ended, and each file is named once however many
    // conferences were tried before the signal.
    EXPECT_EQ(ended.err, "kvr_dmp: " + nowhere +
                             "/cnames.@@@: No such file or directory\n"
                             "kvr_dmp: " +
                             nowhere + "/cnames.ADD: No such file or directory\n");
  }
}

// --- On a real terminal ---------------------------------------------------------------------

class SignalsOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running at all.
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs command (the program and its arguments, in the test's directory) in an 80x25 pane; the
  // shell survives a Ctrl-C, writes the status and the terminal's modes, then waits for "go".
  std::unique_ptr<TmuxPane> Start(const std::string& command) {
    // The tests start several runs in one directory; a left-over "rc" would be taken for the end
    // of the new run, and a left-over "go" would let the shell go on too early.
    unlink(dir_.Path("rc").c_str());
    unlink(dir_.Path("go").c_str());
    // The trap has to be a command that does nothing, not an empty one: a caught signal goes back
    // to its default in the program started, while an ignored one would stay ignored there. The
    // status is written under another name and renamed after stty.txt is complete, so whoever sees
    // "rc" can read both files.
    const std::string shell = "trap : INT; cd '" + dir_.path + "' && " + command +
                              "; echo $? >rc.new; stty -a >stty.txt; mv rc.new rc; "
                              "until [ -f go ]; do sleep 0.05; done; seq 1 40; exec sleep 600";
    return std::make_unique<TmuxPane>(80, 25, shell);
  }
  int ExitStatus() { return std::stoi(ReadFile(dir_.Path("rc"))); }

  // After the program ended: echo on, colours reset (the shell's lines in the default colours).
  void ExpectTerminalGivenBack(const TmuxPane& pane) {
    WriteFile(dir_.Path("go"), "");
    const std::string stty = ReadFile(dir_.Path("stty.txt"));
    // The blanks matter: stty shows "-echo" when echo is off, which contains "echo" but not " echo
    // ".
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    for (int i = 0; i < 200 && pane.CaptureText().find("\n40\n") == std::string::npos; ++i)
      usleep(10000);
    const testing::TerminalEmulator t = pane.Capture();
    // The 40 numbers scroll the 25-row pane, which leaves the cursor on the empty last row and
    // "40" on row 24, index 23 from 0. Its first cell must be in the default colours.
    EXPECT_EQ(t.cells[static_cast<size_t>(23 * t.cols)].ch, '4');
    EXPECT_EQ(t.cells[static_cast<size_t>(23 * t.cols)].attr, 0x07);
  }

  TempDir dir_;
};

TEST_F(SignalsOnTerminal, EndingSignalsAtRandomMomentsOfALongDumpKeepEveryLineShown) {
  WriteLongSet(dir_.path);
  std::mt19937 random(2024);
  int cut = 0, screens_held = 0;
  for (int round = 0; round < 12; ++round) {
    constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
    const int sig = kSignals[round % 3];
    SCOPED_TRACE(SignalName(sig) + " round " + std::to_string(round));
    auto pane = Start("'" KVR_BINARY "' . 32767 0 D out.txt");
    pid_t pid = -1;
    for (int i = 0; i < 500 && (pid = pane->ShellChild()) < 0; ++i)
      usleep(10000);
    // A run that ended before its process was seen leaves nothing to signal; the checks after the
    // loop make sure that not every round goes this way.
    if (pid < 0) continue;  // over before it could be seen
    usleep(std::uniform_int_distribution<useconds_t>(0, 500000)(random));
    kill(pid, sig);
    ASSERT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 30));
    const std::string out = ReadFile(dir_.Path("out.txt"));
    const long lines = WholeLinePrefix(out);
    EXPECT_GE(lines, 0) << "a line cut short";
    const std::string screen = pane->CaptureText();
    if (ExitStatus() == 0) {
      EXPECT_EQ(lines, kLong);
    } else {
      ++cut;
      // The shell reports a death by signal as 128 plus its number, so 143 for SIGTERM, which is
      // 15.
      EXPECT_EQ(ExitStatus(), 128 + sig);
      // The last dump line the screen shows is in the file.
      const size_t last = screen.rfind(" text");
      if (last != std::string::npos) {
        const size_t start = screen.rfind("CONF", last);
        // Takes the digits between "CONF" and " text": in "CONF123 text" last is start + 7, so
        // three characters are read from start + 4.
        const long shown = std::stol(screen.substr(start + 4, last - start - 4));
        // The file may hold more lines than the screen shows, never fewer: what the user has seen
        // must have been kept.
        EXPECT_LE(shown, lines) << screen;
        ++screens_held;
      }
    }
    ExpectTerminalGivenBack(*pane);
  }
  EXPECT_GT(cut, 0) << "every run ended before its signal";
  // The screen check is skipped when no dump line is visible, so at least one round must have made
  // it.
  EXPECT_GT(screens_held, 0) << "no cut run showed a dump line";
}

TEST_F(SignalsOnTerminal, CtrlCEndsTheWaitForAReaderOfTheOutputFifo) {
  testing::WriteCnames(dir_.path, {548, -1, {{1, "ONE", 1, " one"}}});
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
  auto pane = Start("'" KVR_BINARY "' . 1 40 A fifo");
  pid_t pid = -1;
  for (int i = 0; i < 1000 && (pid = pane->ShellChild()) < 0; ++i)
    usleep(10000);
  ASSERT_GT(pid, 0);
  // Waits up to 10 seconds for the process to be inside the open, so that the key is pressed
  // during the wait for a reader.
  for (int i = 0; i < 1000 && testing::CurrentCall(pid) != SYS_openat; ++i)
    usleep(10000);
  // Typed as a key, not sent with kill, so the terminal itself has to turn it into SIGINT while
  // the program has it in use.
  pane->Tmux("send-keys -t t C-c");
  ASSERT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 30)) << "Ctrl-C did not end the wait";
  EXPECT_EQ(ExitStatus(), 255);
  EXPECT_NE(pane->CaptureText().find("^C"), std::string::npos);
  ExpectTerminalGivenBack(*pane);
}

TEST_F(SignalsOnTerminal, TheNoteShowsOnceTheTerminalIsGivenBack) {
  auto pane = Start("'" KVR_BINARY "' nowhere 1 40 A out.txt");
  ASSERT_TRUE(TmuxPane::WaitForFile(dir_.Path("rc"), 30));
  EXPECT_EQ(ExitStatus(), 0);
  const testing::TerminalEmulator t = pane->Capture();
  int found = 0;
  for (int y = 1; y <= 25; ++y) {
    std::string row;
    for (int x = 1; x <= 80; ++x)
      row += static_cast<char>(t.cells[static_cast<size_t>((y - 1) * 80 + x - 1)].ch);
    // The note must start in the row's first column. A row the program had drawn on, or a cursor
    // left mid-row, would not match.
    if (row.rfind("kvr_dmp: nowhere/cnames.", 0) == 0) {
      ++found;
      EXPECT_EQ(t.cells[static_cast<size_t>((y - 1) * 80)].attr, 0x07) << row;
    }
  }
  // One note for cnames.@@@ and one for cnames.ADD, as the directory does not exist.
  EXPECT_EQ(found, 2) << pane->CaptureText();
  ExpectTerminalGivenBack(*pane);
}

}  // namespace
}  // namespace kvr
