#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "runtime/signals.h"
#include "testing/signal_process.h"

namespace kvr {
using kvr::testing::SignalProcess;
namespace {

void SayRestored() {
  (void)!write(2, "restored", 8);
}

TEST(KeyboardBreakDeathTest, InterruptOnlyMarksTheBreak) {
  EXPECT_EXIT(
      {
        InstallSignalHandling();
        if (BreakPending()) _exit(1);
        raise(SIGINT);
        _exit(BreakPending() ? 7 : 2);
      },
      ::testing::ExitedWithCode(7), "");
}

void NoCore() {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

TEST(EndingSignalDeathTest, OnlyMarksItselfUntilTheRunActs) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          NoCore();
          InstallSignalHandling();
          SetSignalRestorer(SayRestored);
          if (EndRequested()) _exit(1);
          raise(sig);
          _exit(PendingEndingSignal() == sig && EndRequested() && !BreakPending() ? 7 : 2);
        },
        ::testing::ExitedWithCode(7), "^$");
  }
}

// A command and then its process group, SIGTERM then SIGHUP: one request, and the first stands.
TEST(EndingSignalDeathTest, SeveralThatComeTogetherAreOneRequest) {
  EXPECT_EXIT(
      {
        NoCore();
        InstallSignalHandling();
        SetSignalRestorer(SayRestored);
        const int before = EndRequests();
        raise(SIGTERM);
        raise(SIGTERM);
        raise(SIGHUP);
        raise(SIGINT);
        _exit(PendingEndingSignal() == SIGTERM && EndRequests() == before + 2 ? 7 : 2);
      },
      ::testing::ExitedWithCode(7), "^$");
}

// An ending signal that comes long after the first finds the run stuck: it ends it now.
TEST(EndingSignalDeathTest, OneLongAfterTheFirstRestoresAndEndsAtOnce) {
  EXPECT_EXIT(
      {
        NoCore();
        InstallSignalHandling();
        SetSignalRestorer(SayRestored);
        raise(SIGTERM);
        struct timespec stuck = {};
        stuck.tv_sec = kStuckNanoseconds / 1000000000 + 1;
        nanosleep(&stuck, nullptr);
        raise(SIGHUP);
        _exit(3);
      },
      ::testing::KilledBySignal(SIGHUP), "^restored$");
}

// Blocks in a read of an empty pipe until a signal comes; 9 when the read gave EINTR, not a
// restart.
[[noreturn]] void ReadUntilInterrupted(int ready) {
  InstallSignalHandling();
  int fds[2];
  if (pipe(fds) != 0) _exit(3);
  (void)!write(ready, "r", 1);
  char byte;
  const ssize_t n = read(fds[0], &byte, 1);
  _exit(n < 0 && errno == EINTR ? 9 : 4);
}

TEST(InterruptedWait, BreakAndEndingSignalsInterruptABlockingCall) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) ReadUntilInterrupted(ready[1]);
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    // In the read once it sleeps; a signal sent before that would find it short of the read.
    for (int i = 0; i < 1000; ++i) {
      char state[512] = {};
      const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
      FILE* f = fopen(stat_path.c_str(), "r");
      if (f != nullptr) {
        (void)!fread(state, 1, sizeof state - 1, f);
        fclose(f);
      }
      const char* close_paren = strrchr(state, ')');
      if (close_paren != nullptr && close_paren[2] == 'S') break;
      usleep(2000);
    }
    SignalProcess(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    close(ready[0]);
    close(ready[1]);
  }
}

