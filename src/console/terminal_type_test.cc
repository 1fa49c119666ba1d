/*
 * Checks that the match is exact: null, empty and dumb draw nothing, while DUMB and dumb-emacs
 * count as screens, so neither case folding nor prefix matching passes.
 */
#include "console/terminal_type.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(TerminalTypeDrawsNothing, NoneEmptyAndDumb) {
  struct Case {
    const char* type;
    bool nothing;
  } const cases[] = {
      {nullptr, true},       {"", true},       {"dumb", true},    {"xterm", false}, {"DUMB", false},
      {"dumb-emacs", false}, {"linux", false}, {"screen", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type != nullptr ? c.type : "(unset)");
    EXPECT_EQ(TerminalTypeDrawsNothing(c.type), c.nothing);
  }
}

}  // namespace
}  // namespace kvr
