#include "runtime/io_check.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace kvr
