// Tests of the signal state every test starts with.
#include <gtest/gtest.h>
#include <signal.h>

#include "testing/signal_state.h"

namespace kvr::testing {
namespace {

bool IsDefault(int sig) {
  struct sigaction now = {};
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL;
}

bool IsBlocked(int sig) {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, sig) == 1;
}

void OnSignal(int) {}

// Whatever the test binary inherited (run under nohup, as a background job): the suite's frame has
// set this before the test began.
TEST(SignalState, EachTestStartsWithTheDefaultsAndNothingBlocked) {
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGPIPE}) {
    EXPECT_TRUE(IsDefault(sig)) << sig;
    EXPECT_FALSE(IsBlocked(sig)) << sig;
  }
}

TEST(UseDefaultSignalState, UndoesIgnoredHandledAndBlockedSignals) {
  signal(SIGHUP, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGTERM, OnSignal);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGUSR1);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  UseDefaultSignalState();
  for (const int sig : {SIGHUP, SIGQUIT, SIGTERM, SIGINT, SIGUSR1}) {
    EXPECT_TRUE(IsDefault(sig)) << sig;
    EXPECT_FALSE(IsBlocked(sig)) << sig;
  }
}

}  // namespace
}  // namespace kvr::testing
