#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/terminfo.h"
#include "testing/slow_terminal.h"

namespace kvr {
namespace {

// The entries the drawing was tried on (README), from this machine's terminal database.
constexpr const char* kTriedTypes[] = {
    "linux",          "vt100",  "vt102",           "vt220",         "ansi",         "xterm",
    "xterm-256color", "screen", "screen-256color", "tmux-256color", "rxvt-unicode", "putty"};

TEST(ReadTerminalTraits, TakesWhatTheDatabaseDeclares) {
  struct Case {
    const char* type;
    bool draws, bce, line_drawing, csr, indn, dl, ech, rep;
  } const cases[] = {
      {"xterm", true, true, true, true, true, true, true, true},
      {"linux", true, true, true, true, false, true, true, false},
      {"vt100", true, false, true, true, false, false, false, false},
      {"vt102", true, false, true, true, false, false, false, false},
      {"ansi", true, false, false, false, true, true, true, true},
      {"screen", true, false, true, true, true, true, false, false},
      {"glasstty", false, false, false, false, false, false, false, false},
      {"dumb", false, false, false, false, false, false, false, false},
      {"no-such-terminal-type", false, false, false, false, false, false, false, false},
      {"", false, false, false, false, false, false, false, false},
      {nullptr, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type != nullptr ? c.type : "(none)");
    const TerminalTraits got = ReadTerminalTraits(c.type);
    EXPECT_EQ(got.draws, c.draws);
    EXPECT_EQ(got.bce, c.bce);
    EXPECT_EQ(got.line_drawing, c.line_drawing);
    EXPECT_EQ(got.Has(kCsr), c.csr);
    EXPECT_EQ(got.Has(kIndn), c.indn);
    EXPECT_EQ(got.Has(kDl), c.dl);
    EXPECT_EQ(got.Has(kEch), c.ech);
    EXPECT_EQ(got.Has(kRep), c.rep);
  }
}

// The drawing expands the entry's strings itself (no call into the terminal library while it
// draws): each of them, at the rows and columns a screen has, as the library's tparm does.
TEST(ReadTerminalTraits, ExpandsEveryStringAsTheTerminalLibraryDoes) {
  for (const char* type : kTriedTypes) {
    SCOPED_TRACE(type);
    const TerminalTraits traits = ReadTerminalTraits(type);
    ASSERT_TRUE(traits.draws) << "not in this machine's terminal database";
    int error = 0;
    ASSERT_EQ(setupterm(type, -1, &error), 0);
    for (int c = 0; c < kCapabilityCount; ++c) {
      if (!traits.Has(static_cast<Capability>(c))) continue;
      SCOPED_TRACE(kCapabilityNames[c]);
      // rep's first parameter is a glyph: always printable.
      const std::vector<int> firsts = c == kRep
                                          ? std::vector<int>{' ', '=', 'a', '~'}
                                          : std::vector<int>{0, 1, 7, 9, 10, 32, 99, 100, 254};
      for (int p1 : firsts) {
        for (int p2 : {0, 1, 8, 79, 254}) {
          char* const library = tparm(traits.text[c], p1, p2, 0, 0, 0, 0, 0, 0, 0);
          ASSERT_NE(library, nullptr);
          char ours[kMaxExpandedBytes];
          const size_t n = ExpandCapability(traits.text[c], p1, p2, ours);
          ASSERT_EQ(std::string(ours, n), std::string(library)) << p1 << "," << p2;
        }
      }
    }
    del_curterm(cur_term);
  }
}

// The base set (README) against every tried entry: where an entry has its own strings for the
// eight colours and for attributes off, they are the base set's SGR, or name the same colours.
TEST(ReadTerminalTraits, EveryTriedEntryTakesTheBaseSet) {
  auto expand = [](const char* name, int p1) -> std::string {
    char* const text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return "";
    char out[kMaxExpandedBytes];
    char bare[kMaxCapabilityBytes * 4];
    if (!WithoutPadding(text, bare, sizeof bare)) return "too long";
    return std::string(out, ExpandCapability(bare, p1, 0, out));
  };
  for (const char* type : kTriedTypes) {
    SCOPED_TRACE(type);
    int error = 0;
    ASSERT_EQ(setupterm(type, -1, &error), 0);
    const std::string reset = expand("sgr0", 0);
    // Attributes off, maybe with the character set reset beside it.
    EXPECT_TRUE(reset.find("\x1b[m") != std::string::npos ||
                reset.find("\x1b[0m") != std::string::npos ||
                reset.find("\x1b[0;10m") != std::string::npos)
        << reset;
    const int colours = tigetnum("colors");
    for (int i = 0; i < 8 && colours > 0; ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(colours, 8);
      // rxvt-unicode sets its colours by number in its palette, whose first eight are SGR 30-37's.
      const std::string n = std::to_string(i);
      const std::string fg = expand("setaf", i), bg = expand("setab", i);
      EXPECT_TRUE(fg == "\x1b[3" + n + "m" || fg == "\x1b[38;5;" + n + "m") << fg;
      EXPECT_TRUE(bg == "\x1b[4" + n + "m" || bg == "\x1b[48;5;" + n + "m") << bg;
    }
    // The types without colours (the VTs) ignore SGR parameters they lack, as ECMA-48 has it.
    if (colours <= 0) {
      EXPECT_EQ(expand("setaf", 1), "");
    }
    del_curterm(cur_term);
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
  if (ReadTerminalTraits("no-such-terminal-type").draws) return 5;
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
