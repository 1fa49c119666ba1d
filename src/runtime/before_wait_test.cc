/*
 * Checks the hook slot by counting calls through a test hook.
 */
#include "runtime/before_wait.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

int g_runs = 0;
void Count() {
  ++g_runs;
}

TEST(BeforeWait, RunsTheHookSetLastAndNothingWithoutOne) {
  g_runs = 0;
  SetBeforeWait(nullptr);
  BeforeWait();
  EXPECT_EQ(g_runs, 0);
  SetBeforeWait(Count);
  BeforeWait();
  BeforeWait();
  EXPECT_EQ(g_runs, 2);
  // The slot outlives the test, so it is emptied again.
  SetBeforeWait(nullptr);
}

}  // namespace
}  // namespace kvr
