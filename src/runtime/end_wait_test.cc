#include "runtime/end_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "runtime/monotonic_clock.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

TEST(EndWaitMilliseconds, AtMostTheSliceUntilTheGiveUpTimeWhichProgressMovesOn) {
  EndWait wait = StartEndWait();
  EXPECT_EQ(EndWaitMilliseconds(wait, 50), 50);
  wait.give_up_at = MonotonicNanoseconds() - 1;
  EXPECT_EQ(EndWaitMilliseconds(wait, 50), 0);
  EndWaitProgress(wait);
  EXPECT_EQ(EndWaitMilliseconds(wait, 50), 50);
  // The last part of the time is waited in full, rounded up, never as 0.
  wait.give_up_at = MonotonicNanoseconds() + 10000000;
  EXPECT_GE(EndWaitMilliseconds(wait, 50), 1);
  EXPECT_LE(EndWaitMilliseconds(wait, 50), 10);
}

// 7 when a signal of sig's kind that comes after the wait began ends it, and one before does not.
int EndedBy(int sig) {
  InstallSignalHandling();
  raise(sig);
  EndWait wait = StartEndWait();
  if (EndWaitMilliseconds(wait, 50) != 50) return 2;
  raise(sig);
  return EndWaitMilliseconds(wait, 50) == 0 ? 7 : 3;
}

TEST(EndWaitMillisecondsDeathTest, ABreakOrAnEndingSignalThatArrivesEndsTheWait) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(_exit(EndedBy(sig)), ::testing::ExitedWithCode(7), "");
  }
}

}  // namespace
}  // namespace kvr
