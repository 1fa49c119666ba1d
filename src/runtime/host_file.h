// The host calls behind the output text file.
#pragma once

#include "runtime/host_facts.h"

namespace kvr {

// Opens name for writing, creating it (mode 0666 less the umask) or truncating it. A file that
// already exists and is one of the keep_count files in keep is left untouched: the result is -1
// with *error set to kHostErrnoIsInputFile. Otherwise -1 with *error the errno on failure, or the
// descriptor.
int HostCreateOutput(const char* name, const FileIdentity* keep, int keep_count, int* error);

// Closes fd; returns 0 or the errno of the failing close.
int HostClose(int fd);

}  // namespace kvr
