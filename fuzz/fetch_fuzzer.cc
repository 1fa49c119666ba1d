// Fuzzes the fetch and the listing line over real files: arbitrary bytes become a cnames.@@@, a
// cnames.ADD and a range of conference numbers.
//
// Input: 2 bytes first number (little-endian, signed), 1 byte count (up to 63), 2 bytes length of
// the name file, then the name file's bytes and the add file's bytes.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cnames/fetch.h"
#include "cnames/record_format.h"
#include "reports/listing_line.h"
#include "runtime/arguments.h"

namespace {

// Made once per process and shared by all inputs, which overwrite the same two files in it.
std::string g_dir;

// Mode "wb" truncates first, so a short input never keeps the tail of a longer one before it;
// count 0 leaves an empty file. A failed write aborts, since the checks would otherwise compare
// with bytes that are not on disk.
void WriteWhole(const std::string& path, const uint8_t* bytes, size_t count) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (count > 0 && fwrite(bytes, 1, count, f) != count) abort();
  fclose(f);
}

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/kvr_fuzz.XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  g_dir = pattern;
  // Static, like argv below: the fetches read argument 1 after this function has returned.
  static std::string directory = g_dir + "\\";
  static char prog[] = "kvr_dmp";
  static char* argv[] = {prog, directory.data(), nullptr};
  kvr::SetProgramArguments(2, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int start = static_cast<int16_t>(data[0] | data[1] << 8);
  const int count = data[2] % 64;
  // Clamped to the bytes left, so both slices stay within data: size 10 with a stated length of
  // 300 gives a 5-byte name file and an empty add file.
  const size_t name_size = std::min<size_t>(data[3] | data[4] << 8, size - 5);
  const uint8_t* name = data + 5;
  const uint8_t* add = name + name_size;
  const size_t add_size = size - 5 - name_size;
  WriteWhole(g_dir + "/cnames.@@@", name, name_size);
  WriteWhole(g_dir + "/cnames.ADD", add, add_size);

  for (int i = 0; i <= count; ++i) {
    // Wraps past the top: start 32767 with i 1 gives -32768, which must come out empty like other
    // negative numbers.
    const kvr::ConferenceNo n = static_cast<kvr::ConferenceNo>(start + i);
    kvr::FetchConference(n, kvr::NameRecord, kvr::AddRecord);
    const kvr::ListingLine line = kvr::BuildListingLine(kvr::NameRecord, kvr::AddRecord);
    Check(line.length <= kvr::kMaxListingLine, "listing line longer than 61 bytes");
    Check(std::memchr(line.text, 0, line.length) == nullptr, "NUL in a listing line");

    // What the files allow: both records of n read in full, or nothing.
    const int64_t record_size = name_size >= 2 ? (name[0] | name[1] << 8) : -1;
    // Without a header this is -1 and goes unused, as complete then fails on record_size.
    const int64_t wanted = std::min<int64_t>(record_size, kvr::kNameRecordCapacity);
    // With 20-byte records, n = 3 starts at 62, so the name file needs 82 bytes.
    const int64_t name_at = n * record_size + 2;
    const int64_t add_at = n * static_cast<int64_t>(kvr::kAddRecordSize);
    const bool complete =
        record_size >= 0 && n >= 0 && name_at + wanted <= static_cast<int64_t>(name_size) &&
        add_at + static_cast<int64_t>(kvr::kAddRecordSize) <= static_cast<int64_t>(add_size);
    if (!complete) {
      for (uint8_t b : kvr::NameRecord)
        Check(b == 0, "name buffer not empty after a failed fetch");
      for (uint8_t b : kvr::AddRecord)
        Check(b == 0, "add buffer not empty after a failed fetch");
      Check(line.length == 0, "a conference not read in full is listed");
      continue;
    }
    Check(std::memcmp(kvr::NameRecord, name + name_at, static_cast<size_t>(wanted)) == 0,
          "name record differs");
    // Runs only for records under 548 bytes; the buffers are reused for each number, so the
    // previous record's tail would show here.
    for (int64_t b = wanted; b < static_cast<int64_t>(kvr::kNameRecordCapacity); ++b) {
      Check(kvr::NameRecord[b] == 0, "bytes behind a short record are not NUL");
    }
    Check(std::memcmp(kvr::AddRecord, add + add_at, kvr::kAddRecordSize) == 0,
          "add record differs");
  }
  return 0;
}
