#include "console/locale_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

TEST(LocaleNameOf, LcAllThenLcCtypeThenLangTheFirstNotEmpty) {
  EXPECT_STREQ(LocaleNameOf("C", "de_DE", "fr_FR"), "C");
  EXPECT_STREQ(LocaleNameOf(nullptr, "de_DE", "fr_FR"), "de_DE");
  EXPECT_STREQ(LocaleNameOf("", "", "fr_FR"), "fr_FR");
  EXPECT_EQ(LocaleNameOf("", nullptr, ""), nullptr);
}

// Each C library's answer for a name, and the set drawn in. The glibc and musl rows are what
// their newlocale and nl_langinfo_l(CODESET) gave for these names here (glibc 2.36, musl 1.2.3);
// the FreeBSD and macOS rows are as their sources and manuals give them.
TEST(LocaleCharset, TheLibrarysAnswerUnlessItSaysUtf8ForAnyName) {
  struct Case {
    const char* library;
    const char* name;
    const char* codeset;
    bool utf8_for_any_name;
    const char* charset;
  } const cases[] = {
      {"glibc", nullptr, "ANSI_X3.4-1968", false, "ANSI_X3.4-1968"},
      {"glibc", "C", "ANSI_X3.4-1968", false, "ANSI_X3.4-1968"},
      {"glibc", "C.UTF-8", "UTF-8", false, "UTF-8"},
      {"glibc", "en_US.ISO-8859-1", "ISO-8859-1", false, "ISO-8859-1"},
      {"glibc", "en_US.IBM437", "IBM437", false, "IBM437"},
      {"glibc", "en_US.ISO-8859-1", nullptr, false, "ASCII"},  // not installed
      {"glibc", "en_US.UTF-8", nullptr, false, "ASCII"},
      // A locale built from a charmap other than its name says: the library knows better.
      {"glibc", "xx_XX.ISO-8859-1", "UTF-8", false, "UTF-8"},
      {"musl", nullptr, "UTF-8", true, "ASCII"},
      {"musl", "C", "ASCII", true, "ASCII"},
      {"musl", "POSIX", "ASCII", true, "ASCII"},
      {"musl", "C.UTF-8", "UTF-8", true, "UTF-8"},
      {"musl", "en_US.UTF-8", "UTF-8", true, "UTF-8"},
      {"musl", "en_US", "UTF-8", true, "UTF-8"},
      {"musl", "en_US.ISO-8859-1", "UTF-8", true, "ISO-8859-1"},
      {"musl", "en_US.CP437", "UTF-8", true, "CP437"},
      {"musl", "ru_RU.KOI8-R", "UTF-8", true, "KOI8-R"},
      {"musl", "de_DE.ISO-8859-15@euro", "UTF-8", true, "ISO-8859-15"},
      {"musl", "de_DE.utf8@euro", "UTF-8", true, "utf8"},
      {"FreeBSD", nullptr, "US-ASCII", false, "US-ASCII"},
      {"FreeBSD", "en_US.ISO8859-1", "ISO8859-1", false, "ISO8859-1"},
      {"FreeBSD", "ru_RU.KOI8-R", "KOI8-R", false, "KOI8-R"},
      {"FreeBSD", "en_US.UTF-8", "UTF-8", false, "UTF-8"},
      {"macOS", "C", "US-ASCII", false, "US-ASCII"},
      {"macOS", "en_US.ISO8859-1", "ISO8859-1", false, "ISO8859-1"},
      {"macOS", "en_US.UTF-8", "UTF-8", false, "UTF-8"},
      {"macOS", "xx_XX.CP437", nullptr, false, "ASCII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + (c.name ? c.name : "(no name)"));
    char out[32];
    EXPECT_STREQ(LocaleCharset({c.name, c.codeset, c.utf8_for_any_name}, out, sizeof out),
                 c.charset);
  }
}

TEST(LocaleCharset, ALongCodesetIsCutToTheRoomGiven) {
  char out[6];
  EXPECT_STREQ(LocaleCharset({"en_US.ISO-8859-15", "UTF-8", true}, out, sizeof out), "ISO-8");
}

}  // namespace
}  // namespace kvr
