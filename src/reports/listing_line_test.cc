/*
 * Checks that the listing line keeps the bytes of the name and text fields in order and drops just
 * the NULs. LineOf lays two strings out as record buffers and returns the line built from them. A
 * table covers typical and odd contents, one case uses the program-wide buffers, and the last test
 * moves NULs through all 61 positions, because the builder handles eight bytes at a time and
 * treats full, empty and mixed groups differently.
 */
#include "reports/listing_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cnames/record_format.h"

namespace kvr {
namespace {

// Builds a line from field contents given as strings. A shorter string is padded with NULs by the
// zeroed buffers, so "Chat" stands for itself and 44 NULs; a longer one is cut to the field's 13
// or 48 bytes.
std::string LineOf(const std::string& name13, const std::string& text48) {
  uint8_t name[kNameRecordCapacity] = {};
  uint8_t add[kAddRecordSize] = {};
  std::memcpy(name, name13.data(), std::min<size_t>(name13.size(), 13));
  std::memcpy(add + kAddTextOffset, text48.data(), std::min<size_t>(text48.size(), 48));
  std::memset(add, 'x', kAddTextOffset);  // bytes around the fields are never part of the line
  // Marks 20 bytes right behind the name, so reading past byte 13 would show up as y in the line.
  // The name buffer must therefore hold at least 33 bytes.
  std::memset(name + 13, 'y', 20);
  // The view points into the temporary ListingLine, so the copy into a string has to happen within
  // this same expression.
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
  // Both buffers are shared by the whole program and may hold earlier content, so they are cleared
  // before the seven expected characters go in.
  std::memset(NameRecord, 0, sizeof NameRecord);
  std::memset(AddRecord, 0, sizeof AddRecord);
  std::memcpy(NameRecord, "GLOBAL", 6);
  std::memcpy(AddRecord + kAddTextOffset, "!", 1);
  const ListingLine line = BuildListingLine(NameRecord, AddRecord);
  EXPECT_EQ(line.View(), "GLOBAL!");
  EXPECT_FALSE(line.Empty());
}

// A NUL with more characters behind it (the stale tail a shorter rename leaves) drops only itself,
// wherever it stands and however many follow it: every start in the 61 bytes, every length.
TEST(BuildListingLine, EveryRunOfNulsAnywhereDropsOnlyItself) {
  // 62 different characters, of which the first 61 are used. As none repeats, a lost, doubled or
  // misplaced byte changes the result.
  static constexpr char kDistinct[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Covers runs inside one group of eight, across groups, and across the join between name and
  // text at byte 13. Start 6 with length 4, for example, blanks G to J, and the line goes on from
  // F to K.
  for (int start = 0; start < kMaxListingLine; ++start) {
    for (int length = 1; start + length <= kMaxListingLine; ++length) {
      SCOPED_TRACE("NULs from byte " + std::to_string(start) + ", " + std::to_string(length) +
                   " long");
      std::string bytes(kDistinct, kMaxListingLine);
      bytes.replace(static_cast<size_t>(start), static_cast<size_t>(length),
                    static_cast<size_t>(length), '\0');
      const std::string line = std::string(kDistinct, static_cast<size_t>(start)) +
                               std::string(kDistinct + start + length,
                                           static_cast<size_t>(kMaxListingLine - start - length));
      // ASSERT stops at the first mismatch, where EXPECT could report well over a thousand
      // combinations.
      ASSERT_EQ(LineOf(bytes.substr(0, kConfNameSize), bytes.substr(kConfNameSize)), line);
    }
  }
  // And two lone NULs, each pair of positions.
  for (int first = 0; first < kMaxListingLine; ++first) {
    // Starts two places on, since neighbouring NULs are a run of two and already covered above.
    for (int second = first + 2; second < kMaxListingLine; ++second) {
      SCOPED_TRACE("NULs at bytes " + std::to_string(first) + " and " + std::to_string(second));
      std::string bytes(kDistinct, kMaxListingLine), line = bytes;
      bytes[static_cast<size_t>(first)] = bytes[static_cast<size_t>(second)] = '\0';
      // The later position goes first; erasing the earlier one would shift it down by one.
      line.erase(static_cast<size_t>(second), 1);
      line.erase(static_cast<size_t>(first), 1);
      ASSERT_EQ(LineOf(bytes.substr(0, kConfNameSize), bytes.substr(kConfNameSize)), line);
    }
  }
}

}  // namespace
}  // namespace kvr
