#include "runtime/program_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

void SayBye() {
  (void)!write(2, "clean-up ran", 12);
}

TEST(EndProgramDeathTest, RunsCleanUpsThenExitsWithStatus) {
  EXPECT_EXIT(
      {
        RegisterExitProc(SayBye);
        EndProgram(101);
      },
      testing::ExitedWithCode(101), "clean-up ran");
  EXPECT_EXIT(EndProgram(kExitBreak), testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace kvr
