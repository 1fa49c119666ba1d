/*
 * Runs both builders over tables of inputs and compares the whole line with the expected one. The
 * builders add no NUL, so each result is cut from the buffer by the length returned, which checks
 * that length along with the text.
 */
#include "driver/run_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

// Bytes that form no whole character are shown alone in octal: in "\xc3t" the t cannot continue
// 0xC3, so just \303 appears. "\xc2\x85" encodes a control, and its first byte alone is shown, as
// \302.
TEST(FormatUnknownCommand, NamesTheFirstCharacterAsTypedAndTheCommandsThereAre) {
  struct Case {
    std::string command;
    std::string line;
  } const cases[] = {
      {"Q", "kvr_dmp: unknown command 'Q' (0 to 5, A or D)\n"},
      {"quit", "kvr_dmp: unknown command 'q' (0 to 5, A or D)\n"},
      {"7", "kvr_dmp: unknown command '7' (0 to 5, A or D)\n"},
      {"$", "kvr_dmp: unknown command '$' (0 to 5, A or D)\n"},
      {"'", "kvr_dmp: unknown command \"'\" (0 to 5, A or D)\n"},
      {" x", "kvr_dmp: unknown command ' ' (0 to 5, A or D)\n"},
      {"\033]2;x\a", "kvr_dmp: unknown command ''$'\\033' (0 to 5, A or D)\n"},
      {"\n", "kvr_dmp: unknown command ''$'\\n' (0 to 5, A or D)\n"},
      // a whole UTF-8 character, and a byte that begins none
      {"\xc3\xa9", "kvr_dmp: unknown command '\xc3\xa9' (0 to 5, A or D)\n"},
      {"\xc3\xa9t\xc3\xa9", "kvr_dmp: unknown command '\xc3\xa9' (0 to 5, A or D)\n"},
      {"\xe2\x82\xacuro", "kvr_dmp: unknown command '\xe2\x82\xac' (0 to 5, A or D)\n"},
      {"\xf0\x9f\x98\x80", "kvr_dmp: unknown command '\xf0\x9f\x98\x80' (0 to 5, A or D)\n"},
      {"\xc3", "kvr_dmp: unknown command ''$'\\303' (0 to 5, A or D)\n"},
      {"\xc3t", "kvr_dmp: unknown command ''$'\\303' (0 to 5, A or D)\n"},
      {"\xe9t\xe9", "kvr_dmp: unknown command ''$'\\351' (0 to 5, A or D)\n"},
      {"\xc2\x85", "kvr_dmp: unknown command ''$'\\302' (0 to 5, A or D)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    char out[kRunMessageSize];
    // The buffer's address is fixed whichever argument is evaluated first, and its bytes are read
    // after the call has filled them.
    EXPECT_EQ(std::string(out, FormatUnknownCommand(c.command, out)), c.line);
  }
}

// The value compared is the low 16 bits, signed: 40000 - 65536 = -25536, and 65537 gives 1.
// INT32_MIN has 16 zero low bits, so it counts as 0 and INT32_MIN + 32767 as 32767. That last
// case, with both notes, is the longest line here: 103 bytes of the 160.
TEST(FormatStartAboveStop, GivesBothNumbersAndWhatWasTakenModulo65536) {
  struct Case {
    int32_t start;
    int32_t stop;
    std::string line;
  } const cases[] = {
      {41, 40, "kvr_dmp: start 41 is above stop 40\n"},
      {5, -3, "kvr_dmp: start 5 is above stop -3\n"},
      {1, 40000, "kvr_dmp: start 1 is above stop -25536 (40000 taken modulo 65536)\n"},
      {65537, 0, "kvr_dmp: start 1 (65537 taken modulo 65536) is above stop 0\n"},
      {32767, -32768, "kvr_dmp: start 32767 is above stop -32768\n"},
      {INT32_MIN + 32767, INT32_MIN,
       "kvr_dmp: start 32767 (-2147450881 taken modulo 65536) is above stop 0 (-2147483648 taken "
       "modulo 65536)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    char out[kRunMessageSize];
    const size_t length = FormatStartAboveStop(c.start, c.stop, out);
    EXPECT_LE(length, kRunMessageSize);
    EXPECT_EQ(std::string(out, length), c.line);
  }
}

}  // namespace
}  // namespace kvr
