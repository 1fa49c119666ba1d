/*
 * Runs a table of capability strings through TraitsOfEntry and compares the three flags one by
 * one. The strings are written out again here, so changing a sequence in the code alone fails the
 * test.
 */
#include "console/terminal_traits.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(TraitsOfEntry, TakesOnlyTheSequencesTheDrawingSends) {
  // An empty string is declared yet matches neither form, so it ends as false just as null does.
  struct Case {
    bool bce;
    const char* ech;
    const char* rep;
    TerminalTraits want;
  } const cases[] = {
      {true, "\x1b[%p1%dX", "%p1%c\x1b[%p2%{1}%-%db", {true, true, true}},
      {true, "\x1b[%p1%dX", nullptr, {true, true, false}},
      {false, nullptr, nullptr, {false, false, false}},
      {false, "\x1b[%p1%dX", nullptr, {false, true, false}},
      // Other forms of the same capabilities are not what the drawing sends.
      {true, "\x1b[%p1%d X", "%p1%c\x1b[%p2%db", {true, false, false}},
      {true, "", "", {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.bce << " " << (c.ech ? c.ech : "none") << " " << (c.rep ? c.rep : "none"));
    const TerminalTraits got = TraitsOfEntry(c.bce, c.ech, c.rep);
    EXPECT_EQ(got.bce, c.want.bce);
    EXPECT_EQ(got.ech, c.want.ech);
    EXPECT_EQ(got.rep, c.want.rep);
  }
}

}  // namespace
}  // namespace kvr
