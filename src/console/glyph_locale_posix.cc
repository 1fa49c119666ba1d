// The locale's codeset through newlocale and nl_langinfo_l, its bytes through iconv.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>

#include "console/cp437.h"
#include "console/glyph_locale.h"
#include "console/locale_charset.h"

namespace kvr {
namespace {

// The converter's one byte for one glyph in UTF-8, or kNoByte.
int16_t Convert(iconv_t cd, const char* utf8) {
  char in_bytes[8];
  std::strcpy(in_bytes, utf8);
  char* in = in_bytes;
  size_t in_left = std::strlen(in_bytes);
  char out_bytes[8];
  char* out = out_bytes;
  size_t out_left = sizeof out_bytes;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Not only -1: musl's iconv puts '*' for a character the codeset lacks and counts it as an
  // irreversible conversion.
  if (iconv(cd, &in, &in_left, &out, &out_left) != 0 || in_left != 0) return kNoByte;
  // A codeset with shift states ends them here; their bytes count toward the glyph's.
  if (iconv(cd, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) return kNoByte;
  if (out - out_bytes != 1) return kNoByte;
  return static_cast<uint8_t>(out_bytes[0]);
}

// Whether the C library makes a locale for a name no system installs, naming a set other than
// UTF-8, and calls it UTF-8 (musl, for every name but C and POSIX).
bool Utf8ForAnyName() {
  const locale_t probe = newlocale(LC_CTYPE_MASK, "xx_XX.ISO-8859-1", static_cast<locale_t>(0));
  if (probe == static_cast<locale_t>(0)) return false;
  const bool utf8 = GlyphModeOfCodeset(nl_langinfo_l(CODESET, probe)) == GlyphMode::kUtf8;
  freelocale(probe);
  return utf8;
}

}  // namespace

GlyphMode CodesetBytes(const char* codeset, int16_t* bytes) {
  const GlyphMode mode = GlyphModeOfCodeset(codeset);
  if (mode != GlyphMode::kEightBit) return mode;
  const iconv_t cd = iconv_open(codeset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return GlyphMode::kAscii;
  for (int code = 0; code < 256; ++code)
    bytes[code] = Convert(cd, kCp437Utf8[code]);
  iconv_close(cd);
  return mode;
}

void GlyphTableOfLocale(GlyphTable& table) {
  // A locale object of its own: the program's locale (and so everything else it does with
  // characters) stays the C locale.
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  LocaleAnswer answer = {LocaleNameOf(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG")),
                         nullptr, false};
  if (locale != static_cast<locale_t>(0)) {
    answer.codeset = nl_langinfo_l(CODESET, locale);
    if (GlyphModeOfCodeset(answer.codeset) == GlyphMode::kUtf8)
      answer.utf8_for_any_name = Utf8ForAnyName();
  }
  char charset[64];
  int16_t bytes[256];
  const GlyphMode mode = CodesetBytes(LocaleCharset(answer, charset, sizeof charset), bytes);
  if (locale != static_cast<locale_t>(0)) freelocale(locale);
  BuildGlyphTable(mode, bytes, table);
}

}  // namespace kvr
