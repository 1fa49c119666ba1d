// Writing a whole buffer to a host descriptor: the one loop every writer of the program uses.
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

}  // namespace kvr
