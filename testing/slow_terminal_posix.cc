// The slow reader: a pseudo-terminal master read in small steps at a set rate.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "testing/program_run.h"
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

// A function run in a forked child on the terminal.
struct ForkedFunction {
  ForkedFunction(int (*fn)(), const std::string& slave_name, const SlowTerminal& terminal) {
    pid = fork();
    if (pid == 0) {
      BecomeSessionOnTerminal(slave_name.c_str(), terminal);
      _exit(fn());
    }
  }
  bool Ended() {
    if (!ended) ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended;
  }
  void Finish(TerminalRun& run) {
    if (!ended) waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  pid_t pid = -1;
  bool ended = false;
  int status = 0;
};

// A program run on the terminal by the one starter, its standard descriptors its own.
struct ProgramOnTerminal {
  ProgramOnTerminal(const std::vector<std::string>& argv, const std::string& slave_name,
                    const SlowTerminal& terminal)
      : program(StartOf(argv, slave_name, terminal)) {}
  static ProgramStart StartOf(const std::vector<std::string>& argv, const std::string& slave_name,
                              const SlowTerminal& terminal) {
    ProgramStart start{{argv.begin() + 1, argv.end()}, terminal.cwd};
    start.binary = argv[0];
    start.terminal = slave_name;
    start.environment = {terminal.term != nullptr ? std::string("TERM=") + terminal.term : "TERM"};
    start.give_up_seconds = terminal.give_up_seconds;
    return start;
  }
  bool Ended() const { return program.Ended(); }
  void Finish(TerminalRun& run) {
    const BinaryRun ended = program.Finish();
    run.exit_status = ended.exit_status;
    run.signal = ended.signal;
    run.out = ended.out;
  }
  StartedProgram program;
};

// Runs what Child starts on a new pseudo-terminal of the terminal's size, read as it says.
template <typename Child, typename Arg>
TerminalRun Run(const SlowTerminal& terminal, const Arg& arg) {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const std::string slave_name = ptsname(master);
  struct winsize size = {};
  size.ws_col = static_cast<unsigned short>(terminal.cols);
  size.ws_row = static_cast<unsigned short>(terminal.rows);
  ioctl(master, TIOCSWINSZ, &size);
  const double start = Now();
  Child child(arg, slave_name, terminal);
  // The reader: each step takes what the rate allows since the start of reading, in pieces small
  // enough that the terminal's buffer fills as on a slow line.
  double read_from = start + terminal.stall_seconds;
  size_t taken = 0;
  bool exited = false;
  char buffer[4096];
  size_t typed = 0;
  for (;;) {
    while (typed < terminal.typed.size() && Now() >= start + terminal.typed[typed].at_seconds) {
      const std::string& keys = terminal.typed[typed++].bytes;
      (void)!write(master, keys.data(), keys.size());
    }
    if (!exited && child.Ended()) {
      exited = true;
      run.exit_seconds = Now() - start;
    }
    const double now = Now();
    // A run that has ended sends nothing more: its stall is over, what it sent is read now.
    if (exited && now < read_from) read_from = now;
    size_t allowed = sizeof buffer;
    if (now < read_from) {
      allowed = 0;
    } else if (terminal.bytes_per_second > 0 && !(exited && terminal.rest_at_once)) {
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
  child.Finish(run);
  close(master);
  return run;
}

}  // namespace

TerminalRun RunOnSlowTerminal(const std::vector<std::string>& argv, const SlowTerminal& terminal) {
  return Run<ProgramOnTerminal>(terminal, argv);
}

TerminalRun RunFunctionOnSlowTerminal(int (*fn)(), const SlowTerminal& terminal) {
  return Run<ForkedFunction>(terminal, fn);
}

}  // namespace kvr::testing
