#include "runtime/end_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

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

// 7 when sig, coming after the wait began, ends it, and before (a request that came before the
// wait began) does not.
int EndedBy(int before, int sig) {
  InstallSignalHandling();
  raise(before);
  EndWait wait = StartEndWait();
  if (EndWaitMilliseconds(wait, 50) != 50) return 2;
  raise(sig);
  return EndWaitMilliseconds(wait, 50) == 0 ? 7 : 3;
}

TEST(EndWaitMillisecondsDeathTest, ABreakOrAFirstEndingSignalThatArrivesEndsTheWait) {
  const int cases[][2] = {{SIGINT, SIGINT}, {SIGTERM, SIGINT}, {SIGINT, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c[0]) + " then " + std::to_string(c[1]));
    EXPECT_EXIT(_exit(EndedBy(c[0], c[1])), ::testing::ExitedWithCode(7), "");
  }
}

// An ending signal that comes together with the first (a command's, then its group's) is the same
// request: the wait for a reader that keeps taking the held lines goes on.
TEST(EndWaitMillisecondsDeathTest, AnEndingSignalThatComesWithTheFirstDoesNotEndIt) {
  EXPECT_EXIT(_exit(EndedBy(SIGTERM, SIGHUP)), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace kvr
