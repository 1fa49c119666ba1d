// The bytes that show each CP437 glyph as one column in the terminal's own character set.
#pragma once

#include <cstdint>

namespace kvr {

// How the terminal's character set is reached, decided once at start from the locale's codeset.
enum class GlyphMode : uint8_t {
  kUtf8,      // every glyph as its Unicode character in UTF-8
  kCp437,     // every glyph as its own byte, but those a terminal takes as a control (C0, C1)
  kEightBit,  // any other single-byte codeset: the glyphs it has, as iconv converts them
  kAscii,     // the C or POSIX locale: printable ASCII only
};

// The most bytes one glyph takes (a UTF-8 character of the Basic Multilingual Plane).
inline constexpr int kMaxGlyphBytes = 3;

// One glyph as the terminal is sent it.
struct GlyphBytes {
  char bytes[kMaxGlyphBytes];
  uint8_t count;      // 1 to kMaxGlyphBytes
  bool line_drawing;  // bytes is in the line-drawing set (DEC special graphics), not the codeset
};

struct GlyphTable {
  GlyphBytes glyph[256];  // by CP437 code
};

// The G0 designations that switch the line-drawing set in and back to ASCII on a VT100-class
// terminal (a terminal's own entry may have others: the drawing sends those). Every other byte a
// drawing sends (controls and sequences) means the same in either.
inline constexpr char kLineDrawingOn[] = "\x1b(0";
inline constexpr char kLineDrawingOff[] = "\x1b(B";

// The mode for a codeset as nl_langinfo(CODESET) names it (case, '-' and '_' aside): UTF-8;
// IBM437, CP437 or 437; ASCII as the C locale names it (ANSI_X3.4-1968, US-ASCII, ASCII); any
// other name is an 8-bit codeset. A null or empty name is ASCII.
GlyphMode GlyphModeOfCodeset(const char* codeset);

// codeset_byte[c] when the codeset has no single byte for CP437 glyph c.
inline constexpr int16_t kNoByte = -1;

// Fills table for mode. For kEightBit, codeset_byte[c] (256 entries) is the codeset's byte for the
// Unicode character of CP437 glyph c, or kNoByte; the other modes do not read it (it may be null).
// Glyphs the mode cannot show as their own byte: box and frame glyphs through the line-drawing
// set (double lines as single ones), the three shades as its checkerboard, anything else as the
// nearest one-column ASCII character, else '?'.
void BuildGlyphTable(GlyphMode mode, const int16_t* codeset_byte, GlyphTable& table);

// For a terminal without the line-drawing set: each glyph table gives in that set as its nearest
// one-column ASCII character instead (boxes as + - |, shades as : and #).
void DropLineDrawing(GlyphTable& table);

// Whether a terminal in an 8-bit codeset shows byte b as a glyph rather than acting on it: not a C0
// control, not DEL, and not a C1 control (0x80-0x9F): a terminal taking 8-bit controls reads IND,
// NEL, CSI, DCS, OSC there (the Linux console takes 0x9B as CSI), and DCS, OSC, PM and APC swallow
// what follows.
bool IsGlyphByte(uint8_t b);

}  // namespace kvr
