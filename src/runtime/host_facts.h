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
inline constexpr int kHostErrnoIsInputFile = -1;     // the output would overwrite a file being read
inline constexpr int kHostErrnoShortWrite = -2;      // the disk took fewer bytes than were written
inline constexpr int kHostErrnoHidesInputFile = -3;  // the output would come before an input file
                                                     // in the lookup of its name
inline constexpr int kHostErrnoNotRegular = -5;      // an input is a pipe, device or directory
inline constexpr int kHostErrnoLinksToInputFile = -6;  // the output is a symbolic link to an
                                                       // input file
inline constexpr int kHostErrnoLinksToInputName = -7;  // the output is a symbolic link to a name
                                                       // that would come before an input file

// What the output file must never be or hide: the existing files in keep, by identity; and, when
// has_directory, in that directory any name equal to one of names ignoring ASCII case, since the
// lookup of the input files there would find such a file first.
struct OutputGuard {
  const FileIdentity* keep = nullptr;
  int keep_count = 0;
  bool has_directory = false;
  FileIdentity directory = {};
  const char* const* names = nullptr;  // NUL-terminated
  int name_count = 0;
};

// A short text for people saying what host_error (an errno value or one of the above) means;
// "unknown error" for 0.
const char* HostErrorText(int host_error);

}  // namespace kvr
