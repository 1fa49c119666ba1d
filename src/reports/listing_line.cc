// Builds the listing line from the two record buffers.
#include "reports/listing_line.h"

#include <cstring>

#include "cnames/record_format.h"

namespace kvr {
namespace {

// Eight bytes at a time where they allow it: NUL padding is skipped and a run of characters copied
// whole, so only the eight bytes around a name's or a text's end go one by one. Every byte of a
// mixed word is stored and only a non-NUL one kept; the line has room for all 61, so that store
// stays inside it.
void AppendNonNul(ListingLine& line, const uint8_t* bytes, size_t count) {
  size_t length = line.length;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (word == 0) continue;
    constexpr uint64_t kLow = 0x0101010101010101, kHigh = 0x8080808080808080;
    if (((word - kLow) & ~word & kHigh) == 0) {  // no NUL among the eight
      std::memcpy(line.text + length, bytes + i, 8);
      length += 8;
      continue;
    }
    for (size_t j = i; j < i + 8; ++j) {
      line.text[length] = static_cast<char>(bytes[j]);
      length += bytes[j] != 0;
    }
  }
  for (; i < count; ++i) {
    line.text[length] = static_cast<char>(bytes[i]);
    length += bytes[i] != 0;
  }
  line.length = static_cast<uint8_t>(length);
}

}  // namespace

ListingLine BuildListingLine(const uint8_t* name_record, const uint8_t* add_record) {
  ListingLine line;
  line.length = 0;
  AppendNonNul(line, name_record, kConfNameSize);
  AppendNonNul(line, add_record + kAddTextOffset, kAddTextSize);
  return line;
}

}  // namespace kvr
