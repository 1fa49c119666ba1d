// The slow reader: a pseudo-terminal master read in small steps at a set rate.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "testing/slow_terminal.h"

namespace kvr::testing {
namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// In the child: a session of its own on the terminal, which becomes its controlling terminal.
void BecomeSessionOnTerminal(const char* slave_name, const SlowTerminal& terminal) {
  setsid();
  const int slave = open(slave_name, O_RDWR);
  if (slave < 0) _exit(126);
  struct winsize size = {};
  size.ws_col = static_cast<unsigned short>(terminal.cols);
  size.ws_row = static_cast<unsigned short>(terminal.rows);
  ioctl(slave, TIOCSWINSZ, &size);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  for (int fd = 3; fd < 1024; ++fd)
    close(fd);
  if (!terminal.cwd.empty() && chdir(terminal.cwd.c_str()) != 0) _exit(126);
  if (terminal.term != nullptr) {
    setenv("TERM", terminal.term, 1);
  } else {
    unsetenv("TERM");
  }
}

template <typename Child>
TerminalRun Run(const SlowTerminal& terminal, Child child) {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const std::string slave_name = ptsname(master);
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    BecomeSessionOnTerminal(slave_name.c_str(), terminal);
    child();
    _exit(127);
  }
  // The reader: each step takes what the rate allows since the start of reading, in pieces small
  // enough that the terminal's buffer fills as on a slow line.
  double read_from = start + terminal.stall_seconds;
  size_t taken = 0;
  bool exited = false;
  int status = 0;
  char buffer[4096];
  size_t typed = 0;
  for (;;) {
    while (typed < terminal.typed.size() && Now() >= start + terminal.typed[typed].at_seconds) {
      const std::string& keys = terminal.typed[typed++].bytes;
      (void)!write(master, keys.data(), keys.size());
    }
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      run.exit_seconds = Now() - start;
    }
    const double now = Now();
    // A run that has ended sends nothing more: its stall is over, what it sent is read now.
    if (exited && now < read_from) read_from = now;
    size_t allowed = sizeof buffer;
    if (now < read_from) {
      allowed = 0;
    } else if (terminal.bytes_per_second > 0) {
      const double may = (now - read_from) * static_cast<double>(terminal.bytes_per_second);
      allowed = may > static_cast<double>(taken)
                    ? std::min(sizeof buffer, static_cast<size_t>(may) - taken)
                    : 0;
    }
    if (allowed == 0) {
      usleep(1000);
      continue;
    }
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) {
      if (exited) break;  // nothing left to read and nobody to write it
      continue;
    }
    const ssize_t n = read(master, buffer, allowed);
    if (n <= 0) {
      if (exited) break;  // the slave side is closed once the child is gone: all read
      usleep(1000);
      continue;
    }
    run.bytes.append(buffer, static_cast<size_t>(n));
    taken += static_cast<size_t>(n);
    run.taken_seconds = Now() - start;
    run.reads.push_back({run.bytes.size(), run.taken_seconds});
  }
  if (!exited) waitpid(pid, &status, 0);
  close(master);
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace

TerminalRun RunOnSlowTerminal(const std::vector<std::string>& argv, const SlowTerminal& terminal) {
  return Run(terminal, [&argv] {
    std::vector<std::string> texts = argv;
    std::vector<char*> pointers;
    for (std::string& t : texts)
      pointers.push_back(t.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
  });
}

TerminalRun RunFunctionOnSlowTerminal(int (*fn)(), const SlowTerminal& terminal) {
  return Run(terminal, [fn] { _exit(fn()); });
}

}  // namespace kvr::testing
