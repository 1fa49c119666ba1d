// The choice of bytes for every CP437 glyph in each of the terminal character sets.
#include "console/glyph_encoding.h"

#include <cstring>

#include "console/cp437.h"

namespace kvr {
namespace {

// The nearest one-column ASCII character of each CP437 glyph outside printable ASCII, '?' where
// none comes near: codes 0x00-0x1F (the PC's pictographs; 0x00 shows as a blank) and 0x80-0xFF.
// Letters lose their accents; Greek letters become their Latin ones.
// ('\?' is a '?' that no other one next to it can make into a trigraph.)
constexpr char kAsciiLow[] = " oo\?\?\?\?*#o#\?\?\?\?*><|!\?\?-|^v><L-^v";
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"           // 80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"           // 90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao\?--\?\?!<>"        // A0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    ":##|++++++|+++++"           // B0 shades, boxes
    "++++-++++++++=++"           // C0 boxes
    "+++++++++++#_||-"           // D0 boxes, blocks
    "aBGpSsutFOOd8fen"           // E0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><||/~o..vn2# ";          // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ NBSP
constexpr char kAsciiDel = '^';  // 0x7F ⌂
static_assert(sizeof kAsciiLow - 1 == 0x20 && sizeof kAsciiHigh - 1 == 0x80);

// The line-drawing set's character for the shades and boxes 0xB0-0xDA: the shades as its
// checkerboard, each box glyph as the single-line one with the same arms.
constexpr uint8_t kFirstLineDrawing = 0xB0;
constexpr char kLineDrawing[] =
    "aaa"               // B0 ░ ▒ ▓
    "xuuukkuxkjjjk"     // B3 │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "mvwtqnttmlvwtqnv"  // C0 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "vwwmmllnnjl";      // D0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌
constexpr uint8_t kLastLineDrawing = kFirstLineDrawing + sizeof kLineDrawing - 2;
static_assert(kLastLineDrawing == 0xDA);

// In CP437 itself, the pictographs that are controls have a few near glyphs of their own.
struct Substitute {
  uint8_t code;
  uint8_t glyph;
};
constexpr Substitute kCp437Substitutes[] = {
    {0x07, 0xF9},  // • as ∙
    {0x08, 0xDB},  // ◘ as █
    {0x0A, 0xDB},  // ◙ as █
    {0x16, 0xFE},  // ▬ as ■
    {0x1C, 0xC0},  // ∟ as └
};

char NearestAscii(int code) {
  if (code < 0x20) return kAsciiLow[code];
  if (code < 0x7F) return static_cast<char>(code);
  if (code == 0x7F) return kAsciiDel;
  return kAsciiHigh[code - 0x80];
}

GlyphBytes OneByte(int b) {
  return {{static_cast<char>(b)}, 1, false};
}

// A glyph the codeset cannot show as a byte of its own.
GlyphBytes Fallback(int code) {
  if (code >= kFirstLineDrawing && code <= kLastLineDrawing)
    return {{kLineDrawing[code - kFirstLineDrawing]}, 1, true};
  return OneByte(NearestAscii(code));
}

GlyphBytes Cp437Own(int code) {
  if (IsGlyphByte(static_cast<uint8_t>(code))) return OneByte(code);
  for (const Substitute& s : kCp437Substitutes) {
    if (s.code == code) return OneByte(s.glyph);
  }
  return OneByte(NearestAscii(code));
}

GlyphBytes Utf8(int code) {
  GlyphBytes g = {{}, 0, false};
  for (const char* p = kCp437Utf8[code]; *p != '\0'; ++p)
    g.bytes[g.count++] = *p;
  return g;
}

// The name with letters upper-cased and '-', '_' left out, into out (room for size bytes).
void Normalise(const char* name, char* out, size_t size) {
  size_t n = 0;
  for (; *name != '\0' && n + 1 < size; ++name) {
    char c = *name;
    if (c == '-' || c == '_') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out[n++] = c;
  }
  out[n] = '\0';
}

}  // namespace

void DropLineDrawing(GlyphTable& table) {
  for (int code = 0; code < 256; ++code) {
    if (table.glyph[code].line_drawing) table.glyph[code] = OneByte(NearestAscii(code));
  }
}

bool IsGlyphByte(uint8_t b) {
  return b >= 0x20 && b != 0x7F && (b < 0x80 || b > 0x9F);
}

GlyphMode GlyphModeOfCodeset(const char* codeset) {
  if (codeset == nullptr || codeset[0] == '\0') return GlyphMode::kAscii;
  char name[32];
  Normalise(codeset, name, sizeof name);
  auto is = [&](const char* form) { return std::strcmp(name, form) == 0; };
  if (is("UTF8")) return GlyphMode::kUtf8;
  if (is("IBM437") || is("CP437") || is("437")) return GlyphMode::kCp437;
  if (is("ANSIX3.41968") || is("USASCII") || is("ASCII")) return GlyphMode::kAscii;
  return GlyphMode::kEightBit;
}

void BuildGlyphTable(GlyphMode mode, const int16_t* codeset_byte, GlyphTable& table) {
  for (int code = 0; code < 256; ++code) {
    GlyphBytes& g = table.glyph[code];
    switch (mode) {
      case GlyphMode::kUtf8:
        g = Utf8(code);
        break;
      case GlyphMode::kCp437:
        g = code == 0 ? OneByte(' ') : Cp437Own(code);
        break;
      case GlyphMode::kEightBit: {
        const int b = codeset_byte[code];
        g = b != kNoByte && IsGlyphByte(static_cast<uint8_t>(b)) ? OneByte(b) : Fallback(code);
        break;
      }
      case GlyphMode::kAscii:
        g = code < 0x80 && IsGlyphByte(static_cast<uint8_t>(code)) ? OneByte(code) : Fallback(code);
        break;
    }
  }
}

}  // namespace kvr
