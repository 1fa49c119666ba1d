// The host calls behind the output text file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/host_facts.h"

namespace kvr {

// Opens name for writing, creating it (mode 0666 less the umask) or truncating it, unless guard
// forbids it: a file that exists and is one of guard.keep is left untouched (-1, *error
// kHostErrnoIsInputFile); a name whose final target (name with its symbolic links followed) lies
// in guard.directory under one of guard.names is neither created nor truncated (-1, *error
// kHostErrnoHidesInputFile, or where name reaches that target through a symbolic link,
// kHostErrnoLinksToInputFile when it is there and kHostErrnoLinksToInputName when not). The open
// never waits: a FIFO with no reader yet, or a file whose lease another process is giving up,
// gives -1 with *error EAGAIN (try again later). Otherwise -1 with *error the errno on failure, or
// the descriptor, which is non-blocking (its own open file description), for HostWriteNow
// (host_io.h).
int HostCreateOutput(const char* name, const OutputGuard& guard, int* error);

// Closes fd; returns 0 or the errno of the failing close.
int HostClose(int fd);

}  // namespace kvr
