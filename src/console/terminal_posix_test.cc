#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/terminal.h"
#include "runtime/host_io.h"
#include "testing/signal_process.h"

namespace kvr {
namespace {

// A pseudo-terminal pair; the slave opened without waiting writes, as the console opens its own.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    struct termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // Reads from the master until it has had expected bytes, or nothing comes for two seconds.
  std::string Drain(size_t expected) const {
    std::string got;
    char buffer[4096];
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (int quiet = 0; quiet < 2000 && got.size() < expected;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
        quiet = 0;
      } else {
        ++quiet;
        usleep(1000);
      }
    }
    return got;
  }
  int master = -1;
  int slave = -1;
  std::string name;
};

// In a session of its own whose controlling terminal is the pseudo-terminal slave: opens the
// terminal, checks size, echo and that only its own descriptor does not wait, sends bytes,
// restores. Ends with a code telling what failed.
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
  if ((modes.c_lflag & ECHO) == 0) _exit(19);  // the open alone touches no mode
  if (!TerminalTake(fd)) _exit(20);
  tcgetattr(slave, &modes);
  if ((modes.c_lflag & ECHO) != 0) _exit(13);
  if (TerminalSendSome(fd, reinterpret_cast<const uint8_t*>("drawn"), 5) != 5) _exit(14);
  if ((fcntl(fd, F_GETFL) & O_NONBLOCK) == 0) _exit(16);
  if ((fcntl(slave, F_GETFL) & O_NONBLOCK) != 0) _exit(17);
  size.ws_col = 61;
  size.ws_row = 17;
  ioctl(slave, TIOCSWINSZ, &size);
  if (!TerminalSize(fd, &cols, &rows) || cols != 61 || rows != 17) _exit(18);
  TerminalRestoreModes(fd);
  tcgetattr(slave, &modes);
  if ((modes.c_lflag & ECHO) == 0) _exit(15);
  _exit(0);
}

// Runs child in a process of its own with the slave's name of a new pseudo-terminal, whose master
// is left in *master; the child's exit code, -1 when it did not exit.
int ExitCodeOnAPseudoTerminal(void (*child)(const char*), int* master) {
  *master = posix_openpt(O_RDWR | O_NOCTTY);
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return -1;
  const std::string slave_name = ptsname(*master);
  const pid_t pid = fork();
  if (pid == 0) child(slave_name.c_str());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(TerminalOpen, TakesTheSizeAndTheTakeTurnsEchoOffAndGivesItBack) {
  int master = -1;
  EXPECT_EQ(ExitCodeOnAPseudoTerminal(UseTerminal, &master), 0);
  ASSERT_GE(master, 0);
  char got[64] = {};
  fcntl(master, F_SETFL, O_NONBLOCK);
  const ssize_t n = read(master, got, sizeof got - 1);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "drawn");
  close(master);
}

// In a session of its own on the pseudo-terminal slave: a process group of the session that is
// not the foreground one opens the terminal and cannot take it; the modes stay as they were, and
// it is not stopped (SIGTTOU) for trying. Ends with a code telling what failed.
[[noreturn]] void TakeFromTheBackground(const char* slave_name) {
  setsid();
  const int slave = open(slave_name, O_RDWR);  // becomes the controlling terminal
  if (slave < 0) _exit(10);
  const pid_t background = fork();
  if (background == 0) {
    setpgid(0, 0);  // a group of its own: not the terminal's foreground group
    signal(SIGTTOU, SIG_DFL);
    int cols = 0, rows = 0;
    const int fd = TerminalOpen(&cols, &rows);
    if (fd < 0) _exit(11);
    if (TerminalInForeground(fd)) _exit(12);
    if (TerminalTake(fd)) _exit(13);
    struct termios modes;
    tcgetattr(fd, &modes);
    _exit((modes.c_lflag & ECHO) != 0 ? 0 : 14);
  }
  int status = 0;
  waitpid(background, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kvr::testing::SignalProcess(background, SIGKILL);
    waitpid(background, &status, 0);
    _exit(15);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 16);
}

