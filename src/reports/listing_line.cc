// Builds the listing line from the two record buffers.
#include "reports/listing_line.h"

#include "cnames/record_format.h"

namespace kvr {
namespace {

void AppendNonNul(ListingLine& line, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) line.text[line.length++] = static_cast<char>(bytes[i]);
  }
}

}  // namespace

ListingLine ListingLineOf(const uint8_t* name_record, const uint8_t* add_record) {
  ListingLine line;
  line.length = 0;
  AppendNonNul(line, name_record, kConfNameSize);
  AppendNonNul(line, add_record + kAddTextOffset, kAddTextSize);
  return line;
}

ListingLine BuildListingLine() {
  return ListingLineOf(NameRecord, AddRecord);
}

}  // namespace kvr
