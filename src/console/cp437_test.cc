/*
 * Checks the CP437 to UTF-8 table twice: chosen codes against literal glyphs, then codes 1 to 255
 * for length and uniqueness.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kvr {
namespace {

TEST(Cp437Utf8, KnownGlyphs) {
  struct Case {
    int code;
    const char* glyph;
  } const cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"},      {0x0D, "♪"}, {0x1B, "←"}, {0x20, " "},
      {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"},      {0x80, "Ç"}, {0xAE, "«"}, {0xAF, "»"},
      {0xB3, "│"}, {0xBF, "┐"}, {0xC0, "└"},      {0xC4, "─"}, {0xD9, "┘"}, {0xDA, "┌"},
      {0xDB, "█"}, {0xE1, "ß"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(std::string(kCp437Utf8[c.code]), c.glyph);
  }
}

// NUL is left out because it shares its blank with 0x20. A set of 255 strings means no two codes
// collide; 0xFF stays apart from 0x20 as a no-break space.
TEST(Cp437Utf8, EveryCodeButNulHasAGlyphOfItsOwn) {
  std::set<std::string> glyphs;
  for (int code = 1; code < 256; ++code) {
    const std::string glyph = kCp437Utf8[code];
    EXPECT_GE(glyph.size(), 1u);
    EXPECT_LE(glyph.size(), 3u);
    glyphs.insert(glyph);
  }
  EXPECT_EQ(glyphs.size(), 255u);
}

}  // namespace
}  // namespace kvr
