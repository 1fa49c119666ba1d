// The listing line: a conference's name and text with every NUL removed.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvr {

inline constexpr int kMaxListingLine = 61;  // 13 bytes of ConfName and 48 of AddText

struct ListingLine {
  uint8_t length;  // bytes, 0 to 61
  char text[kMaxListingLine];

  std::string_view View() const { return {text, length}; }
  bool Empty() const { return length == 0; }
};

// The 13 ConfName bytes of name_record and the 48 AddText bytes of add_record, in order, each byte
// one character, NUL bytes removed and the rest closing up; nothing else removed or changed. Reads
// the buffers only.
ListingLine BuildListingLine(const uint8_t* name_record, const uint8_t* add_record);

}  // namespace kvr
