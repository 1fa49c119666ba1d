// The real program ended by signals at any moment, made to wait by its output file and by leases
// on its input, asked for an output name that would hide its input, and saying why a listing is
// empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/text_file.h"
#include "testing/cnames_fixture.h"
#include "testing/fifo_reader.h"
#include "testing/lease_holder.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::BinaryRun;
using kvr::testing::FifoReader;
using kvr::testing::FileExists;
using kvr::testing::PaneRun;
using kvr::testing::PaneStart;
using kvr::testing::ProgramStart;
using kvr::testing::ReadFile;
using kvr::testing::RowText;
using kvr::testing::RunProgram;
using kvr::testing::SignalProcess;
using kvr::testing::StartedProgram;
using kvr::testing::TempDir;

constexpr int kLong = 32767;

const std::string& FullDump() {
  return testing::LongSetDump();
}

// Bytes taken from the output FIFO before a run is signalled are at most this many: the pipe and
// the program's buffer together cannot hold the rest, so the run is still going when the signal
// comes, whatever the machine's speed.
const size_t kMostTakenBeforeTheSignal = FullDump().size() - 3 * 65536;

// How many whole lines of the full dump got is, or -1 when it is not a whole-line prefix of it.
long WholeLinePrefix(const std::string& got) {
  if (FullDump().compare(0, got.size(), got) != 0) return -1;
  if (!got.empty() && got.substr(got.size() - 2) != "\r\n") return -1;
  long lines = 0;
  for (char c : got)
    lines += c == '\n';
  return lines;
}

std::string SignalName(int sig) {
  return sig == SIGINT    ? "SIGINT"
         : sig == SIGTERM ? "SIGTERM"
         : sig == SIGHUP  ? "SIGHUP"
                          : "SIGQUIT";
}

// What a run ended by sig shows its parent: status 255 for Ctrl-C, the signal itself otherwise.
void ExpectEndedBy(const BinaryRun& run, int sig) {
  if (sig == SIGINT) {
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.signal, 0);
  } else {
    EXPECT_EQ(run.signal, sig);
  }
  EXPECT_EQ(run.out, "");
}

// --- Headless ------------------------------------------------------------------------------

class SignalsHeadless : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteLongSet(dir_.path); }
  TempDir dir_;
};

TEST_F(SignalsHeadless, AnySignalEndsTheWaitForAReaderOfTheOutputFifo) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(SignalName(sig));
    StartedProgram run({{dir_.path, "1", "40", "A", fifo}});
    ASSERT_TRUE(run.WaitInCall(kvr::testing::HostCall::kPoll)) << "never waited in the open";
    run.Signal(sig);
    const BinaryRun ended = run.Finish();
    ExpectEndedBy(ended, sig);
  }
}

TEST_F(SignalsHeadless, AnySignalEndsTheWaitOfAFullFifoWithWholeLinesInIt) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(SignalName(sig));
    // A reader that takes nothing until the run has ended.
    FifoReader fifo(dir_.Path("fifo"));
    StartedProgram run({{dir_.path, std::to_string(kLong), "0", "D", fifo.path}});
    ASSERT_TRUE(fifo.WaitUntilFull(run.pid)) << "never waited for room";
    run.Signal(sig);
    const BinaryRun ended = run.Finish();
    ExpectEndedBy(ended, sig);
    fifo.TakeAll();
    const std::string& got = fifo.taken;
    EXPECT_GT(WholeLinePrefix(got), 0) << got.substr(got.size() > 80 ? got.size() - 80 : 0);
  }
}

TEST_F(SignalsHeadless, EndingSignalsAtAnyMomentLeaveOnlyWholeLines) {
  std::mt19937 random(12345);
  for (int round = 0; round < 24; ++round) {
    constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
    const int sig = kSignals[round % 4];
    SCOPED_TRACE(SignalName(sig) + " round " + std::to_string(round));
    // The moment is the run's own: once the reader has taken so many bytes, anywhere in a line,
    // the program is somewhere in the conferences after them, or waiting for room.
    FifoReader fifo(dir_.Path("dump" + std::to_string(round)));
    StartedProgram run({{dir_.path, std::to_string(kLong), "0", "D", fifo.path}});
    const size_t moment =
        std::uniform_int_distribution<size_t>(1, kMostTakenBeforeTheSignal)(random);
    ASSERT_EQ(fifo.Take(moment), moment);
    run.Signal(sig);
    fifo.TakeAll();
    const BinaryRun ended = run.Finish();
    ExpectEndedBy(ended, sig);
    const long lines = WholeLinePrefix(fifo.taken);
    EXPECT_GE(lines, 0) << "a line cut short";
    EXPECT_LT(lines, kLong);
  }
}

