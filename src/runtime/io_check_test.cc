/*
 * Checks the report's exact bytes and what IoTest makes of a status, raising real signals only in
 * death-test children that answer by exit status.
 */
#include "runtime/io_check.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "runtime/signals.h"

namespace kvr {
namespace {

std::string Format(int code, CodeLocation where) {
  char out[kRuntimeErrorSize];
  // The report has no terminating NUL, so the returned length, 33 for these cases, bounds the
  // string.
  return std::string(out, FormatRuntimeError(code, where, out));
}

TEST(FormatRuntimeError, ThreeDigitsAndUpperCaseHexLocation) {
  // Code 3 gives the digits 3 / 100 = 0, 3 / 10 % 10 = 0 and 3 % 10 = 3.
  EXPECT_EQ(Format(3, {0x0004, 0x00A1}), "Runtime error 003 at 0004:00A1.\r\n");
  EXPECT_EQ(Format(101, {0xBEEF, 0xF00D}), "Runtime error 101 at BEEF:F00D.\r\n");
  EXPECT_EQ(Format(162, {0, 0}), "Runtime error 162 at 0000:0000.\r\n");
}

TEST(IoTest, ADoneOperationGoesOnAndAFailedOneIsTheFilesError) {
  auto file = std::make_unique<TextFile>();
  file->name = "out.txt";
  file->failed = true;
  file->dos_error = 150;
  file->host_error = EROFS;
  // The status alone decides: kDone goes on although the file still carries error 150.
  EXPECT_TRUE(IoTest(IoStatus::kDone, *file, {0x0041, 0x0020}).GoesOn());
  const RunResult failed = IoTest(IoStatus::kFailed, *file, {0x0041, 0x0020});
  EXPECT_EQ(failed.end, RunEnd::kIoError);
  EXPECT_EQ(failed.dos_error, 150);
  EXPECT_EQ(failed.host_error, EROFS);
  EXPECT_STREQ(failed.file_name, "out.txt");
  EXPECT_EQ(failed.where.segment, 0x0041);
  EXPECT_EQ(failed.where.offset, 0x0020);
}

// An operation a signal cut short stands for the signal pending: 7 when it did.
int InterruptedBy(int sig, RunEnd expected) {
  InstallSignalHandling();
  // The handler runs before raise returns, so the signal is pending when IoTest asks; with no
  // handler installed, the default action would kill the child.
  raise(sig);
  static TextFile file;
  const RunResult cut = IoTest(IoStatus::kInterrupted, file, {1, 2});
  return cut.end == expected ? 7 : 3;
}

TEST(IoTestDeathTest, AnInterruptedOperationIsThePendingSignal) {
  EXPECT_EXIT(_exit(InterruptedBy(SIGINT, RunEnd::kBreak)), ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(_exit(InterruptedBy(SIGHUP, RunEnd::kEndingSignal)), ::testing::ExitedWithCode(7),
              "");
}

}  // namespace
}  // namespace kvr
