// The starter's own promises: descriptors as asked, a run that outlives its limit killed with
// everything it started, and reported.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/temp_dir.h"

namespace kvr::testing {
namespace {

// A shell run through the starter in place of the program.
ProgramStart Shell(const std::string& script) {
  ProgramStart start{{"-c", script}};
  start.binary = "/bin/sh";
  return start;
}

TEST(RunProgram, GivesTheRunTheDescriptorsAndASessionOfItsOwnWithoutATerminal) {
  ProgramStart start = Shell(
      "echo out; echo err >&2; ls /proc/self/fd | sort -n | tr '\\n' ' '; "
      "set -- $(cat /proc/$$/stat); echo \"session $1 $6 group $1 $5\"; "
      "test -t 0 || echo no-terminal");
  start.occupied_through = 1000;
  const BinaryRun run = RunProgram(start);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "err\n");
  EXPECT_EQ(run.out.substr(0, 4), "out\n");
  // 0 to 2, the occupied ones, and the one ls reads the directory with.
  EXPECT_NE(run.out.find("\n0 1 2 3 4 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" 999 1000 1001 "), std::string::npos) << run.out;
  // The shell leads its session and its process group: the numbers come in equal pairs.
  const size_t at = run.out.find("session ");
  ASSERT_NE(at, std::string::npos) << run.out;
  int pid = 0, sid = 0, pid_again = 0, group = 0;
  ASSERT_EQ(std::sscanf(run.out.c_str() + at, "session %d %d group %d %d", &pid, &sid, &pid_again,
                        &group),
            4);
  EXPECT_EQ(sid, pid);
  EXPECT_EQ(group, pid);
  EXPECT_NE(run.out.find("no-terminal"), std::string::npos) << run.out;
}

TEST(RunProgram, ClosedAndFullDescriptorsAreAsAsked) {
  ProgramStart start = Shell("echo x >&2 || exit 7; exec 1>&-");
  start.err = StandardDescriptor::kFull;
  EXPECT_EQ(RunProgram(start).exit_status, 7);
  start = Shell("test -e /proc/self/fd/1 && exit 3; exit 0");
  start.out = StandardDescriptor::kClosed;
  EXPECT_EQ(RunProgram(start).exit_status, 0);
}

TEST(RunProgram, ARunThatOutlivesItsLimitIsKilledWithWhatItStartedAndReported) {
  TempDir dir;
  const std::string pid_file = dir.Path("pid");
  // The shell's own child ignores the ending signals: only a kill of the group ends it.
  ProgramStart start = Shell("trap '' TERM HUP INT; sleep 600 & echo $! >'" + pid_file + "'; wait");
  start.give_up_seconds = 0.5;
  BinaryRun run;
  EXPECT_NONFATAL_FAILURE(run = RunProgram(start), "gave up on /bin/sh");
  EXPECT_TRUE(run.gave_up);
  EXPECT_EQ(run.signal, SIGKILL);
  const int child = std::stoi(ReadFile(pid_file));
  // Killed: gone, or a zombie of the test binary (the subreaper of what the suite starts).
  bool gone = false;
  const double until = MonotonicSeconds() + 10;
  while (!gone && MonotonicSeconds() < until)
    gone = !SignalProcess(child, 0) ||
           ReadFile("/proc/" + std::to_string(child) + "/stat").find(") Z ") != std::string::npos;
  EXPECT_TRUE(gone);
}

TEST(StartedProgram, WaitsForItsRunToReachACall) {
  TempDir dir;
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  StartedProgram run(Shell("exec 3>'" + fifo + "'"));
  EXPECT_TRUE(run.WaitInCall(kvr::testing::HostCall::kOpen));
  EXPECT_FALSE(run.Ended());
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Finish().signal, SIGTERM);
}

// In a child: waits for ever in the call the test names, through the C library as the program
// does (its poll is ppoll on some architectures, its open openat on all).
[[noreturn]] void WaitForEverIn(HostCall call, const std::string& fifo) {
  switch (call) {
    case HostCall::kOpen:
      open(fifo.c_str(), O_WRONLY);
      break;
    case HostCall::kPoll:
      poll(nullptr, 0, -1);
      break;
    case HostCall::kWrite: {
      int ends[2];
      if (pipe(ends) != 0) break;
      const char bytes[4096] = {};
      for (;;) {
        if (write(ends[1], bytes, sizeof bytes) < 0) break;
      }
      break;
    }
  }
  _exit(1);
}

TEST(InCall, TellsEachCallAProcessWaitsInByWhatItDoes) {
  const HostCall kCalls[] = {HostCall::kOpen, HostCall::kPoll, HostCall::kWrite};
  for (const HostCall call : kCalls) {
    SCOPED_TRACE(static_cast<int>(call));
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const pid_t child = fork();
    if (child == 0) WaitForEverIn(call, fifo);
    ASSERT_GT(child, 1);
    bool seen = false;
    for (const double until = MonotonicSeconds() + 30; !seen && MonotonicSeconds() < until;)
      seen = InCall(child, call);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(InSomeCall(child));
    for (const HostCall other : kCalls) {
      if (other == call) continue;
      EXPECT_FALSE(InCall(child, other)) << static_cast<int>(other);
    }
    SignalProcess(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
  }
}

}  // namespace
}  // namespace kvr::testing
