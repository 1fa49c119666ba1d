#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/program_end.h"

namespace kvr {
namespace {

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
