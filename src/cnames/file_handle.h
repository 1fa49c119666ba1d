// Handle-level access to the CNAMES files: open, seek, read, close. Failures show only in results.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/host_facts.h"

namespace kvr {

using FileHandle = int16_t;
inline constexpr FileHandle kNoHandle = -1;
inline constexpr uint8_t kOpenReadDenyNone = 0x40;  // the only mode the fetch asks for
inline constexpr uint8_t kSeekFromStart = 0;

// Opens the existing file name for reading; never creates, truncates or locks it, and never waits
// (a pipe in its place opens but yields nothing). Backslashes in name stand for '/'. When the
// exact name does not exist, its last component is tried in upper case, then in lower case.
// Returns kNoHandle when every try fails, and for an empty name. Only read-only modes are
// supported; mode is otherwise the DOS open mode, whose sharing bits have no meaning here.
FileHandle FileOpen(std::string_view name, uint8_t mode);

// Reads up to count bytes from the file's position into buffer, moving the position by the number
// delivered; the rest of buffer is untouched. Returns that number (bytes); 0 at or past the end,
// on failure and for kNoHandle.
uint16_t FileRead(FileHandle handle, uint8_t* buffer, uint16_t count);

// Moves the position to position bytes from origin (only kSeekFromStart). Reports nothing; a
// negative position leaves the next read with nothing. No effect on kNoHandle.
void FileSeek(FileHandle handle, uint8_t origin, int32_t position);

// Closes handle; reports nothing. No effect on kNoHandle.
void FileClose(FileHandle handle);

// The identity of the file that FileOpen(name, ...) would open, by the same lookup; false when
// there is none.
bool FileIdentify(std::string_view name, FileIdentity* identity);

}  // namespace kvr
