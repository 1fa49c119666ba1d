// Creates, writes and closes the output file with the host's calls, refusing the names that would
// overwrite or hide an input file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/host_file.h"
#include "runtime/output_guard.h"

namespace kvr {
namespace {

// The path a creation of the output file ends up at, its links followed: room for a directory
// part and a link's target, each as long as the host takes.
char g_target[2 * PATH_MAX];
char g_link[PATH_MAX];

// The most links followed, as the host itself follows before ELOOP.
constexpr int kMaxLinks = 40;

bool SameFile(const struct stat& st, const FileIdentity& id) {
  return static_cast<uint64_t>(st.st_dev) == id.device &&
         static_cast<uint64_t>(st.st_ino) == id.inode;
}

// Puts into g_target the path that opening name would create or open once the links of its last
// component are followed, and into *links how many were. False when that cannot be told (too
// long); the open then fails itself.
bool FinalTarget(const char* name, int* links) {
  *links = 0;
  const size_t length = std::strlen(name);
  if (length >= sizeof g_target) return false;
  std::memcpy(g_target, name, length + 1);
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    const ssize_t n = readlink(g_target, g_link, sizeof g_link);
    if (n < 0) return true;  // not a link, or not there: this is the name to create
    ++*links;
    if (static_cast<size_t>(n) >= sizeof g_link) return false;
    const std::string_view link(g_link, static_cast<size_t>(n));
    // An absolute target replaces the path; a relative one replaces only the last component.
    const size_t keep = link[0] == '/' ? 0 : DirectoryPart(g_target).size();
    if (keep + link.size() >= sizeof g_target) return false;
    std::memcpy(g_target + keep, link.data(), link.size());
    g_target[keep + link.size()] = '\0';
  }
  return true;
}

// Whether opening name would reach a guarded name in the guarded directory: 0 when not, else the
// reason to refuse it. A name that reaches it through a symbolic link is told as one, since its
// own name is not a conference file's.
int HidesAnInput(const char* name, const OutputGuard& guard) {
  int links = 0;
  if (!guard.has_directory || guard.name_count == 0 || !FinalTarget(name, &links)) return 0;
  const std::string_view target(g_target);
  if (!IsGuardedName(guard, LastComponent(target))) return 0;
  struct stat st;
  int reason = kHostErrnoHidesInputFile;
  if (links > 0) {
    reason = stat(g_target, &st) == 0 ? kHostErrnoLinksToInputFile : kHostErrnoLinksToInputName;
  }
  const size_t directory_length = DirectoryPart(target).size();
  if (directory_length == 0) {
    if (stat(".", &st) != 0) return 0;
  } else {
    // The directory part keeps its '/', so "/x" asks for the root; the name is cut there.
    const char kept = g_target[directory_length];
    g_target[directory_length] = '\0';
    const int result = stat(g_target, &st);
    g_target[directory_length] = kept;
    if (result != 0) return 0;
  }
  return SameFile(st, guard.directory) ? reason : 0;
}

}  // namespace

int HostCreateOutput(const char* name, const OutputGuard& guard, int* error) {
  if (const int reason = HidesAnInput(name, guard); reason != 0) {
    *error = reason;
    return -1;
  }
  // Opened without O_TRUNC: a file that must be kept is recognised before anything is lost. A
  // file this open creates cannot be one: its inode may be one an input just gave up, though.
  // Non-blocking: a FIFO's open fails at once with ENXIO while it has no reader, a leased file's
  // with EWOULDBLOCK while the lease is given up, and no write to it ever waits.
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool created = false;
  int fd = open(name, kFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = open(name, kFlags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    // A dangling link (or a file made meanwhile): created the usual way, through the link.
    if (fd < 0 && errno == EEXIST) fd = open(name, kFlags | O_CREAT, 0666);
  }
  if (fd < 0) {
    const int open_error = errno;
    struct stat st;
    // ENXIO is also a socket or a device with no driver: only a FIFO's reader may yet come.
    const bool no_reader_yet = open_error == ENXIO && stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
    *error = no_reader_yet || open_error == EWOULDBLOCK ? EAGAIN : open_error;
    return -1;
  }
  if (created) return fd;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    for (int i = 0; i < guard.keep_count; ++i) {
      if (SameFile(st, guard.keep[i])) {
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
