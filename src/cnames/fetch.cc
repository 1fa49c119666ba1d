// Reads one conference: two opens, two seeks, three reads, two closes, nothing kept between.
#include "cnames/fetch.h"

#include <limits.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cnames/file_handle.h"
#include "cnames/record_format.h"
#include "runtime/arguments.h"

namespace kvr {

uint8_t NameRecord[kNameRecordCapacity];
uint8_t AddRecord[kAddRecordSize];

namespace {

// One CNAMES file's name: the directory followed directly by a suffix, nothing added or removed.
// Each path has its own room, so building one never spoils another.
struct CnamesPath {
  char text[PATH_MAX + sizeof kNameFileSuffix];
  size_t length = 0;

  // Longer than any path the host accepts, the name is left empty, so unopenable, rather than cut.
  CnamesPath(std::string_view directory, std::string_view suffix) {
    if (directory.size() + suffix.size() >= sizeof text) return;
    std::memcpy(text, directory.data(), directory.size());
    std::memcpy(text + directory.size(), suffix.data(), suffix.size());
    length = directory.size() + suffix.size();
  }
  std::string_view View() const { return {text, length}; }
};

}  // namespace

void FetchConference(ConferenceNo n, uint8_t* name_record, uint8_t* add_record) {
  const std::string_view directory = ArgumentText(1);
  const CnamesPath name_path(directory, kNameFileSuffix);
  const FileHandle name_file = FileOpen(name_path.View(), kOpenReadDenyNone);
  const CnamesPath add_path(directory, kAddFileSuffix);
  const FileHandle add_file = FileOpen(add_path.View(), kOpenReadDenyNone);

  uint8_t header[kNameHeaderSize] = {0, 0};
  const bool header_read = FileRead(name_file, header, kNameHeaderSize) == kNameHeaderSize;
  const uint16_t record_size = static_cast<uint16_t>(header[0] | header[1] << 8);
  // Exact in 32 bits for every n and record size: -2,147,450,878 to 2,147,385,347.
  const int32_t name_position = n * static_cast<int32_t>(record_size) + 2;
  const int32_t add_position = n * static_cast<int32_t>(kAddRecordSize);
  const uint16_t name_wanted =
      static_cast<uint16_t>(std::min<size_t>(record_size, kNameRecordCapacity));

  bool complete = header_read && name_position >= 0 && add_position >= 0;
  if (complete) {
    FileSeek(name_file, kSeekFromStart, name_position);
    complete = FileRead(name_file, name_record, name_wanted) == name_wanted;
    FileSeek(add_file, kSeekFromStart, add_position);
    complete = FileRead(add_file, add_record, kAddRecordSize) == kAddRecordSize && complete;
  }
  FileClose(name_file);
  FileClose(add_file);
  // Both buffers end as if they had started all NUL: stale bytes of the conference before would
  // otherwise be listed under this number.
  if (complete) {
    std::memset(name_record + name_wanted, 0, kNameRecordCapacity - name_wanted);
  } else {
    std::memset(name_record, 0, kNameRecordCapacity);
    std::memset(add_record, 0, kAddRecordSize);
  }
}

int CnamesIdentities(FileIdentity* identities) {
  const std::string_view directory = ArgumentText(1);
  int found = 0;
  for (std::string_view suffix :
       {std::string_view(kNameFileSuffix), std::string_view(kAddFileSuffix)}) {
    if (FileIdentify(CnamesPath(directory, suffix).View(), &identities[found])) ++found;
  }
  return found;
}

}  // namespace kvr
