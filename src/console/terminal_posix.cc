// The controlling terminal through termios and ioctl.
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "console/terminal.h"
#include "runtime/host_io.h"

#ifdef KVR_HAVE_EPOLL
#include <sys/epoll.h>
#endif

namespace kvr {
namespace {

struct termios g_saved_modes;
volatile bool g_modes_saved = false;

}  // namespace

int TerminalOpen(int* cols, int* rows) {
  // O_NONBLOCK here belongs to this open file description alone: the shell's descriptors on the
  // same terminal keep blocking.
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (!TerminalSize(fd, cols, rows)) {
    *cols = 80;
    *rows = 25;
  }
  return fd;
}

bool TerminalTake(int fd) {
  if (!TerminalInForeground(fd)) return false;
  if (!g_modes_saved && tcgetattr(fd, &g_saved_modes) == 0) g_modes_saved = true;
  TerminalQuiet(fd);
  return true;
}

bool TerminalSize(int fd, int* cols, int* rows) {
  struct winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *cols = size.ws_col;
  *rows = size.ws_row;
  return true;
}

void TerminalQuiet(int fd) {
  struct termios quiet;
  if (tcgetattr(fd, &quiet) != 0) return;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tcsetattr(fd, TCSANOW, &quiet);
}

long TerminalSendSome(int fd, const uint8_t* bytes, size_t count) {
  size_t taken = 0;
  const int error = HostWriteNow(fd, bytes, count, WritePieces::kAny, &taken);
  // A terminal that fails after taking part keeps that part; one that takes none has gone.
  if (error != 0 && error != EAGAIN && taken == 0) return kTerminalGone;
  return static_cast<long>(taken);
}

long TerminalSendOnce(int fd, const uint8_t* bytes, size_t count) {
  const ssize_t n = write(fd, bytes, count);
  if (n >= 0) return static_cast<long>(n);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : kTerminalGone;
}

int TerminalQueued(int fd) {
  int queued = 0;
  return ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 ? queued : 0;
}

int TerminalWatchCarry(int fd) {
#ifdef KVR_HAVE_EPOLL
  // The output file and the two record files come later, each needing a descriptor of its own:
  // under a limit this low the watch could be the one that leaves them none.
  constexpr rlim_t kSpareDescriptors = 16;
  struct rlimit limit = {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < kSpareDescriptors) return -1;
  const int watch = epoll_create1(EPOLL_CLOEXEC);
  if (watch < 0) return -1;
  // Edge-triggered: every wake of the writers is one event, though the terminal stays writable.
  struct epoll_event wake = {};
  wake.events = EPOLLOUT | EPOLLET;
  if (epoll_ctl(watch, EPOLL_CTL_ADD, fd, &wake) != 0) {
    close(watch);
    return -1;
  }
  TerminalCarried(watch);  // the first look reports it writable: that says nothing yet
  return watch;
#else
  (void)fd;
  return -1;
#endif
}

bool TerminalCarried(int watch) {
#ifdef KVR_HAVE_EPOLL
  struct epoll_event wake;
  return epoll_wait(watch, &wake, 1, 0) > 0;
#else
  (void)watch;
  return false;
#endif
}

bool TerminalInForeground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  // A terminal that is not the controlling one stops no process group for what it is sent.
  return foreground < 0 ? errno == ENOTTY : foreground == getpgrp();
}

void TerminalDropUnsent(int fd) {
  tcflush(fd, TCOFLUSH);
}

void TerminalLetFlow(int fd) {
  struct termios flowing;
  if (tcgetattr(fd, &flowing) != 0) return;
  // The line discipline restarts output held by a STOP character when IXON goes off.
  flowing.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(fd, TCSANOW, &flowing);
}

void TerminalDiscardInput(int fd) {
  tcflush(fd, TCIFLUSH);
}

void TerminalRestoreModes(int fd) {
  if (g_modes_saved) tcsetattr(fd, TCSANOW, &g_saved_modes);
}

void TerminalLetGo(int fd) {
  TerminalRestoreModes(fd);
  g_modes_saved = false;
  close(fd);
}

}  // namespace kvr
