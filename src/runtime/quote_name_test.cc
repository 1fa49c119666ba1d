#include "runtime/quote_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr {
namespace {

std::string Quoted(std::string_view name) {
  // An empty name still gets 2 bytes of room, just enough for the '' it becomes.
  std::vector<char> out(QuotedNameRoom(name.size()));
  return std::string(out.data(), QuoteName(name, out.data()));
}

TEST(QuoteName, WritesNamesAsLsShowsThemInShellEscapeStyle) {
  struct Case {
    std::string name;
    std::string quoted;
  } const cases[] = {
      {"plain", "plain"},
      {"/srv/bbs/cnames.@@@", "/srv/bbs/cnames.@@@"},
      {"x#~]{}%+,-.:_", "x#~]{}%+,-.:_"},
      {"é/ß", "é/ß"},
      {"", "''"},
      {"a b", "'a b'"},
      {"#x", "'#x'"},
      {"~y", "'~y'"},
      {"$HOME", "'$HOME'"},
      {"\"q\"", "'\"q\"'"},
      {"a'b", "\"a'b\""},
      // Each edge of the letters and digits, beside the quote that alone needs quoting.
      {"A'Z0'9az", "\"A'Z0'9az\""},
      {"'", "\"'\""},
      {"it's $x", "'it'\\''s $x'"},
      {"a\033b", "'a'$'\\033''b'"},
      {"\a", "''$'\\a'"},
      {"\n", "''$'\\n'"},
      {"a\nkvr_dmp: forged", "'a'$'\\n''kvr_dmp: forged'"},
      {"\033]2;title\a", "''$'\\033'']2;title'$'\\a'"},
      {"a\tb\r", "'a'$'\\t''b'$'\\r'"},
      {"\b\v\f", "''$'\\b\\v\\f'"},
      {"\033'", "''$'\\033'\\'''"},
      {"a\x7f", "'a'$'\\177'"},
      {"\xff", "''$'\\377'"},
      {"a\xc3(", "'a'$'\\303''('"},
      {"\xc2\x9b", "''$'\\302\\233'"},           // U+009B, the one-byte CSI of a C1 terminal
      {"\xed\xa0\x80", "''$'\\355\\240\\200'"},  // a surrogate
      {"\xc0\xaf", "''$'\\300\\257'"},           // an overlong slash
      {"\xe2\x82", "''$'\\342\\202'"},           // cut short
      {"\xf4\x80\x80\x80", "\xf4\x80\x80\x80"},  // U+100000
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF, the last there is
      {"\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},  // past U+10FFFF
      {"\x01\x80\xbf", "''$'\\001\\200\\277'"},           // a control, then continuation bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(Quoted(c.name), c.quoted);
  }
}

TEST(QuoteName, StaysWithinItsRoomAtWorst) {
  // Every name of up to three bytes drawn from the bytes that cost most, and longer runs of them.
  const char costly[] = {'a', '\'', ' ', '\x01', '\xc3', '\xa9', '\xff'};
  std::vector<std::string> names = {std::string(50, '\x01'), std::string(50, '\''),
                                    std::string(50, '\xff')};
  // \xc3 followed by \xa9 is one valid character, while either alone must be escaped, so the loops
  // mix whole characters with stray bytes.
  for (char a : costly) {
    names.push_back(std::string(1, a));
    for (char b : costly) {
      names.push_back(std::string{a, b});
      for (char c : costly)
        names.push_back(std::string{a, b, c});
    }
  }
  for (const std::string& name : names) {
    // The 64 spare bytes catch an overrun inside the buffer; '#' is in none of these names or
    // their quoting, so a changed byte shows.
    std::vector<char> out(QuotedNameRoom(name.size()) + 64, '#');
    const size_t length = QuoteName(name, out.data());
    SCOPED_TRACE(std::string(out.data(), length));
    // A lone \x01 meets the bound exactly: two outer quotes, three bytes to open the escape and
    // four for \001 make 9, which is 7 * 1 + 2.
    EXPECT_LE(length, QuotedNameRoom(name.size()));
    for (size_t i = length; i < out.size(); ++i)
      ASSERT_EQ(out[i], '#');
  }
}

TEST(FirstCharacterLength, AWholeUtf8CharacterElseOneByte) {
  struct Case {
    const char* text;
    size_t length;
  } const cases[] = {
      {"", 0},
      {"Q", 1},
      {"quit", 1},
      {"\x1b[", 1},
      {"\xc3\xa9t\xc3\xa9", 2},
      {"\xe2\x82\xac", 3},
      {"\xf0\x9f\x98\x80", 4},
      {"\xc3", 1},          // cut short
      {"\xe2\x82", 1},      // cut short
      {"\xe9t", 1},         // Latin-1, not UTF-8
      {"\xc0\xa9", 1},      // overlong
      {"\xed\xa0\x80", 1},  // a surrogate
      {"\xc2\x85", 1},      // a C1 control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FirstCharacterLength(c.text), c.length);
  }
}

}  // namespace
}  // namespace kvr
