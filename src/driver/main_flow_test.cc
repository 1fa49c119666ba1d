/*
 * Checks how the command argument becomes a dispatch character, and that character a number.
 */
#include "driver/main_flow.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(CommandCharOf, UpperCasesOnlyLettersOfTheFirstCharacter) {
  // '{' directly follows 'z' in ASCII, so it catches an upper bound one too high.
  struct Case {
    const char* command;
    uint8_t c;
  } const cases[] = {{"d", 'D'}, {"Dump", 'D'}, {"a", 'A'},  {"all", 'A'},   {"3abc", '3'},
                     {"z", 'Z'}, {"$", '$'},    {"-1", '-'}, {"\xe4", 0xE4}, {"{", '{'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(CommandCharOf(c.command), c.c);
  }
}

TEST(CommandNoOf, IsTheDigitsValueElseZero) {
  // The counter is an int because a uint8_t would wrap before 256 and loop forever.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(CommandNoOf(static_cast<uint8_t>(c)), c >= '0' && c <= '9' ? c - '0' : 0);
  }
}

}  // namespace
}  // namespace kvr
