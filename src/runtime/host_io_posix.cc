// The write-all loop and the texts of host errors, on POSIX.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "runtime/host_facts.h"
#include "runtime/host_io.h"

namespace kvr {

int HostWriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return kHostErrnoShortWrite;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

const char* HostErrorText(int host_error) {
  if (host_error > 0) return strerror(host_error);
  if (host_error == kHostErrnoIsInputFile)
    return "is a conference file this run reads; left untouched";
  if (host_error == kHostErrnoShortWrite) return "the disk took fewer bytes than were written";
  if (host_error == kHostErrnoHidesInputFile)
    return "has the name of a conference file in the directory this run reads; not created";
  if (host_error == kHostErrnoInterrupted) return "interrupted by a signal";
  if (host_error == kHostErrnoNotRegular) return "not a regular file";
  return "unknown error";
}

}  // namespace kvr
