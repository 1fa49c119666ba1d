// The write loops, the program's one poll (select where poll cannot wait on a terminal) and the
// texts of host errors, on POSIX.
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/host_facts.h"
#include "runtime/host_io.h"

namespace kvr {
namespace {

bool IsRegular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// How much of the count bytes at bytes to write in one call, for WritePieces::kWholeLines to a
// pipe or device: at most PIPE_BUF, ending at a line end where one lies within that.
size_t LinePiece(const uint8_t* bytes, size_t count) {
  if (count <= PIPE_BUF) return count;
#ifdef KVR_HAVE_MEMRCHR
  const void* last_end = memrchr(bytes, '\n', PIPE_BUF);
#else
  // macOS's C library has no memrchr.
  const void* last_end = nullptr;
  for (size_t i = PIPE_BUF; i > 0 && last_end == nullptr; --i)
    if (bytes[i - 1] == '\n') last_end = bytes + i - 1;
#endif
  return last_end == nullptr
             ? PIPE_BUF
             : static_cast<size_t>(static_cast<const uint8_t*>(last_end) - bytes) + 1;
}

}  // namespace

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

int HostWriteNow(int fd, const uint8_t* bytes, size_t count, WritePieces pieces, size_t* taken) {
  *taken = 0;
  const bool in_lines = pieces == WritePieces::kWholeLines && count > PIPE_BUF && !IsRegular(fd);
  while (*taken < count) {
    const size_t left = count - *taken;
    const ssize_t n = write(fd, bytes + *taken, in_lines ? LinePiece(bytes + *taken, left) : left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    if (n == 0) return kHostErrnoShortWrite;
    *taken += static_cast<size_t>(n);
  }
  return 0;
}

int HostWaitWritable(int fd, int also_fd, int milliseconds) {
#ifdef KVR_HAVE_POLL_ON_TERMINAL
  // A negative descriptor is left out by poll itself: with both so it is a pause.
  struct pollfd p[2] = {{fd, POLLOUT, 0}, {also_fd, POLLOUT, 0}};
  if (poll(p, 2, milliseconds) <= 0) return 0;
  return (p[0].revents != 0 ? kFirstWritable : 0) | (p[1].revents != 0 ? kSecondWritable : 0);
#else
  // macOS's poll answers POLLNVAL for a terminal; select waits on any descriptor. One it cannot
  // hold (FD_SETSIZE or above) is left out as a negative one is, so the wait is a pause for it.
  const auto held = [](int d) { return d >= 0 && d < FD_SETSIZE; };
  fd_set writable;
  FD_ZERO(&writable);
  int highest = -1;
  const auto add = [&](int d) {
    if (!held(d)) return;
    FD_SET(d, &writable);
    if (d > highest) highest = d;
  };
  add(fd);
  add(also_fd);
  struct timeval limit = {milliseconds / 1000, (milliseconds % 1000) * 1000};
  const int ready =
      select(highest + 1, nullptr, &writable, nullptr, milliseconds < 0 ? nullptr : &limit);
  // A descriptor that is no longer open is told as poll tells it: its next write says why.
  if (ready < 0 && errno == EBADF)
    return (held(fd) ? kFirstWritable : 0) | (held(also_fd) ? kSecondWritable : 0);
  if (ready <= 0) return 0;
  const auto set = [&](int d) { return held(d) && FD_ISSET(d, &writable); };
  return (set(fd) ? kFirstWritable : 0) | (set(also_fd) ? kSecondWritable : 0);
#endif
}

const char* HostErrorText(int host_error) {
  if (host_error > 0) return strerror(host_error);
  if (host_error == kHostErrnoIsInputFile)
    return "is a conference file this run reads; left untouched";
  if (host_error == kHostErrnoShortWrite) return "the disk took fewer bytes than were written";
  if (host_error == kHostErrnoHidesInputFile)
    return "has the name of a conference file in the directory this run reads; not created";
  if (host_error == kHostErrnoNotRegular) return "not a regular file";
  if (host_error == kHostErrnoLinksToInputFile)
    return "is a symbolic link to a conference file this run reads; left untouched";
  if (host_error == kHostErrnoLinksToInputName)
    return "is a symbolic link to the name of a conference file in the directory this run reads; "
           "not created";
  return "unknown error";
}

}  // namespace kvr