TEST_F(SignalsHeadless, ALeaseOnAConferenceFileIsWaitedOutAndHidesNothing) {
  const BinaryRun plain = RunProgram({{dir_.path, "1", "300", "A", dir_.Path("plain.txt")}});
  ASSERT_EQ(plain.exit_status, 0);
  testing::LeaseHolder names(dir_.Path("cnames.@@@"), F_WRLCK);
  if (!names.Taken()) GTEST_SKIP() << "this host grants no leases";
  testing::LeaseHolder adds(dir_.Path("cnames.ADD"), F_RDLCK);
  const BinaryRun leased = RunProgram({{dir_.path, "1", "300", "A", dir_.Path("leased.txt")}});
  EXPECT_EQ(leased.exit_status, 0);
  EXPECT_EQ(leased.err, "");
  EXPECT_TRUE(names.GaveUp(10)) << "the run never broke the write lease";
  EXPECT_EQ(ReadFile(dir_.Path("leased.txt")), ReadFile(dir_.Path("plain.txt")));
}

// --- Output names that would hide the conference files --------------------------------------

class ShadowingNames : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(up_.c_str(), 0755);
    testing::WriteCnames(up_, {548, -1, {{1, "ONE", 1, " one"}, {2, "TWO", 2, " two"}}},
                         "CNAMES.@@@", "CNAMES.ADD");
    symlink(up_.c_str(), dir_.Path("link").c_str());
  }
  BinaryRun Run(const std::string& command, const std::string& outfile) {
    return RunProgram({{"up", "1", "40", command, outfile}, dir_.path});
  }
  TempDir dir_;
  std::string up_ = dir_.Path("up");
};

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
  const std::string names_before = ReadFile(up_ + "/CNAMES.@@@");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outfile);
    const BinaryRun run = Run(c.command, c.outfile);
    EXPECT_EQ(run.exit_status, 5);
    EXPECT_EQ(run.out, c.report);
    EXPECT_EQ(run.err.rfind("kvr_dmp: " + c.outfile + ": ", 0), 0u) << run.err;
  }
  struct stat st;
  for (const char* created : {"cnames.ADD", "cnames.@@@", "cnames.add", "Cnames.Add"})
    EXPECT_NE(lstat((up_ + "/" + created).c_str(), &st), 0) << created;
  EXPECT_EQ(ReadFile(up_ + "/CNAMES.@@@"), names_before);
  // And later runs still find the conferences.
  EXPECT_EQ(Run("A", "list.txt").exit_status, 0);
  EXPECT_EQ(ReadFile(dir_.Path("list.txt")), "ONE one\r\nTWO two\r\n");
}

TEST_F(ShadowingNames, OtherNamesThereAndTheSameNamesElsewhereAreWritten) {
  for (const std::string& outfile : {std::string("up/listing.txt"), std::string("cnames.ADD"),
                                     std::string("up/cnames.ADD.bak")}) {
    SCOPED_TRACE(outfile);
    const BinaryRun run = Run("A", outfile);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir_.Path(outfile)), "ONE one\r\nTWO two\r\n");
  }
}

TEST_F(ShadowingNames, ALinkChainToAHiddenNameIsRefusedUpToTheHostsLimitAndBeyond) {
  const std::string kLinkToAName =
      "is a symbolic link to the name of a conference file in the directory this run reads; not "
      "created\n";
  struct Case {
    int links;  // in the chain, the last one the output name
    int status;
    std::string err;  // after the name
  } const cases[] = {
      {39, 5, kLinkToAName},
      // The host's own limit: it would still follow this chain and create the file.
      {40, 5, kLinkToAName},
      {41, 3, "Too many levels of symbolic links\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.links) + " links");
    const std::string chain = dir_.Path("chain" + std::to_string(c.links));
    mkdir(chain.c_str(), 0755);
    // The first link names a file there is none of: created, it would hide CNAMES.ADD.
    ASSERT_EQ(symlink((up_ + "/cnames.ADD").c_str(), (chain + "/1").c_str()), 0);
    for (int n = 2; n <= c.links; ++n)
      ASSERT_EQ(symlink(std::to_string(n - 1).c_str(), (chain + "/" + std::to_string(n)).c_str()),
                0);
    const std::string outfile = chain + "/" + std::to_string(c.links);
    const BinaryRun run = Run("A", outfile);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.err, "kvr_dmp: " + outfile + ": " + c.err);
    EXPECT_FALSE(FileExists(up_ + "/cnames.ADD"));
  }
}

