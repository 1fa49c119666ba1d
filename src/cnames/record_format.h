// The CNAMES file pair's record layout, and the two program-wide buffers that hold one record of
// each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// cnames.@@@: a 2-byte little-endian NameRecordSize, then the NameRecords without gaps.
inline constexpr size_t kNameHeaderSize = 2;
inline constexpr size_t kNameRecordCapacity = 548;  // bytes of a NameRecord the buffer holds
inline constexpr size_t kConfNameSize = 13;         // ConfName: bytes 0-12 of a NameRecord

// cnames.ADD: 256-byte AddRecords without gaps, no header.
inline constexpr size_t kAddRecordSize = 256;
inline constexpr size_t kConfTypeOffset = 127;  // ConfType: one unsigned byte
inline constexpr size_t kAddTextOffset = 208;   // AddText: bytes 208-255
inline constexpr size_t kAddTextSize = 48;

// The file names the fetch puts after the directory, separator included.
inline constexpr char kNameFileSuffix[] = "\\cnames.@@@";
inline constexpr char kAddFileSuffix[] = "\\cnames.ADD";

// The records of the conference fetched last. The reports hand them to FetchConference (their only
// writer) and to everything that reads them; nothing else names them.
extern uint8_t NameRecord[kNameRecordCapacity];
extern uint8_t AddRecord[kAddRecordSize];

// The ConfType byte of an AddRecord.
inline uint8_t ConfTypeOf(const uint8_t* add_record) {
  return add_record[kConfTypeOffset];
}

}  // namespace kvr
