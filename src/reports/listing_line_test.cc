#include "reports/listing_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cnames/record_format.h"

namespace kvr {
namespace {

std::string LineOf(const std::string& name13, const std::string& text48) {
  uint8_t name[kNameRecordCapacity] = {};
  uint8_t add[kAddRecordSize] = {};
  std::memcpy(name, name13.data(), std::min<size_t>(name13.size(), 13));
  std::memcpy(add + kAddTextOffset, text48.data(), std::min<size_t>(text48.size(), 48));
  std::memset(add, 'x', kAddTextOffset);  // bytes around the fields are never part of the line
  std::memset(name + 13, 'y', 20);
  return std::string(BuildListingLine(name, add).View());
}

TEST(BuildListingLine, KeepsEveryByteButNul) {
  using std::string;
  struct Case {
    const char* what;
    string name, text, line;
  } const cases[] = {
      {"NUL padding closes up", string("ABC") + string(10, '\0'), string("Chat") + string(44, '\0'),
       "ABCChat"},
      {"blank padding stays", "ABC" + string(10, ' '), "Chat", "ABC          Chat"},
      {"NUL inside closes up", string("AB\0C", 4), string("\0\0Ch\0at", 7), "ABCChat"},
      {"all NUL is empty", string(13, '\0'), string(48, '\0'), ""},
      {"all 61 bytes", string(13, 'N'), string(48, 'T'), string(13, 'N') + string(48, 'T')},
      {"control and high bytes stay", "\r\n\b\a\x1b", "\xff\x80\xb3", "\r\n\b\a\x1b\xff\x80\xb3"},
      {"text alone", "", "only text", "only text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LineOf(c.name, c.text), c.line);
  }
}

TEST(BuildListingLine, ReadsTheProgramWideBuffers) {
  std::memset(NameRecord, 0, sizeof NameRecord);
  std::memset(AddRecord, 0, sizeof AddRecord);
  std::memcpy(NameRecord, "GLOBAL", 6);
  std::memcpy(AddRecord + kAddTextOffset, "!", 1);
  const ListingLine line = BuildListingLine(NameRecord, AddRecord);
  EXPECT_EQ(line.View(), "GLOBAL!");
  EXPECT_FALSE(line.Empty());
}

}  // namespace
}  // namespace kvr
