/*
 * Checks the path from locale to glyph bytes against the C library and converter of the machine it
 * runs on. CodesetBytes gets codeset names directly; GlyphTableOfLocale reads the environment, so
 * its tests set variables first and then look at the finished table. The environment is shared by
 * the whole process, so changes to it go through ScopedEnv, which must outlive the call that reads
 * them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "console/glyph_locale.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

// Sets an environment variable for one scope and puts the old value back after it.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. An
    // empty optional means the variable was unset, which differs from set but empty.
    if (const char* old = getenv(name)) before = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (before) {
      setenv(name, before->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Only the pointer is kept, so the name must outlive the scope; string literals do.
  const char* name;
  std::optional<std::string> before;
};

TEST(CodesetBytes, TheCLibrarysConverterGivesEachCodesetsOwnBytes) {
  struct Case {
    const char* codeset;
    int code;
    int16_t byte;
  } const cases[] = {
      {"ISO-8859-1", 0x41, 'A'},  {"ISO-8859-1", 0x82, 0xE9},    {"ISO-8859-1", 0xAE, 0xAB},
      {"ISO-8859-1", 0xFF, 0xA0}, {"ISO-8859-1", 0xC4, kNoByte}, {"ISO-8859-1", 0x01, kNoByte},
      {"KOI8-R", 0xC4, 0x80},     {"KOI8-R", 0xCD, 0xA0},        {"KOI8-R", 0x82, kNoByte},
      {"CP1252", 0x9F, 0x83},     {"ISO-8859-7", 0xE2, 0xC3},    {"ISO-8859-15", 0x9C, 0xA3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + std::to_string(c.code));
    int16_t bytes[256];
    // The array is filled only in eight-bit mode, so a different mode must end the test before an
    // unset element is read. For example, 0xC4, the horizontal line, is 0x80 in KOI8-R but has no
    // byte in ISO-8859-1.
    ASSERT_EQ(CodesetBytes(c.codeset, bytes), GlyphMode::kEightBit);
    EXPECT_EQ(bytes[c.code], c.byte);
  }
}

TEST(CodesetBytes, ACodesetWithoutConverterIsAscii) {
  int16_t bytes[256];
  EXPECT_EQ(CodesetBytes("NO-SUCH-CODESET", bytes), GlyphMode::kAscii);
  EXPECT_EQ(CodesetBytes("UTF-8", bytes), GlyphMode::kUtf8);
}

// The table GlyphTableOfLocale builds with the environment's LC_ALL set to locale (and LOCPATH,
// when given, where to find it).
GlyphTable TableOfLocale(const char* locale, const char* locpath = nullptr) {
  ScopedEnv all("LC_ALL", locale);
  // A null locpath unsets LOCPATH, so a value from outside cannot steer the lookup.
  ScopedEnv path("LOCPATH", locpath);
  GlyphTable table;
  GlyphTableOfLocale(table);
  return table;
}

std::string Bytes(const GlyphBytes& g) {
  return std::string(g.bytes, g.count);
}

TEST(GlyphTableOfLocale, FollowsTheCharacterTypesLocale) {
  testing::TempDir dir;
  const std::string made = "localedef -f IBM437 -i en_US " + dir.Path("en_US.IBM437") +
                           " >/dev/null 2>&1 && " + "localedef -f ISO-8859-1 -i en_US " +
                           dir.Path("en_US.ISO-8859-1") + " >/dev/null 2>&1";
  if (system(made.c_str()) != 0) GTEST_SKIP() << "localedef cannot make locales here";
  struct Case {
    const char* locale;
    const char* box;  // the bytes of CP437 0xC4
    bool line_drawing;
    const char* accented;  // the bytes of CP437 0x82
  } const cases[] = {
      {"C.UTF-8", "\xE2\x94\x80", false, "\xC3\xA9"},
      {"C", "q", true, "e"},
      {"POSIX", "q", true, "e"},
      {"no_SUCH.locale", "q", true, "e"},
      {"en_US.IBM437", "\xC4", false, "e"},  // 0x82 is a C1 control
      {"en_US.ISO-8859-1", "q", true, "\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const GlyphTable table = TableOfLocale(c.locale, dir.path.c_str());
    EXPECT_EQ(Bytes(table.glyph[0xC4]), c.box);
    // The flag tells a plain letter q from the q that terminals draw as a horizontal line in their
    // line-drawing set.
    EXPECT_EQ(table.glyph[0xC4].line_drawing, c.line_drawing);
    EXPECT_EQ(Bytes(table.glyph[0x82]), c.accented);
  }
}

TEST(GlyphTableOfLocale, LcAllThenLcCtypeThenLang) {
  // LC_ALL outranks the other two, so it stays unset throughout.
  ScopedEnv all("LC_ALL", nullptr);
  struct Case {
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } const cases[] = {
      {nullptr, "C.UTF-8", true},
      {"C", "C.UTF-8", false},
      {"C.UTF-8", "C", true},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lc_ctype ? c.lc_ctype : "-") + " " + (c.lang ? c.lang : "-"));
    ScopedEnv ctype("LC_CTYPE", c.lc_ctype);
    ScopedEnv lang("LANG", c.lang);
    GlyphTable table;
    GlyphTableOfLocale(table);
    // The horizontal line is E2 94 80 in UTF-8, three bytes; the fallback q is one.
    EXPECT_EQ(table.glyph[0xC4].count, c.utf8 ? 3 : 1);
  }
}

}  // namespace
}  // namespace kvr
