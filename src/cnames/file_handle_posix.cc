// The handle operations on POSIX: read-only non-blocking opens that never wait, and reads with
// pread at the position the last seek recorded, so a seek costs no system call.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "cnames/file_handle.h"

namespace kvr {
namespace {

// Positions are kept here for handles below this; others seek and read the plain way.
constexpr int kTrackedHandles = 1024;
int64_t g_position[kTrackedHandles];

char g_host_path[PATH_MAX];
int g_open_error = 0;
int g_read_error = 0;

enum class Case { kAsGiven, kUpper, kLower };

// Writes name into g_host_path with '/' for '\\', the last component in the given case. Returns
// false when it does not fit, or when the case changes nothing (that spelling was tried already).
bool HostPath(std::string_view name, Case letter_case) {
  if (name.size() >= sizeof g_host_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(g_host_path, name.data(), name.size());
  g_host_path[name.size()] = '\0';
  char* const end = g_host_path + name.size();
  for (char* p = g_host_path; (p = static_cast<char*>(std::memchr(p, '\\', end - p))) != nullptr;)
    *p++ = '/';
  if (letter_case == Case::kAsGiven) return true;
  char* last = end;
  while (last > g_host_path && last[-1] != '/')
    --last;
  bool changed = false;
  for (char* p = last; p < end; ++p) {
    const char before = *p;
    if (letter_case == Case::kUpper && *p >= 'a' && *p <= 'z')
      *p = static_cast<char>(*p - 'a' + 'A');
    if (letter_case == Case::kLower && *p >= 'A' && *p <= 'Z')
      *p = static_cast<char>(*p - 'A' + 'a');
    changed = changed || *p != before;
  }
  return changed;
}

// Runs try_path on each spelling of name that the lookup rule allows, until one does not fail
// with "no such file". Returns its result, or -1.
template <typename Try>
int Lookup(std::string_view name, Try try_path) {
  for (Case letter_case : {Case::kAsGiven, Case::kUpper, Case::kLower}) {
    if (!HostPath(name, letter_case)) continue;
    const int result = try_path(g_host_path);
    if (result >= 0 || errno != ENOENT) return result;
  }
  if (errno == ENOENT) HostPath(name, Case::kAsGiven);  // the spelling people typed is named
  return -1;
}

// Non-blocking, so the open never waits: a file whose lease another process is giving up fails
// with EWOULDBLOCK until it has (the caller tries again), and a FIFO opens at once.
int OpenForReading(const char* path) {
  return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

FileHandle FileOpen(std::string_view name, uint8_t mode) {
  g_host_path[0] = '\0';
  if ((mode & 0x07) != 0 || name.empty()) {
    g_open_error = name.empty() ? ENOENT : EINVAL;
    return kNoHandle;
  }
  const int fd = Lookup(name, OpenForReading);
  if (fd < 0) {
    g_open_error = errno;
    return kNoHandle;
  }
  if (!FitsFileHandle(fd)) {
    close(fd);
    g_open_error = EMFILE;
    return kNoHandle;
  }
  g_open_error = 0;
  if (fd < kTrackedHandles) g_position[fd] = 0;
  return static_cast<FileHandle>(fd);
}

uint16_t FileRead(FileHandle handle, uint8_t* buffer, uint16_t count) {
  g_read_error = 0;
  if (handle < 0 || count == 0) return 0;
  ssize_t n;
  if (handle < kTrackedHandles) {
    if (g_position[handle] < 0) return 0;
    do {
      n = pread(handle, buffer, count, g_position[handle]);
    } while (n < 0 && errno == EINTR);
    if (n > 0) g_position[handle] += n;
  } else {
    do {
      n = read(handle, buffer, count);
    } while (n < 0 && errno == EINTR);
  }
  // pread fails so only on a pipe or socket: what is wrong is the file's kind.
  if (n < 0) g_read_error = errno == ESPIPE ? kHostErrnoNotRegular : errno;
  return n > 0 ? static_cast<uint16_t>(n) : 0;
}

int LastReadError() {
  return g_read_error;
}

const char* FileHostPath(std::string_view name) {
  g_host_path[0] = '\0';
  struct stat st;
  Lookup(name, [&st](const char* path) { return stat(path, &st); });
  return g_host_path;
}

void FileSeek(FileHandle handle, uint8_t origin, int32_t position) {
  if (handle < 0 || origin != kSeekFromStart) return;
  if (handle < kTrackedHandles) {
    g_position[handle] = position;
  } else if (position >= 0) {
    lseek(handle, position, SEEK_SET);
  }
}

void FileClose(FileHandle handle) {
  if (handle >= 0) close(handle);
}

OpenOutcome LastOpenOutcome() {
  return {g_open_error, g_host_path};
}

bool FileIsRegular(FileHandle handle) {
  struct stat st;
  return handle >= 0 && fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

bool FileIdentify(std::string_view name, FileIdentity* identity) {
  if (name.empty()) return false;
  struct stat st;
  if (Lookup(name, [&st](const char* path) { return stat(path, &st); }) != 0) return false;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool FileDirectoryIdentify(std::string_view name, FileIdentity* identity) {
  if (name.empty() || !HostPath(name, Case::kAsGiven)) return false;
  char* slash = std::strrchr(g_host_path, '/');
  if (slash == nullptr) return false;
  // The root keeps its '/': "/cnames.@@@" lies in "/".
  slash[slash == g_host_path ? 1 : 0] = '\0';
  struct stat st;
  if (stat(g_host_path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

}  // namespace kvr