TEST(TerminalTake, FromABackgroundProcessGroupTouchesNothingAndIsNotStopped) {
  int master = -1;
  EXPECT_EQ(ExitCodeOnAPseudoTerminal(TakeFromTheBackground, &master), 0);
  if (master >= 0) close(master);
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

TEST(TerminalSendSome, AFullTerminalTakesPartOrNothingWithoutWaiting) {
  Pty pty;
  const std::string block(1000, 'x');
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
  size_t sent = 0;
  long taken = 0;
  // Nobody reads: the terminal's buffer fills, and then it takes nothing.
  for (int i = 0; i < 10000 && (taken = TerminalSendSome(pty.slave, bytes, block.size())) > 0; ++i)
    sent += static_cast<size_t>(taken);
  EXPECT_EQ(taken, 0);
  // Room for less than a block may be left, and a terminal with any room counts as writable: the
  // last of it goes a byte at a time. The kernel moves what was written on to the reading side a
  // moment later, which makes room again, so the terminal is full only once a pause frees none.
  for (int pause = 0; pause < 100; ++pause) {
    for (int i = 0; i < 100000 && (taken = TerminalSendSome(pty.slave, bytes, 1)) > 0; ++i)
      sent += static_cast<size_t>(taken);
    usleep(20000);
    if ((taken = TerminalSendSome(pty.slave, bytes, 1)) == 0) break;
    sent += static_cast<size_t>(taken);
  }
  EXPECT_GT(sent, 0u);
  EXPECT_EQ(HostWaitWritable(pty.slave, -1, 10), 0);
  EXPECT_EQ(TerminalQueued(pty.slave), 0);  // a pseudo-terminal never tells
  const std::string got = pty.Drain(sent);
  EXPECT_EQ(got.size(), sent);
  EXPECT_EQ(HostWaitWritable(pty.slave, -1, 1000), kFirstWritable);
  EXPECT_EQ(TerminalSendSome(pty.slave, bytes, 10), 10);
}

TEST(TerminalSendSome, AHungUpTerminalIsGone) {
  Pty pty;
  close(pty.master);
  pty.master = -1;
  EXPECT_EQ(TerminalSendSome(pty.slave, reinterpret_cast<const uint8_t*>("abc"), 3), kTerminalGone);
}

// Fills the terminal until a pause frees no room (see above); returns the bytes it took.
size_t Fill(const Pty& pty) {
  const std::string block(1000, 'x');
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
  size_t sent = 0;
  long taken = 0;
  for (int pause = 0; pause < 100; ++pause) {
    while ((taken = TerminalSendSome(pty.slave, bytes, block.size())) > 0)
      sent += static_cast<size_t>(taken);
    while ((taken = TerminalSendSome(pty.slave, bytes, 1)) > 0)
      sent += static_cast<size_t>(taken);
    usleep(20000);
    if ((taken = TerminalSendSome(pty.slave, bytes, 1)) == 0) break;
    sent += static_cast<size_t>(taken);
  }
  return sent;
}

#ifdef KVR_HAVE_EPOLL
TEST(TerminalWatchCarry, OnlyAReadThatLeavesTheLineLittleTellsItCarried) {
  Pty pty;
  const int watch = TerminalWatchCarry(pty.slave);
  ASSERT_GE(watch, 0);
  EXPECT_FALSE(TerminalCarried(watch)) << "nothing handed, nothing carried";
  const std::string block(3000, 'x');
  ASSERT_EQ(TerminalSendSome(pty.slave, reinterpret_cast<const uint8_t*>(block.data()), 3000),
            3000);
  EXPECT_TRUE(TerminalCarried(watch)) << "the write's own wake";
  EXPECT_FALSE(TerminalCarried(watch)) << "taken away by the look";
  // The reader reads as a slow line's does: a little at a time.
  const auto read_exactly = [&pty](size_t count) {
    char buffer[4096];
    size_t got = 0;
    for (ssize_t n; got < count && (n = read(pty.master, buffer, count - got)) > 0;)
      got += static_cast<size_t>(n);
    return got;
  };
  EXPECT_EQ(read_exactly(100), 100u);
  EXPECT_FALSE(TerminalCarried(watch)) << "2,900 bytes still to carry";
  EXPECT_EQ(read_exactly(2700), 2700u);
  EXPECT_FALSE(TerminalCarried(watch)) << "200 bytes still to carry";
  EXPECT_EQ(read_exactly(200), 200u);
  EXPECT_TRUE(TerminalCarried(watch)) << "all carried";
  close(watch);
}

TEST(TerminalWatchCarry, UnderALowDescriptorLimitThereIsNoWatch) {
  Pty pty;
  const pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit = {8, 8};
    setrlimit(RLIMIT_NOFILE, &limit);
    _exit(TerminalWatchCarry(pty.slave) == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#else
TEST(TerminalWatchCarry, WithoutAWayToWatchThereIsNone) {
  Pty pty;
  EXPECT_EQ(TerminalWatchCarry(pty.slave), -1);
}
#endif

TEST(TerminalDropUnsent, WhatTheTerminalHasNotTakenIsGoneAndTheNextBytesFit) {
  Pty pty;
  const size_t sent = Fill(pty);
  TerminalDropUnsent(pty.slave);
  EXPECT_EQ(TerminalSendSome(pty.slave, reinterpret_cast<const uint8_t*>("back"), 4), 4);
  // The reading side's own buffer of a few kilobytes keeps what it already held.
  std::string got;
  for (int i = 0; i < 100 && got.find("back") == std::string::npos; ++i)
    got += pty.Drain(1);
  EXPECT_LT(got.size(), sent / 2);
  EXPECT_EQ(got.substr(got.size() - 4), "back");
}

TEST(TerminalLetFlow, OutputHeldByCtrlSFlowsAgainAndTheModesComeBack) {
  Pty pty;
  struct termios modes;
  tcgetattr(pty.slave, &modes);
  modes.c_iflag |= IXON;
  tcsetattr(pty.slave, TCSANOW, &modes);
  ASSERT_EQ(write(pty.master, "\x13", 1), 1);  // Ctrl-S typed
  const auto* bytes = reinterpret_cast<const uint8_t*>("flows");
  long taken = 0;
  std::string sent;
  // The typed byte reaches the line discipline a moment later: what goes before it comes through.
  for (int i = 0; i < 100 && (taken = TerminalSendSome(pty.slave, bytes, 5)) > 0; ++i) {
    sent += "flows";
    usleep(10000);
  }
  ASSERT_EQ(taken, 0) << "Ctrl-S did not hold the output";
  TerminalLetFlow(pty.slave);
  EXPECT_EQ(TerminalSendSome(pty.slave, bytes, 5), 5);
  sent += "flows";
  EXPECT_EQ(pty.Drain(sent.size()), sent);
  TerminalRestoreModes(pty.slave);  // nothing saved here: the test puts IXON back itself
  tcsetattr(pty.slave, TCSANOW, &modes);
  EXPECT_EQ(TerminalSendSome(pty.slave, bytes, 5), 5) << "IXON back must not stop it again";
}

}  // namespace
}  // namespace kvr
