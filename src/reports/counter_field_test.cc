/*
 * Checks the field's padding, sign and digits, including both ends of the 16-bit range.
 */
#include "reports/counter_field.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

TEST(FormatCounterField, RightAlignsInSixCharacters) {
  struct Case {
    int n;
    const char* field;
  } const cases[] = {
      {0, "     0"},     {1, "     1"},      {12, "    12"},    {-3, "    -3"},
      {32767, " 32767"}, {-32768, "-32768"}, {-9999, " -9999"}, {10000, " 10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Exactly the field's width: no NUL is written, so the comparison passes the length.
    char field[6];
    FormatCounterField(static_cast<ConferenceNo>(c.n), field);
    EXPECT_EQ(std::string(field, 6), c.field);
  }
}

}  // namespace
}  // namespace kvr