TEST_F(ShadowingNames, AHardLinkElsewhereToAConferenceFileIsRefusedAndTheFileKept) {
  mkdir(dir_.Path("elsewhere").c_str(), 0755);
  for (const char* file : {"CNAMES.@@@", "CNAMES.ADD"}) {
    for (const char* command : {"A", "D"}) {
      SCOPED_TRACE(std::string(file) + " " + command);
      const std::string link = dir_.Path("elsewhere/listing.txt");
      unlink(link.c_str());
      ASSERT_EQ(::link((up_ + "/" + file).c_str(), link.c_str()), 0);
      const std::string before = ReadFile(link);
      ASSERT_FALSE(before.empty());
      const BinaryRun run = Run(command, link);
      EXPECT_EQ(run.exit_status, 5);
      EXPECT_EQ(run.out, std::string("Runtime error 005 at 004") + (command[0] == 'A' ? "1" : "2") +
                             ":0010.\r\n");
      EXPECT_EQ(run.err,
                "kvr_dmp: " + link + ": is a conference file this run reads; left untouched\n");
      EXPECT_EQ(ReadFile(up_ + "/" + file), before);
    }
  }
}

// --- Why a listing is empty ------------------------------------------------------------------

TEST(EmptyListings, SayOnStandardErrorWhichFileCouldNotBeOpenedAndWhy) {
  TempDir dir;
  const std::string d = dir.path;
  testing::WriteCnames(d, {548, -1, {{1, "ONE", 1, " one"}}});
  mkdir((d + "/fifo").c_str(), 0755);
  testing::WriteCnames(d + "/fifo", {548, -1, {{1, "ONE", 1, " one"}}});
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
    const BinaryRun run = RunProgram({{c.path, "1", "40", c.command, d + "/out.txt"}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(d + "/out.txt"), c.err.empty() ? "ONE one\r\n" : "");
  }
}

TEST(EmptyListings, NoFreeHandleAndNoPermissionAreSaidToo) {
  TempDir dir;
  chmod(dir.path.c_str(), 0755);
  testing::WriteCnames(dir.path, {548, -1, {{1, "ONE", 1, " one"}}});
  const std::string names = dir.Path("cnames.@@@"), adds = dir.Path("cnames.ADD");
  // Descriptors 0 to 2, then the output file: none is left for the conference files.
  ProgramStart limited{{dir.path, "1", "40", "A", dir.Path("out.txt")}};
  limited.max_open_files = 4;
  const BinaryRun no_handle = RunProgram(limited);
  EXPECT_EQ(no_handle.exit_status, 0);
  EXPECT_EQ(no_handle.err, "kvr_dmp: " + names + ": Too many open files\nkvr_dmp: " + adds +
                               ": Too many open files\n");
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "");

  chmod(adds.c_str(), 0);
  mkdir(dir.Path("w").c_str(), 0777);
  chmod(dir.Path("w").c_str(), 0777);
  if (geteuid() != 0) GTEST_SKIP() << "not root: no other user to run the program as";
  // Another user, who reaches the binary through a copy of its own.
  ProgramStart as_nobody{{dir.path, "1", "40", "A", dir.Path("w/out.txt")}};
  as_nobody.uid = 65534;
  const BinaryRun no_permission = RunProgram(as_nobody);
  EXPECT_EQ(no_permission.exit_status, 0);
  EXPECT_EQ(no_permission.err, "kvr_dmp: " + adds + ": Permission denied\n");
}

TEST(EmptyListings, AConferenceFileOpenedAboveDescriptor32767IsTooManyOpenFiles) {
  // Every descriptor up to 32767 taken: the conference files' opens get higher ones.
  if (!testing::DescriptorsCanReach(32767)) {
    GTEST_SKIP() << "this host lets no process have descriptors above 32767 (its hard limit is "
                    "lower, and raising it takes CAP_SYS_RESOURCE)";
  }
  TempDir dir;
  chmod(dir.path.c_str(), 0755);
  testing::WriteCnames(dir.path, {548, -1, {{1, "ONE", 1, " one"}}});
  ProgramStart start{{dir.path, "1", "40", "A", dir.Path("out.txt")}};
  start.occupied_through = 32767;
  const BinaryRun run = RunProgram(start);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "kvr_dmp: " + dir.Path("cnames.@@@") + ": Too many open files\nkvr_dmp: " +
                         dir.Path("cnames.ADD") + ": Too many open files\n");
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "");
}

