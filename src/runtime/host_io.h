// Writing bytes to a host descriptor: the one loop that writes until every byte is taken (for
// blocking descriptors: the end's messages), the one that takes what goes without waiting, and the
// program's one poll.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Descriptors the process starts with.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes all count bytes to fd, going on after a short write and after an interrupted call.
// Returns 0 when every byte was taken, the errno of a failing call, or kHostErrnoShortWrite when
// the host took no more bytes.
int HostWriteAll(int fd, const uint8_t* bytes, size_t count);

// How HostWriteNow cuts the bytes into writes.
enum class WritePieces {
  kAny,         // as the host takes them
  kWholeLines,  // to a pipe or device, pieces the host takes whole or not at all (at most
                // PIPE_BUF), ending at a line end ('\n') where the bytes allow, so that a reader
                // never sees part of a line; to a regular file, all at once
};

// Writes to fd, which must be non-blocking, as many of the count bytes as it takes now, going on
// after a short write and an interrupted call; *taken is the number of bytes it took. Returns 0
// when every byte was taken, EAGAIN when the rest would have to wait, or the errno of a failing
// call (kHostErrnoShortWrite when the host took none and said no error). The one such loop: the
// terminal's sends, the output file and the end's write-out use it. With WritePieces::kAny it is
// safe in a signal handler (the give-back after Ctrl-Z).
int HostWriteNow(int fd, const uint8_t* bytes, size_t count, WritePieces pieces, size_t* taken);

// What HostWaitWritable found.
inline constexpr int kFirstWritable = 1;  // fd takes bytes (or has failed: the next write says why)
inline constexpr int kSecondWritable = 2;  // also_fd does

// The program's one poll: waits until fd would take bytes, or also_fd would (either may be
// negative: not looked at), or milliseconds pass (-1: no limit), or a signal arrives. Returns which
// of kFirstWritable and kSecondWritable hold (0: the time passed or a signal came).
int HostWaitWritable(int fd, int also_fd, int milliseconds);

}  // namespace kvr
