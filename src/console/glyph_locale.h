// The glyph table for the locale the program was started in.
#pragma once

#include <cstdint>

#include "console/glyph_encoding.h"

namespace kvr {

// Fills table for the character set of the locale the environment names for character types
// (LC_ALL, then LC_CTYPE, then LANG, as the C library reads them); a locale that is not installed
// counts as the C locale. The program's own locale is left as it is.
void GlyphTableOfLocale(GlyphTable& table);

// The mode for the codeset named, and for an 8-bit one its byte for every CP437 glyph through
// iconv into bytes (256 entries, kNoByte where it has none). A codeset iconv cannot convert to
// is taken as ASCII.
GlyphMode CodesetBytes(const char* codeset, int16_t* bytes);

}  // namespace kvr
