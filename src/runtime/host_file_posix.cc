// Creates, writes and closes the output file with the host's calls.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/host_file.h"

namespace kvr {

int HostCreateOutput(const char* name, const FileIdentity* keep, int keep_count, int* error) {
  // Opened without O_TRUNC: a file that must be kept is recognised before anything is lost.
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) == 0) {
    for (int i = 0; i < keep_count; ++i) {
      if (static_cast<uint64_t>(st.st_dev) == keep[i].device &&
          static_cast<uint64_t>(st.st_ino) == keep[i].inode) {
        close(fd);
        *error = kHostErrnoIsInputFile;
        return -1;
      }
    }
    // Devices and pipes have nothing to truncate.
    if (S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0) {
      *error = errno;
      close(fd);
      return -1;
    }
  }
  return fd;
}

int HostClose(int fd) {
  return close(fd) == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace kvr
