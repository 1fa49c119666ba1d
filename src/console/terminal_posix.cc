// The controlling terminal through termios and ioctl.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/terminal.h"
#include "runtime/host_io.h"

namespace kvr {
namespace {

struct termios g_saved_modes;
volatile bool g_modes_saved = false;

}  // namespace

int TerminalOpen(int* cols, int* rows) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = 80;
    size.ws_row = 25;
  }
  *cols = size.ws_col;
  *rows = size.ws_row;
  if (tcgetattr(fd, &g_saved_modes) == 0) {
    g_modes_saved = true;
    TerminalQuiet(fd);
  }
  return fd;
}

void TerminalQuiet(int fd) {
  struct termios quiet;
  if (tcgetattr(fd, &quiet) != 0) return;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tcsetattr(fd, TCSANOW, &quiet);
}

bool TerminalSend(int fd, const uint8_t* bytes, size_t count) {
  return HostWriteAll(fd, bytes, count) == 0;
}

void TerminalDiscardInput(int fd) {
  tcflush(fd, TCIFLUSH);
}

void TerminalRestoreModes(int fd) {
  if (g_modes_saved) tcsetattr(fd, TCSANOW, &g_saved_modes);
}

}  // namespace kvr
