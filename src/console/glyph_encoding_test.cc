/*
 * Checks that a codeset's name picks the right glyph mode and that each mode's table holds bytes a
 * terminal will show for the 256 CP437 codes. TableOf builds a table through BuildGlyphTable, and
 * the tests read its entries back through Bytes and the line_drawing flag. Some tests sweep all
 * the codes for a rule, while others compare chosen codes with exact bytes. The 8-bit tests take
 * their codeset from an array filled by hand, so they need neither iconv nor an installed locale.
 * Only the UTF-8 test touches state outside its own tables: it switches the thread's locale and
 * puts it back.
 */
#include "console/glyph_encoding.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <string>

#include "console/cp437.h"

namespace kvr {
namespace {

// The default null suits every mode but kEightBit, which reads codeset_byte for each code. The
// table starts uninitialised, since BuildGlyphTable assigns all 256 entries.
GlyphTable TableOf(GlyphMode mode, const int16_t* codeset_byte = nullptr) {
  GlyphTable table;
  BuildGlyphTable(mode, codeset_byte, table);
  return table;
}

// The count is needed because bytes has no terminating NUL: a three-byte UTF-8 glyph fills the
// array.
std::string Bytes(const GlyphBytes& g) {
  return std::string(g.bytes, g.count);
}

// An 8-bit codeset for the tests: ASCII, and the bytes given for a few glyphs.
struct Codeset {
  int16_t byte[256];
  Codeset() {
    for (int code = 0; code < 256; ++code)
      byte[code] = code >= 0x20 && code < 0x7F ? code : kNoByte;
    // The loop left code 0 at kNoByte; as a space it takes the codeset's path and ends as the same
    // blank that Fallback would give.
    byte[0] = ' ';
  }
};

// Names must match whole once normalised: "cp-437" becomes CP437 and is found, while "IBM4370" and
// "UTF-16" match nothing and fall to kEightBit.
TEST(GlyphModeOfCodeset, NamesAsTheCLibraryGivesThem) {
  struct Case {
    const char* codeset;
    GlyphMode mode;
  } const cases[] = {
      {"UTF-8", GlyphMode::kUtf8},
      {"utf8", GlyphMode::kUtf8},
      {"IBM437", GlyphMode::kCp437},
      {"CP437", GlyphMode::kCp437},
      {"cp-437", GlyphMode::kCp437},
      {"437", GlyphMode::kCp437},
      {"ANSI_X3.4-1968", GlyphMode::kAscii},
      {"US-ASCII", GlyphMode::kAscii},
      {"", GlyphMode::kAscii},
      {nullptr, GlyphMode::kAscii},
      {"ISO-8859-1", GlyphMode::kEightBit},
      {"KOI8-R", GlyphMode::kEightBit},
      {"CP1252", GlyphMode::kEightBit},
      {"IBM4370", GlyphMode::kEightBit},
      {"UTF-16", GlyphMode::kEightBit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset != nullptr ? c.codeset : "(null)");
    EXPECT_EQ(GlyphModeOfCodeset(c.codeset), c.mode);
  }
}

TEST(BuildGlyphTable, Utf8IsEveryGlyphsUnicodeCharacterOfOneColumn) {
  const GlyphTable table = TableOf(GlyphMode::kUtf8);
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  ASSERT_NE(utf8, static_cast<locale_t>(0)) << "no C.UTF-8 locale";
  // mbrtowc and wcwidth follow the thread's current locale, so the UTF-8 one must be in force
  // before the loop.
  const locale_t before = uselocale(utf8);
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const GlyphBytes& g = table.glyph[code];
    EXPECT_FALSE(g.line_drawing);
    EXPECT_EQ(Bytes(g), kCp437Utf8[code]);
    wchar_t wide = 0;
    mbstate_t state = {};
    // Equality means the bytes are exactly one whole character: an invalid or incomplete sequence
    // returns a huge value, and a NUL returns 0.
    EXPECT_EQ(mbrtowc(&wide, g.bytes, g.count, &state), g.count);
    EXPECT_EQ(wcwidth(wide), 1);
  }
  // The old locale goes back first, because a locale still in use must not be freed. The loop uses
  // EXPECT, not ASSERT, so a failed glyph cannot skip this.
  uselocale(before);
  freelocale(utf8);
}

// Every glyph of an 8-bit mode is one byte: one the codeset shows as a glyph, or one of the
// line-drawing set's characters (0x5F-0x7E) with the set switched in.
void ExpectOneByteEach(const GlyphTable& table) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const GlyphBytes& g = table.glyph[code];
    // A failure here leaves only this helper; the caller goes on to its next table.
    ASSERT_EQ(g.count, 1);
    const uint8_t b = static_cast<uint8_t>(g.bytes[0]);
    if (g.line_drawing) {
      EXPECT_GE(b, 0x5F);
      EXPECT_LE(b, 0x7E);
    } else {
      EXPECT_TRUE(IsGlyphByte(b));
    }
  }
}

