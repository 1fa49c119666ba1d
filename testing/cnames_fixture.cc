// Encodes a fixture description as the two CNAMES files.
#include "testing/cnames_fixture.h"

#include <algorithm>
#include <cstdio>

#include "testing/temp_dir.h"

namespace kvr::testing {
namespace {

// An explicit count wins, 0 included. Otherwise the count is the highest number plus one, because
// a conference's number is its record's index: numbers 1 and 4 give 5 records, and no conferences
// give 0.
int RecordCount(const FixtureCnames& set) {
  if (set.records >= 0) return set.records;
  int count = 0;
  for (const FixtureConference& c : set.conferences)
    count = std::max(count, c.number + 1);
  return count;
}

// Fills exactly width bytes from at: a longer value is cut, a shorter one padded with NUL, so ""
// clears the field. It stops at the end of bytes and never grows it.
void Place(std::string& bytes, size_t at, const std::string& value, size_t width) {
  for (size_t i = 0; i < width && at + i < bytes.size(); ++i) {
    bytes[at + i] = i < value.size() ? value[i] : '\0';
  }
}

}  // namespace

std::string NameFileBytes(const FixtureCnames& set) {
  const size_t size = static_cast<size_t>(set.record_size);
  const int records = RecordCount(set);
  std::string bytes(2 + size * static_cast<size_t>(records), '\xEE');
  // The header holds the record size low byte first: 548 is 0x224, stored as 24 02.
  bytes[0] = static_cast<char>(set.record_size & 0xFF);
  bytes[1] = static_cast<char>(set.record_size >> 8 & 0xFF);
  // Every name is cleared before any is set, so a number without a conference reads as an empty
  // name, not as filler. The min keeps a record size below 13 from spilling into the next record.
  for (int n = 0; n < records; ++n)
    Place(bytes, 2 + n * size, "", std::min<size_t>(13, size));
  for (const FixtureConference& c : set.conferences) {
    Place(bytes, 2 + static_cast<size_t>(c.number) * size, c.name, std::min<size_t>(13, size));
  }
  return bytes;
}

std::string AddFileBytes(const FixtureCnames& set) {
  const int records = RecordCount(set);
  // Unlike the name file, this one has no header and a fixed record of 256 bytes, so record n
  // starts at n * 256. The text at 208 runs to the record's last byte.
  std::string bytes(256 * static_cast<size_t>(records), '\xDD');
  for (int n = 0; n < records; ++n) {
    bytes[n * 256 + 127] = '\0';
    Place(bytes, n * 256 + 208, "", 48);
  }
  for (const FixtureConference& c : set.conferences) {
    const size_t at = static_cast<size_t>(c.number) * 256;
    bytes[at + 127] = static_cast<char>(c.type);
    Place(bytes, at + 208, c.text, 48);
  }
  return bytes;
}

void WriteCnames(const std::string& dir, const FixtureCnames& set, const std::string& name_file,
                 const std::string& add_file) {
  WriteFile(dir + "/" + name_file, NameFileBytes(set));
  WriteFile(dir + "/" + add_file, AddFileBytes(set));
}

FixtureCnames LongSet() {
  FixtureCnames set;
  for (int n = 1; n <= 32767; ++n)
    set.conferences.push_back({n, "CONF" + std::to_string(n), n % 6, " text"});
  return set;
}

const std::string& LongSetDump() {
  static const std::string dump = [] {
    std::string all;
    char line[64];
    // The bounds and wording must match LongSet's; the first line is "     1 CONF1 text".
    for (int n = 1; n <= 32767; ++n) {
      std::snprintf(line, sizeof line, "%6d CONF%d text\r\n", n, n);
      all += line;
    }
    return all;
  }();
  return dump;
}

void WriteLongSet(const std::string& dir) {
  WriteCnames(dir, LongSet());
}

}  // namespace kvr::testing
