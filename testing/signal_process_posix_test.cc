// Tests of the one way tests send signals.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/signal_process.h"

namespace kvr::testing {
namespace {

// Checks refusals as expected non-fatal failures, and deliveries by forking a child that waits in
// pause and reading from waitpid which signal ended it.
TEST(SignalProcess, RefusesEveryPidThatReachesMoreThanOneProcess) {
  for (const pid_t pid : {pid_t{1}, pid_t{0}, pid_t{-1}, pid_t{-2}}) {
    SCOPED_TRACE(pid);
    // Starts true, so the false expected below must come from the call.
    bool sent = true;
    // Signal 0 only asks: were the refusal missing, nothing would be harmed.
    EXPECT_NONFATAL_FAILURE(sent = SignalProcess(pid, 0), "refused to send signal");
    EXPECT_FALSE(sent);
  }
}

TEST(SignalProcess, ReachesAChildOfTheTest) {
  const pid_t child = fork();
  if (child == 0) {
    // An ignored SIGTERM is inherited across fork and would leave the child in pause, with waitpid
    // blocking.
    signal(SIGTERM, SIG_DFL);
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 1);
  EXPECT_TRUE(SignalProcess(child, SIGTERM));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(SignalGroup, ReachesOnlyAGroupTheHarnessNoted) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    signal(SIGTERM, SIG_DFL);
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 1);
  // Parent and child both set the group, so it exists before the signal below whichever runs
  // first.
  setpgid(child, child);
  bool sent = true;
  EXPECT_NONFATAL_FAILURE(sent = SignalGroup(child, SIGTERM), "not a group this harness made");
  EXPECT_FALSE(sent);
  NoteOwnGroup(child);
  EXPECT_TRUE(SignalGroup(child, SIGTERM));
  ForgetOwnGroup(child);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  // Forgotten above, so the list refuses it before kill sees the reaped pid.
  EXPECT_NONFATAL_FAILURE(SignalGroup(child, 0), "not a group this harness made");
}

}  // namespace
}  // namespace kvr::testing