TEST(BuildGlyphTable, EightBitModesGiveOneByteForEveryGlyph) {
  Codeset latin;
  latin.byte[0x82] = 0xE9;  // é
  // 0x83 lies among the C1 controls, so the table refuses it and gives the nearest ASCII, 'f'.
  latin.byte[0x9F] = 0x83;  // ƒ, where CP1252 has it
  latin.byte[0xC4] = 0x9B;  // a box glyph at the byte a terminal reads as CSI
  latin.byte[0xB3] = 0x85;  // NEL
  struct Case {
    const char* name;
    GlyphTable table;
  } const cases[] = {
      {"CP437", TableOf(GlyphMode::kCp437)},
      {"8-bit", TableOf(GlyphMode::kEightBit, latin.byte)},
      {"ASCII", TableOf(GlyphMode::kAscii)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOneByteEach(c.table);
  }
}

// Covers the three ways through Cp437Own: 0xC4 is sent as itself, 0x1C has a substitute (0xC0),
// and 0x9B, a C1 byte without one, becomes 'c'.
TEST(BuildGlyphTable, Cp437SendsEachGlyphsOwnByteButForControls) {
  const GlyphTable table = TableOf(GlyphMode::kCp437);
  struct Case {
    int code;
    uint8_t byte;
  } const cases[] = {
      {0x00, ' '}, {0x01, 'o'},  {0x07, 0xF9}, {0x0A, 0xDB}, {0x1B, '<'},  {0x1C, 0xC0},
      {0x7F, '^'}, {0x9B, 'c'},  {0x20, ' '},  {0x41, 'A'},  {0x80, 'C'},  {0x9A, 'U'},
      {0x9C, 'L'}, {0xB0, 0xB0}, {0xC4, 0xC4}, {0xCD, 0xCD}, {0xDB, 0xDB}, {0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Bytes(table.glyph[c.code]), std::string(1, static_cast<char>(c.byte)));
    EXPECT_FALSE(table.glyph[c.code].line_drawing);
  }
}

TEST(BuildGlyphTable, WhatACodesetLacksIsLineDrawingOrNearestAscii) {
  Codeset latin;
  latin.byte[0x82] = 0xE9;  // é
  latin.byte[0xC4] = 0x9B;  // refused: CSI
  latin.byte[0xB3] = 0x1B;  // refused: ESC
  latin.byte[0xBA] = 0x84;  // refused: IND, as KOI8-R has a double bar there
  latin.byte[0x9C] = 0x80;  // refused: a C1 control
  // 0xA0 is the first byte above the C1 range, so it is accepted and the line-drawing 'q' is not
  // used.
  latin.byte[0xCD] = 0xA0;  // a codeset with a double line of its own keeps it
  struct Case {
    GlyphMode mode;
    int code;
    const char* bytes;
    bool line_drawing;
  } const cases[] = {
      {GlyphMode::kAscii, 0xC4, "q", true},        {GlyphMode::kAscii, 0xCD, "q", true},
      {GlyphMode::kAscii, 0xB3, "x", true},        {GlyphMode::kAscii, 0xBA, "x", true},
      {GlyphMode::kAscii, 0xDA, "l", true},        {GlyphMode::kAscii, 0xC9, "l", true},
      {GlyphMode::kAscii, 0xBF, "k", true},        {GlyphMode::kAscii, 0xC0, "m", true},
      {GlyphMode::kAscii, 0xD9, "j", true},        {GlyphMode::kAscii, 0xCE, "n", true},
      {GlyphMode::kAscii, 0xB9, "u", true},        {GlyphMode::kAscii, 0xCC, "t", true},
      {GlyphMode::kAscii, 0xCA, "v", true},        {GlyphMode::kAscii, 0xD1, "w", true},
      {GlyphMode::kAscii, 0xB0, "a", true},        {GlyphMode::kAscii, 0xB2, "a", true},
      {GlyphMode::kAscii, 0xDB, "#", false},       {GlyphMode::kAscii, 0x82, "e", false},
      {GlyphMode::kAscii, 0xAE, "<", false},       {GlyphMode::kAscii, 0xAB, "?", false},
      {GlyphMode::kAscii, 0x03, "?", false},       {GlyphMode::kAscii, 0x00, " ", false},
      {GlyphMode::kAscii, 0x7E, "~", false},       {GlyphMode::kAscii, 0xE1, "B", false},
      {GlyphMode::kEightBit, 0x82, "\xE9", false}, {GlyphMode::kEightBit, 0xC4, "q", true},
      {GlyphMode::kEightBit, 0xB3, "x", true},     {GlyphMode::kEightBit, 0xCD, "\xA0", false},
      {GlyphMode::kEightBit, 0x81, "u", false},    {GlyphMode::kEightBit, 0xBA, "x", true},
      {GlyphMode::kEightBit, 0x9C, "L", false},
  };
  const GlyphTable ascii = TableOf(GlyphMode::kAscii);
  const GlyphTable eight_bit = TableOf(GlyphMode::kEightBit, latin.byte);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const GlyphBytes& g = (c.mode == GlyphMode::kAscii ? ascii : eight_bit).glyph[c.code];
    // The byte alone does not settle the glyph: 'x' is a vertical line only with line_drawing set,
    // so both are compared.
    EXPECT_EQ(Bytes(g), c.bytes);
    EXPECT_EQ(g.line_drawing, c.line_drawing);
  }
}

