#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/terminal.h"

namespace kvr {
namespace {

// In a session of its own whose controlling terminal is the pseudo-terminal slave: opens the
// terminal, checks size and echo, sends bytes, restores. Ends with a code telling what failed.
[[noreturn]] void UseTerminal(const char* slave_name) {
  setsid();
  const int slave = open(slave_name, O_RDWR);  // becomes the controlling terminal
  if (slave < 0) _exit(10);
  struct winsize size = {};
  size.ws_col = 100;
  size.ws_row = 30;
  ioctl(slave, TIOCSWINSZ, &size);
  int cols = 0, rows = 0;
  const int fd = TerminalOpen(&cols, &rows);
  if (fd < 0) _exit(11);
  if (cols != 100 || rows != 30) _exit(12);
  struct termios modes;
  tcgetattr(slave, &modes);
  if ((modes.c_lflag & ECHO) != 0) _exit(13);
  if (!TerminalSend(fd, reinterpret_cast<const uint8_t*>("drawn"), 5)) _exit(14);
  TerminalRestoreModes(fd);
  tcgetattr(slave, &modes);
  if ((modes.c_lflag & ECHO) == 0) _exit(15);
  _exit(0);
}

TEST(TerminalOpen, TakesTheSizeTurnsEchoOffAndGivesItBack) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) UseTerminal(slave_name.c_str());
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char got[64] = {};
  fcntl(master, F_SETFL, O_NONBLOCK);
  const ssize_t n = read(master, got, sizeof got - 1);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "drawn");
  close(master);
}

TEST(TerminalOpen, NoControllingTerminalIsNone) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int cols = 0, rows = 0;
    _exit(TerminalOpen(&cols, &rows) < 0 && cols == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kvr
