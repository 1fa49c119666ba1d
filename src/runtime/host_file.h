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
// kHostErrnoHidesInputFile). A signal that ends a wait in the open gives -1 with *error
// kHostErrnoInterrupted. Otherwise -1 with *error the errno on failure, or the descriptor.
int HostCreateOutput(const char* name, const OutputGuard& guard, int* error);

// Writes the first part of count bytes to fd with one call, and sets *written to the number of
// bytes taken: all of them to a regular file; to a pipe or device a piece the host takes whole or
// not at all, ending at a line end ('\n') where the bytes allow, so that a reader never sees part
// of a line. The caller writes the rest with further calls. Returns 0 when the piece was taken,
// the errno of a failing call, kHostErrnoShortWrite when the host took none, or
// kHostErrnoInterrupted when it took less than the piece or a signal ended the wait (the caller
// acts on pending signals, then goes on).
int HostWriteOutput(int fd, const uint8_t* bytes, size_t count, size_t* written);

// Makes fd non-blocking and writes what it takes at once, in the pieces HostWriteOutput uses.
// Returns 0 when every byte was taken, EAGAIN when the rest would have to wait, or the errno of a
// failing call; *written is the number of bytes taken.
int HostWriteOutputNow(int fd, const uint8_t* bytes, size_t count, size_t* written);

// Closes fd; returns 0 or the errno of the failing close.
int HostClose(int fd);

}  // namespace kvr
