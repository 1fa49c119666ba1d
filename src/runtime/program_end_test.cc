/*
 * Checks that clean-ups run in reverse order of registration and only once, each logging its
 * number in g_order.
 */
#include "runtime/program_end.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

int g_order[4];
int g_ran = 0;
void First() {
  g_order[g_ran++] = 1;
}
void Second() {
  g_order[g_ran++] = 2;
}

TEST(RunExitProcs, RunsNewestFirstAndOnlyOnce) {
  g_ran = 0;
  RegisterExitProc(First);
  RegisterExitProc(Second);
  RunExitProcs();
  RunExitProcs();
  ASSERT_EQ(g_ran, 2);
  EXPECT_EQ(g_order[0], 2);
  EXPECT_EQ(g_order[1], 1);
}

}  // namespace
}  // namespace kvr
