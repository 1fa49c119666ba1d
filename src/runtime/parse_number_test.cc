/*
 * Checks ParseNumber with one table of texts it must read and one of texts it must turn into 0.
 */
#include "runtime/parse_number.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(ParseNumber, ReadsTheFormsTheCommandLineGives) {
  // Hexadecimal may fill all 32 bits, so $FFFFFFFF is -1; leading zeros do not count towards the
  // range.
  struct Case {
    const char* text;
    int32_t value;
  } const cases[] = {
      {"0", 0},
      {"1", 1},
      {"-5", -5},
      {"+7", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFF", 65535},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$000000000001", 1},
      {"0000000000012", 12},
      {"65537", 65537},
      {"40000", 40000},
      {"2147483647", INT32_MAX},
      {"-2147483647", -INT32_MAX},
      {"   42", 42},
      {" -3", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

TEST(ParseNumber, AnythingElseReadsZero) {
  // "-2147483648" reads 0 although an int32_t could hold it, since the limit applies to the digits
  // before the sign.
  const char* const cases[] = {
      "",    "+",  "-",          "$",          "-$",          "12x", "x12", "1 2", "1 ",  "--1",
      "+-1", "$G", "$1FFFFFFFF", "2147483648", "-2147483648", "\t1", "- 1", "1.0", "$ 1", "0x10"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseNumber(text), 0);
  }
}

}  // namespace
}  // namespace kvr