// The range holds for line-drawing entries too, as that set is also addressed by printable ASCII
// bytes.
TEST(BuildGlyphTable, AsciiSendsNothingButPrintableAscii) {
  const GlyphTable table = TableOf(GlyphMode::kAscii);
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const uint8_t b = static_cast<uint8_t>(table.glyph[code].bytes[0]);
    EXPECT_GE(b, 0x20);
    EXPECT_LT(b, 0x7F);
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(b, code);
    }
  }
}

// The replacement is looked up from the CP437 code, not from the line-drawing byte. So 0xC4 and
// 0xCD, both 'q' before, part again into '-' and '=', while 'A' and 'e' were ASCII already and
// stay.
TEST(DropLineDrawing, GivesTheBoxesAndShadesAsAscii) {
  GlyphTable table = TableOf(GlyphMode::kAscii);
  DropLineDrawing(table);
  struct Case {
    int code;
    const char* bytes;
  } const cases[] = {{0xC4, "-"}, {0xCD, "="}, {0xB3, "|"}, {0xDA, "+"},
                     {0xB0, ":"}, {0xB2, "#"}, {0x41, "A"}, {0x82, "e"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Bytes(table.glyph[c.code]), c.bytes);
  }
  for (const GlyphBytes& g : table.glyph)
    EXPECT_FALSE(g.line_drawing);
}

// The bytes sit on both sides of each edge: 0x1F and 0x20, 0x7E and 0x7F, 0x9F and 0xA0.
TEST(IsGlyphByte, ControlsOfEitherHalfAreNot) {
  struct Case {
    uint8_t byte;
    bool glyph;
  } const cases[] = {
      {0x00, false}, {0x1B, false}, {0x1F, false}, {0x20, true},  {0x7E, true}, {0x7F, false},
      {0x80, false}, {0x9A, false}, {0x9B, false}, {0x9F, false}, {0xA0, true}, {0xFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(IsGlyphByte(c.byte), c.glyph);
  }
}

}  // namespace
}  // namespace kvr
