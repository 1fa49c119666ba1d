#include "runtime/io_check.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/program_end.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

std::string Format(int code, CodeLocation where) {
  char out[40];
  return std::string(out, FormatRuntimeError(code, where, out));
}

TEST(FormatRuntimeError, ThreeDigitsAndUpperCaseHexLocation) {
  EXPECT_EQ(Format(3, {0x0004, 0x00A1}), "Runtime error 003 at 0004:00A1.\r\n");
  EXPECT_EQ(Format(101, {0xBEEF, 0xF00D}), "Runtime error 101 at BEEF:F00D.\r\n");
  EXPECT_EQ(Format(162, {0, 0}), "Runtime error 162 at 0000:0000.\r\n");
}

TEST(IoCheck, PassesWhenNothingFailed) {
  SetIoResult(0, 0, nullptr);
  IoCheck({1, 2});
  EXPECT_EQ(IoResult(), 0);
}

TEST(IoCheckDeathTest, FailureEndsWithReportAndErrorNumber) {
  EXPECT_EXIT(
      {
        SetIoResult(150, EROFS, "out.txt");
        IoCheck({0x0004, 0x0030});
      },
      ::testing::ExitedWithCode(150), "kvr_dmp: out.txt: Read-only file system");
}

void SayCleanedUp() {
  (void)!write(STDOUT_FILENO, "cleaned up|", 11);
}

// The report goes to standard output after the clean-ups, and nothing else goes there.
void FailWithStandardOutputIn(const char* name) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, STDOUT_FILENO);
  RegisterExitProc(SayCleanedUp);
  SetIoResult(101, ENOSPC, "/dev/full");
  IoCheck({0x0042, 0x0020});
}

TEST(IoCheckDeathTest, ReportFollowsTheCleanUpsOnStandardOutput) {
  kvr::testing::TempDir dir;
  const std::string out = dir.Path("stdout");
  EXPECT_EXIT(FailWithStandardOutputIn(out.c_str()), ::testing::ExitedWithCode(101),
              "kvr_dmp: /dev/full: No space left on device\n");
  EXPECT_EQ(kvr::testing::ReadFile(out), "cleaned up|Runtime error 101 at 0042:0020.\r\n");
}

}  // namespace
}  // namespace kvr
