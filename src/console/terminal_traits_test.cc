/*
 * Checks how capability strings expand and which traits an entry ends up with. Expansion is tested
 * with a table of strings, parameters and expected bytes. The traits are tested by filling an
 * Entry, turning it into TerminalTraits and looking at the flags and the stored strings, with
 * cases that each change the strings and see whether drawing or line drawing is still allowed. The
 * last test expands strings taken from ready-made traits, which joins both halves. No terminal is
 * opened, so the results do not depend on where the tests run.
 */
#include "console/terminal_traits.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

// The expansion has no terminator, so the string is built from the returned count.
std::string Expand(const char* text, int p1 = 0, int p2 = 0) {
  char out[kMaxExpandedBytes];
  return std::string(out, ExpandCapability(text, p1, p2, out));
}

TEST(ExpandCapability, FollowsTerminfosParameterLanguage) {
  struct Case {
    const char* text;
    int p1, p2;
    const char* want;
  } const cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},
      {"\x1b[%i%p1%d;%p2%dH", 254, 79, "\x1b[255;80H"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", 4, 9, "\x1b[5;10H"},
      {"\x1b[%p1%dX", 12, 0, "\x1b[12X"},
      {"%p1%c\x1b[%p2%{1}%-%db", 'a', 9, "a\x1b[8b"},
      {"\x1b[K$<3>", 0, 0, "\x1b[K"},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 3, 0, "\x1b[33m"},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 11, 0, "\x1b[93m"},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 200, 0,
       "\x1b[38;5;200m"},
      {"\x1b=%p1%' '%+%c%p2%' '%+%c", 2, 3, "\x1b=\"#"},
      {"%p1%02d:%p2%3d|%p1%x|%p2%o", 7, 12, "07: 12|7|14"},
      {"%p1%Pa%p2%Pb%gb%ga%-%d", 3, 10, "7"},
      {"%p1%p2%*%{3}%/%d %p2%p1%m%d", 4, 6, "8 2"},
      {"%?%p1%p2%=%tsame%;%?%p1%!%tzero%enot%;", 5, 5, "samenot"},
      {"100%%", 0, 0, "100%"},
      {"", 1, 2, ""},
  };
  // Some of the cases by their numbers: 11 is not below 8 but is below 16, so the colour string
  // gives 9 and 11 - 8 = 3, "93". The variables hold a = 3 and b = 10, and b - a is 7. 4 * 6 / 3
  // is 8, and 6 % 4 is 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Expand(c.text, c.p1, c.p2), c.want);
  }
}

// An entry's strings by capability, those not given absent.
struct Entry {
  const char* strings[kCapabilityCount] = {};
  const char* acsc = nullptr;
  bool bce = false;
  // The traits hold copies of the strings, so they stay valid after the Entry is gone.
  TerminalTraits Traits() const { return TraitsOfEntry(bce, strings, acsc); }
};

TEST(TraitsOfEntry, DrawsOnlyWithCursorAddressingAndAnEraseToTheRowsEnd) {
  Entry vt = {};
  vt.strings[kCup] = "\x1b[%i%p1%d;%p2%dH$<5>";
  vt.strings[kEl] = "\x1b[K$<3>";
  vt.strings[kEd] = "\x1b[J$<50>";
  const TerminalTraits traits = vt.Traits();
  EXPECT_TRUE(traits.draws);
  EXPECT_STREQ(traits.text[kCup], "\x1b[%i%p1%d;%p2%dH") << "padding left out";
  EXPECT_STREQ(traits.text[kEd], "\x1b[J");
  EXPECT_FALSE(traits.Has(kCsr));
  // The long cup is 22 characters and fits its room, but expands to 16 bytes, more than the 10 a
  // move may have. The long el is 12 times 3 bytes, 36, over the 32 a capability may have.
  struct Case {
    const char* what;
    Capability dropped;
    const char* replaced;
  } const cases[] = {
      {"no cup", kCup, nullptr},
      {"no el", kEl, nullptr},
      {"a cup too long for a cell's move", kCup, "\x1b[%i%p1%d;%p2%d;0;0;0H"},
      {"a string longer than any drawing needs", kEl,
       "\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy of the entry that draws, so the one replaced string is
    // what stops it.
    Entry e = vt;
    e.strings[c.dropped] = c.replaced;
    EXPECT_FALSE(e.Traits().draws);
  }
}

TEST(TraitsOfEntry, UsesTheLineDrawingSetOnlyWhereItsCharactersAreThemselves) {
  constexpr char kVt100Acsc[] = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  // A PC console's entry maps them to CP437 bytes instead.
  constexpr char kPcAcsc[] =
      "+\020,\021-\030.\031a\261j\331k\277l\332m\300n\305q\304t\303u\264v\301w\302x\263";
  // A switch may have 3 bytes once its padding is out: "\x1b(0$<2>" is within that, "\x1b[11;0m"
  // with its 7 is not.
  struct Case {
    const char* what;
    const char* smacs;
    const char* rmacs;
    const char* acsc;
    bool line_drawing;
  } const cases[] = {
      {"G0 designations", "\x1b(0", "\x1b(B", kVt100Acsc, true},
      {"shifts to G1", "\x0e", "\x0f", kVt100Acsc, true},
      {"padded", "\x1b(0$<2>", "\x1b(B$<4>", kVt100Acsc, true},
      {"characters of another set", "\x1b[11m", "\x1b[10m", kPcAcsc, false},
      {"no acsc", "\x1b(0", "\x1b(B", nullptr, false},
      {"no smacs", nullptr, "\x1b(B", kVt100Acsc, false},
      {"a switch too long", "\x1b[11;0m", "\x1b(B", kVt100Acsc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entry e;
    e.strings[kCup] = "\x1b[%i%p1%d;%p2%dH";
    e.strings[kEl] = "\x1b[K";
    e.strings[kSmacs] = c.smacs;
    e.strings[kRmacs] = c.rmacs;
    e.acsc = c.acsc;
    EXPECT_EQ(e.Traits().line_drawing, c.line_drawing);
  }
}

TEST(Ecma48Traits, HasTheSequencesOfAVt100AndAnXtermAndOnlyTheErasesAndRepeatsAsked) {
  const TerminalTraits plain = Ecma48Traits(false, false, false);
  EXPECT_TRUE(plain.draws);
  EXPECT_TRUE(plain.line_drawing);
  EXPECT_FALSE(plain.bce);
  EXPECT_FALSE(plain.Has(kEch));
  EXPECT_FALSE(plain.Has(kRep));
  const TerminalTraits all = Ecma48Traits(true, true, true);
  EXPECT_TRUE(all.bce);
  // The stored text is still a template, expanded here to show that it is the right one and not
  // merely present.
  EXPECT_EQ(Expand(all.text[kEch], 5), "\x1b[5X");
  EXPECT_EQ(Expand(all.text[kRep], 'x', 4), "x\x1b[3b");
}

}  // namespace
}  // namespace kvr
