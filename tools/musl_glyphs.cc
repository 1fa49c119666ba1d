// Prints the bytes the locale's glyph table gives three glyphs (é, ─, ß), for the musl check.
#include <cstdio>

#include "console/glyph_locale.h"

int main() {
  static kvr::GlyphTable table;
  kvr::GlyphTableOfLocale(table);
  const int codes[] = {0x82, 0xC4, 0xE1};
  for (const int code : codes) {
    const kvr::GlyphBytes& g = table.glyph[code];
    std::printf("%02X:", code);
    for (int i = 0; i < g.count; ++i)
      std::printf(" %02x", static_cast<unsigned char>(g.bytes[i]));
    std::printf("%s;", g.line_drawing ? " acs" : "");
  }
  std::printf("\n");
  return 0;
}
