// The locale's character set: the C library's answer, or the name's where that answer says
// nothing.
#include "console/locale_charset.h"

#include <cstring>
#include <string_view>

#include "console/glyph_encoding.h"

namespace kvr {
namespace {

const char* Copy(std::string_view text, char* out, size_t size) {
  if (size == 0) return out;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return out;
}

// The codeset part of a locale name (language[_territory][.codeset][@modifier]), empty for none.
std::string_view CodesetOfName(std::string_view name) {
  // Built from pointers, not substr: its range check would bring in the C++ run-time library.
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest(name.data() + dot + 1, name.size() - dot - 1);
  const size_t at = rest.find('@');
  return std::string_view(rest.data(), at == std::string_view::npos ? rest.size() : at);
}

}  // namespace

const char* LocaleNameOf(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* name : {lc_all, lc_ctype, lang})
    if (name != nullptr && name[0] != '\0') return name;
  return nullptr;
}

const char* LocaleCharset(const LocaleAnswer& answer, char* out, size_t size) {
  if (answer.codeset == nullptr) return Copy("ASCII", out, size);
  const bool said_utf8 = GlyphModeOfCodeset(answer.codeset) == GlyphMode::kUtf8;
  if (!said_utf8 || !answer.utf8_for_any_name) return Copy(answer.codeset, out, size);
  if (answer.name == nullptr) return Copy("ASCII", out, size);
  const std::string_view name(answer.name);
  if (name == "C" || name == "POSIX") return Copy("ASCII", out, size);
  const std::string_view codeset = CodesetOfName(name);
  return Copy(codeset.empty() ? std::string_view(answer.codeset) : codeset, out, size);
}

}  // namespace kvr
