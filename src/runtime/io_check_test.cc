#include "runtime/io_check.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/program_end.h"
#include "runtime/signals.h"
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

// What a standard descriptor is when the report is due.
enum class Unwritable { kClosed, kFull, kClosedPipe, kWritable };

void Make(int fd, Unwritable kind) {
  int ends[2] = {-1, -1};
  switch (kind) {
    case Unwritable::kClosed:
      close(fd);
      break;
    case Unwritable::kFull:
      dup2(open("/dev/full", O_WRONLY), fd);
      break;
    case Unwritable::kClosedPipe:
      if (pipe(ends) == 0) {
        close(ends[0]);
        dup2(ends[1], fd);
      }
      break;
    case Unwritable::kWritable:
      break;
  }
}

// A failed I/O test with standard output and error as given, signals armed as the program arms
// them at start. A report that waits or tries forever is ended by the alarm instead.
void FailWithReportGoingTo(Unwritable out, Unwritable err) {
  InstallSignalHandling();
  alarm(10);
  Make(STDOUT_FILENO, out);
  Make(STDERR_FILENO, err);
  SetIoResult(101, ENOSPC, "/dev/full");
  IoCheck({0x0041, 0x0030});
}

TEST(IoCheckDeathTest, UnwritableReportStillEndsAtOnceWithTheErrorNumber) {
  const Unwritable kinds[] = {Unwritable::kClosed, Unwritable::kFull, Unwritable::kClosedPipe,
                              Unwritable::kWritable};
  for (Unwritable out : kinds) {
    for (Unwritable err : kinds) {
      SCOPED_TRACE(static_cast<int>(out) * 10 + static_cast<int>(err));
      ASSERT_EXIT(FailWithReportGoingTo(out, err), ::testing::ExitedWithCode(101), "");
    }
  }
}

}  // namespace
}  // namespace kvr
