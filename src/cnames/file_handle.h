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

// Whether host descriptor fd can stand as a FileHandle. Handles are signed 16-bit: a descriptor
// above 32767 is refused (FileOpen names it "Too many open files") rather than cut down to the
// number of another open file.
constexpr bool FitsFileHandle(int fd) {
  return fd >= 0 && fd <= INT16_MAX;
}

// Opens the existing file name for reading; never creates, truncates or locks it, and never waits:
// while another process gives up a lease on the file (at most the host's lease-break time) it gives
// kNoHandle with EWOULDBLOCK in LastOpenOutcome, to try again; a pipe, socket or device in its
// place opens at once and a pipe yields nothing. Backslashes in name stand for '/'. When the exact
// name does not exist, its last component is tried in upper case, then in lower case. Returns
// kNoHandle when every try fails, and for an empty name. Only read-only modes are supported; mode
// is otherwise the DOS open mode, whose sharing bits have no meaning here.
FileHandle FileOpen(std::string_view name, uint8_t mode);

// Why the last FileOpen gave kNoHandle: host_error is the errno of the try that ended the lookup
// (ENOENT when no spelling exists, ENAMETOOLONG for a name the host cannot take), host_path the
// name as the host was given it ('/' for '\'; the spelling as given when none exists). After a
// FileOpen that succeeded, host_error is 0 and host_path the spelling opened. Valid until the
// next call of this module.
struct OpenOutcome {
  int host_error;
  const char* host_path;
};
OpenOutcome LastOpenOutcome();

// Whether handle is open on a regular file (not a pipe, socket, device or directory).
bool FileIsRegular(FileHandle handle);

// Reads up to count bytes from the file's position into buffer, moving the position by the number
// delivered; the rest of buffer is untouched. Returns that number (bytes); 0 at or past the end,
// on failure and for kNoHandle.
uint16_t FileRead(FileHandle handle, uint8_t* buffer, uint16_t count);

// Why the last FileRead failed outright: the host's errno, or kHostErrnoNotRegular for a file
// that cannot be read at a position (a pipe or socket put in a CNAMES file's place); 0 when it
// did not fail (bytes delivered, or the end of the file met).
int LastReadError();

// The name FileOpen(name, ...) would hand the host now: the spelling that exists by the same
// lookup, else name with '/' for '\'. Valid until the next call of this module.
const char* FileHostPath(std::string_view name);

// Moves the position to position bytes from origin (only kSeekFromStart). Reports nothing; a
// negative position leaves the next read with nothing. No effect on kNoHandle.
void FileSeek(FileHandle handle, uint8_t origin, int32_t position);

// Closes handle; reports nothing. No effect on kNoHandle.
void FileClose(FileHandle handle);

// The identity of the file that FileOpen(name, ...) would open, by the same lookup; false when
// there is none.
bool FileIdentify(std::string_view name, FileIdentity* identity);

// The identity of the directory that holds name (as FileOpen spells it: what comes before its last
// separator); false when there is none.
bool FileDirectoryIdentify(std::string_view name, FileIdentity* identity);

}  // namespace kvr
