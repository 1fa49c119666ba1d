// What the host layer reports in plain types: which file is which, and the error numbers of its own
// beside the host's errno values.
#pragma once

#include <cstdint>

namespace kvr {

// Identifies a file on the host: the same device and inode are the same file.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
};

// Error numbers of the host layer's own, beside the host's errno values (which are all positive).
inline constexpr int kHostErrnoIsInputFile = -1;  // the output would overwrite a file being read
inline constexpr int kHostErrnoShortWrite = -2;   // the disk took fewer bytes than were written

// A short text for people saying what host_error (an errno value or one of the above) means;
// "unknown error" for 0.
const char* HostErrorText(int host_error);

}  // namespace kvr