TEST(EmptyListings, ADeviceInAFilesPlaceIsNamedAndNotRead) {
  TempDir dir;
  // A device in the add file's place is not read, as a missing file, and named; the output file
  // then takes nothing, so even /dev/full ends the run well. The same with an ending signal:
  // tests/messages_test.cc.
  mkdir(dir.Path("dev").c_str(), 0755);
  testing::WriteCnames(dir.Path("dev"), {548, -1, {{1, "ONE", 1, " one"}}});
  unlink(dir.Path("dev/cnames.ADD").c_str());
  symlink("/dev/zero", dir.Path("dev/cnames.ADD").c_str());
  const std::string note = "kvr_dmp: " + dir.Path("dev/cnames.ADD") + ": not a regular file\n";
  const BinaryRun listed = RunProgram({{dir.Path("dev"), "1", "1", "A", dir.Path("out.txt")}});
  EXPECT_EQ(listed.exit_status, 0);
  EXPECT_EQ(listed.err, note);
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "");
  const BinaryRun full = RunProgram({{dir.Path("dev"), "1", "1", "A", "/dev/full"}});
  EXPECT_EQ(full.exit_status, 0);
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err, note);
}

// --- On a real terminal ---------------------------------------------------------------------

class SignalsOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs the program with args in an 80x25 pane of dir_; at its end the shell notes the
  // terminal's modes, and once told to go on writes 40 lines.
  std::unique_ptr<PaneRun> Start(const std::vector<std::string>& args) {
    PaneStart start{args, dir_.path};
    start.after = "stty -a >stty.txt";
    start.then = "seq 1 40";
    return std::make_unique<PaneRun>(start);
  }

  // After the program ended: echo on, colours reset (the shell's lines in the default colours).
  void ExpectTerminalGivenBack(const PaneRun& pane) {
    const std::string stty = ReadFile(dir_.Path("stty.txt"));
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    pane.Continue();
    EXPECT_TRUE(pane.WaitForText("\n40\n"));
    const testing::TerminalEmulator t = pane.Capture();
    EXPECT_EQ(t.At(1, 24).ch, '4');
    EXPECT_EQ(t.At(1, 24).attr, 0x07);
  }

  TempDir dir_;
};

// The number of the last dump line in text (a screen's or a file's), 0 when none.
long LastDumpLine(const std::string& text) {
  const size_t last = text.rfind(" text");
  if (last == std::string::npos) return 0;
  const size_t start = text.rfind("CONF", last);
  return start == std::string::npos ? 0 : std::stol(text.substr(start + 4, last - start - 4));
}

