// The host calls behind the output text file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Identifies a file on the host: the same device and inode are the same file.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
};

// Opens name for writing, creating it (mode 0666 less the umask) or truncating it. A file that
// already exists and is one of the keep_count files in keep is left untouched: the result is -1
// with *error set to kHostErrnoIsInputFile. Otherwise -1 with *error the errno on failure, or the
// descriptor.
int HostCreateOutput(const char* name, const FileIdentity* keep, int keep_count, int* error);

// Writes all count bytes, going on after a short write. Returns 0 when every byte was taken, the
// errno of a failing call, or kHostErrnoShortWrite when the host took no more bytes.
int HostWriteAll(int fd, const uint8_t* bytes, size_t count);

// Closes fd; returns 0 or the errno of the failing close.
int HostClose(int fd);

}  // namespace kvr