bool Ignored(int sig) {
  struct sigaction now = {};
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// Ignores sig and arms the handling; returns 6 when sig is still ignored then and after a
// continue, which is still marked.
int IgnoreThenArm(int sig) {
  signal(sig, SIG_IGN);
  InstallSignalHandling();
  if (!Ignored(sig)) return 2;
  raise(SIGCONT);
  if (!Ignored(sig)) return 3;
  return TakeResume() ? 6 : 4;
}

TEST(KeyboardBreakDeathTest, SignalsIgnoredAtStartStayIgnored) {
  for (int sig : {SIGHUP, SIGTERM, SIGTSTP}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(_exit(IgnoreThenArm(sig)), ::testing::ExitedWithCode(6), "");
  }
}

// Writes to a pipe whose reader is gone: the write fails with EPIPE.
int WriteToAClosedPipe() {
  int fds[2];
  if (pipe(fds) != 0) return 3;
  close(fds[0]);
  return write(fds[1], "x", 1) < 0 && errno == EPIPE ? 9 : 4;
}

// Writes past a 10-byte file-size limit: the first write is cut short, the next fails with EFBIG.
int WritePastTheFileSizeLimit() {
  char name[] = "/tmp/kvr_fsize_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return 3;
  unlink(name);
  const struct rlimit limit = {10, 10};
  setrlimit(RLIMIT_FSIZE, &limit);
  const char bytes[20] = {};
  if (write(fd, bytes, sizeof bytes) != 10) return 4;
  return write(fd, bytes, sizeof bytes) < 0 && errno == EFBIG ? 9 : 5;
}

TEST(KeyboardBreakDeathTest, WritesThatWouldKillFailInstead) {
  for (int (*write_that_kills)() : {WriteToAClosedPipe, WritePastTheFileSizeLimit}) {
    SCOPED_TRACE(write_that_kills == WriteToAClosedPipe ? "closed pipe" : "file-size limit");
    EXPECT_EXIT(
        {
          InstallSignalHandling();
          _exit(write_that_kills());
        },
        ::testing::ExitedWithCode(9), "");
  }
}

int g_restored_pipe = -1;
void SayRestoredToPipe() {
  (void)!write(g_restored_pipe, "r", 1);
}

TEST(KeyboardBreak, CtrlZGivesTheTerminalBackStopsAndEveryContinueMarksAResume) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // A Ctrl-Z that was ignored at start stays ignored (tested apart); this run may have been
    // started that way. And the kernel drops a stop for an orphaned process group, which the
    // test's own group is once the shell that started it has gone (a detached CI run): a group of
    // its own, whose parent is outside it, is never orphaned.
    signal(SIGTSTP, SIG_DFL);
    setpgid(0, 0);
    g_restored_pipe = fds[1];
    InstallSignalHandling();
    SetSignalRestorer(SayRestoredToPipe);
    if (TakeResume()) _exit(1);
    raise(SIGTSTP);  // stops here until continued
    if (!TakeResume() || TakeResume()) _exit(2);
    raise(SIGTSTP);  // a second Ctrl-Z is handled like the first
    _exit(TakeResume() ? 7 : 3);
  }
  for (int stop = 0; stop < 2; ++stop) {
    SCOPED_TRACE(stop);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    char said = 0;
    EXPECT_EQ(read(fds[0], &said, 1), 1);
    EXPECT_EQ(said, 'r');
    SignalProcess(pid, SIGCONT);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  close(fds[0]);
  close(fds[1]);
}

TEST(KeyboardBreak, CtrlZWhereNobodyDoesJobControlTakesTheTerminalBackAtOnceEveryTime) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // A session of its own: its process group is orphaned, so the kernel drops a Ctrl-Z's stop,
    // as for a program that is a terminal window's own command.
    setsid();
    signal(SIGTSTP, SIG_DFL);
    g_restored_pipe = fds[1];
    InstallSignalHandling();
    SetSignalRestorer(SayRestoredToPipe);
    for (int stop = 0; stop < 2; ++stop) {
      raise(SIGTSTP);
      if (!TakeResume()) _exit(2 + stop);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  if (WIFSTOPPED(status)) SignalProcess(pid, SIGKILL);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(fds[1]);
  char said[4] = {};
  EXPECT_EQ(read(fds[0], said, sizeof said), 2);
  EXPECT_STREQ(said, "rr");
  close(fds[0]);
}

}  // namespace
}  // namespace kvr