// A live reader a little slower than the run (4 KiB every 5 ms) is still reading when an ending
// signal or a break ends the run: the file gets every line the terminal was sent (a break may cut
// the one line it was noticed after), however busy the machine.
TEST_F(SignalsOnTerminal, ALiveSlowReaderGetsEveryLineTheScreenWasSent) {
  testing::WriteLongSet(dir_.path);
  struct Case {
    const char* name;
    bool ctrl_c;
  } const cases[] = {{"SIGTERM", false}, {"Ctrl-C", true}, {"SIGTERM again", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FifoReader fifo(dir_.Path(std::string("out-") + (c.ctrl_c ? "c" : "t")));
    auto pane = Start({".", "32767", "0", "D", fifo.path});
    std::atomic<size_t> taken{0};
    std::thread reader([&] {
      for (size_t n; (n = fifo.Take(4096)) > 0; usleep(5000))
        taken += n;
    });
    // The moment is the run's own: so many bytes taken, well before its end.
    while (taken < 200000 && !pane->Ended())
      usleep(1000);
    if (c.ctrl_c) {
      pane->Keys("C-c");
    } else {
      SignalProcess(pane->ProgramPid(), SIGTERM);
    }
    const bool ended = pane->WaitForEnd();
    reader.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(pane->ExitStatus(), c.ctrl_c ? 255 : 128 + SIGTERM);
    const long lines = WholeLinePrefix(fifo.taken);
    ASSERT_GT(lines, 0) << "a line cut short";
    EXPECT_LT(lines, kLong) << "the run was not ended early";
    const long shown = LastDumpLine(pane->Text());
    EXPECT_EQ(LastDumpLine(fifo.taken), lines);
    if (c.ctrl_c) {
      EXPECT_GE(lines, shown - 1) << pane->Text();
      EXPECT_LE(lines, shown);
    } else {
      EXPECT_EQ(lines, shown) << pane->Text();
    }
  }
}

TEST_F(SignalsOnTerminal, EndingSignalsAtRandomMomentsOfALongDumpKeepEveryLineShown) {
  testing::WriteLongSet(dir_.path);
  std::mt19937 random(2024);
  for (int round = 0; round < 12; ++round) {
    constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
    const int sig = kSignals[round % 3];
    SCOPED_TRACE(SignalName(sig) + " round " + std::to_string(round));
    // The moment is the run's own: so many bytes taken from the output file.
    FifoReader fifo(dir_.Path("out" + std::to_string(round)));
    auto pane = Start({".", "32767", "0", "D", fifo.path});
    const size_t moment =
        std::uniform_int_distribution<size_t>(1, kMostTakenBeforeTheSignal)(random);
    ASSERT_EQ(fifo.Take(moment), moment);
    // Held still for a look at where the signal finds it: in a call (waiting for room, or in a
    // write), or between them.
    const pid_t program = pane->ProgramPid();
    SignalProcess(program, SIGSTOP);
    while (ReadFile("/proc/" + std::to_string(program) + "/stat").find(") T ") == std::string::npos)
      usleep(1000);
    const bool in_a_call = testing::InSomeCall(program);
    SignalProcess(program, sig);
    SignalProcess(program, SIGCONT);
    fifo.TakeAll();
    ASSERT_TRUE(pane->WaitForEnd());
    EXPECT_EQ(pane->ExitStatus(), 128 + sig);
    const long lines = WholeLinePrefix(fifo.taken);
    EXPECT_GE(lines, 0) << "a line cut short";
    EXPECT_LT(lines, kLong);
    // The last dump line the screen shows is in the file; a wait for room that the signal cut
    // leaves out the lines held for it, at most the output file's buffer.
    const std::string screen = pane->Text();
    const size_t last = screen.rfind(" text");
    ASSERT_NE(last, std::string::npos) << screen;
    const size_t start = screen.rfind("CONF", last);
    const long shown = std::stol(screen.substr(start + 4, last - start - 4));
    const size_t held = std::min(FullDump().size(), fifo.taken.size() + kTextBufferSize);
    const long most =
        in_a_call ? std::count(FullDump().begin(), FullDump().begin() + held, '\n') : lines;
    EXPECT_LE(shown, most) << screen;
    ExpectTerminalGivenBack(*pane);
  }
}

TEST_F(SignalsOnTerminal, CtrlCEndsTheWaitForAReaderOfTheOutputFifo) {
  testing::WriteCnames(dir_.path, {548, -1, {{1, "ONE", 1, " one"}}});
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
  auto pane = Start({".", "1", "40", "A", "fifo"});
  ASSERT_TRUE(pane->WaitInCall(kvr::testing::HostCall::kPoll));
  pane->Keys("C-c");
  ASSERT_TRUE(pane->WaitForEnd()) << "Ctrl-C did not end the wait";
  EXPECT_EQ(pane->ExitStatus(), 255);
  EXPECT_NE(pane->Text().find("^C"), std::string::npos);
  ExpectTerminalGivenBack(*pane);
}

TEST_F(SignalsOnTerminal, TheNoteShowsOnceTheTerminalIsGivenBack) {
  auto pane = Start({"nowhere", "1", "40", "A", "out.txt"});
  ASSERT_TRUE(pane->WaitForEnd());
  EXPECT_EQ(pane->ExitStatus(), 0);
  const testing::TerminalEmulator t = pane->Capture();
  int found = 0;
  for (int y = 1; y <= 25; ++y) {
    const std::string row = RowText(t, y);
    if (row.rfind("kvr_dmp: nowhere/cnames.", 0) == 0) {
      ++found;
      EXPECT_EQ(t.At(1, y).attr, 0x07) << row;
    }
  }
  EXPECT_EQ(found, 2) << pane->Text();
  ExpectTerminalGivenBack(*pane);
}

}  // namespace
}  // namespace kvr
