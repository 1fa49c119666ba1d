// Which character set the character-types locale means, from the name the environment gives it
// and what the C library answers for that name.
#pragma once

#include <cstddef>

namespace kvr {

// The name the environment gives the character-types locale, as the C library reads it: LC_ALL,
// then LC_CTYPE, then LANG, the first one set and not empty; null when none is.
const char* LocaleNameOf(const char* lc_all, const char* lc_ctype, const char* lang);

// What the C library said of the character-types locale.
struct LocaleAnswer {
  const char* name;     // as LocaleNameOf gives it; null for none
  const char* codeset;  // its nl_langinfo(CODESET); null when the locale could not be made
  // The C library made a locale for a name that names another set and called it UTF-8, as musl
  // does for every name but C and POSIX: its answer then tells nothing of the name.
  bool utf8_for_any_name;
};

// The character set to draw in, written into out (size bytes, cut to fit) and returned. The C
// library's answer, "ASCII" when it made no locale; but where it answers UTF-8 for any name, the
// name's own codeset decides (the part after '.', up to '@', as in en_US.ISO-8859-1 or
// de_DE.ISO-8859-15@euro), C and POSIX are ASCII, and no name at all is the C locale's ASCII.
const char* LocaleCharset(const LocaleAnswer& answer, char* out, size_t size);

}  // namespace kvr
