#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/terminfo.h"
#include "testing/slow_terminal.h"

namespace kvr {
namespace {

TEST(ReadTerminalTraits, TakesWhatTheDatabaseDeclares) {
  struct Case {
    const char* type;
    TerminalTraits want;
  } const cases[] = {
      {"xterm", {true, true, true}},     {"linux", {true, true, false}},
      {"screen", {false, false, false}}, {"tmux", {false, false, false}},
      {"dumb", {false, false, false}},   {"no-such-terminal-type", {false, false, false}},
      {"", {false, false, false}},       {nullptr, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type != nullptr ? c.type : "(none)");
    const TerminalTraits got = ReadTerminalTraits(c.type);
    EXPECT_EQ(got.bce, c.want.bce);
    EXPECT_EQ(got.ech, c.want.ech);
    EXPECT_EQ(got.rep, c.want.rep);
  }
}

// In the child, a session on the terminal with standard output and error on it too: every
// reading, of an entry and of a type without one, leaves the terminal untouched.
int ReadTraitsWithOutputOnTheTerminal() {
  const int tty = open("/dev/tty", O_RDWR);
  if (tty < 0) return 3;
  dup2(tty, 1);
  dup2(tty, 2);
  if (!ReadTerminalTraits("xterm").bce) return 4;
  if (ReadTerminalTraits("no-such-terminal-type").bce) return 5;
  if (ReadTerminalTraits("screen").bce) return 6;
  return 0;
}

TEST(ReadTerminalTraits, WritesNothingToTheTerminalNorOutputsAMessage) {
  const kvr::testing::TerminalRun run =
      RunFunctionOnSlowTerminal(ReadTraitsWithOutputOnTheTerminal, kvr::testing::SlowTerminal{});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.bytes, "");
}

}  // namespace
}  // namespace kvr
