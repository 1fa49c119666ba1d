// Starts the program with fork and exec and watches it through /proc.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "testing/background_run.h"

namespace kvr::testing {
namespace {

void LimitTo(int resource, long value) {
  if (value < 0) return;
  const struct rlimit limit = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

}  // namespace

BackgroundRun::BackgroundRun(const std::vector<std::string>& args, const RunOptions& options,
                             int uid) {
  const std::string out_path = capture_.Path("out"), err_path = capture_.Path("err");
  BinaryArguments binary(args);
  pid = fork();
  if (pid == 0) {
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    LimitTo(RLIMIT_NOFILE, options.max_open_files);
    LimitTo(RLIMIT_FSIZE, options.max_file_bytes);
    LimitTo(RLIMIT_CORE, 0);  // SIGQUIT leaves no core behind
    for (int fd = 3; fd < 1024; ++fd)
      close(fd);
    // The signals a test sends act as they do for a user's run.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      signal(sig, SIG_DFL);
    if (uid >= 0 && (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0))
      _exit(125);
    execv(binary.argv[0], binary.argv.data());
    _exit(127);
  }
}

BackgroundRun::~BackgroundRun() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

long CurrentCall(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  long number = -1;
  if (std::fscanf(f, "%ld", &number) != 1) number = -1;
  std::fclose(f);
  return number;
}

void SignalWhenInCall(pid_t target, long number, int sig) {
  if (fork() != 0) return;
  for (int fd = 3; fd < 1024; ++fd)
    close(fd);
  for (int waited = 0; waited < 6000; ++waited) {
    if (CurrentCall(target) == number) {
      usleep(20000);
      if (CurrentCall(target) == number) {
        kill(target, sig);
        _exit(0);
      }
    }
    usleep(5000);
  }
  _exit(1);
}

bool BackgroundRun::WaitInCall(long number, double seconds) const {
  for (int waited = 0; waited < seconds * 200; ++waited) {
    // Seen twice in a row, so not a call passed through on the way.
    if (CurrentCall(pid) == number) {
      usleep(20000);
      if (CurrentCall(pid) == number) return true;
    }
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return false;
    usleep(5000);
  }
  return false;
}

void BackgroundRun::Signal(int sig) const {
  kill(pid, sig);
}

BinaryRun BackgroundRun::Wait(double seconds) {
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < seconds * 100 && ended == 0; ++waited) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0) usleep(10000);
  }
  return Outcome(ended, status);
}

BinaryRun BackgroundRun::WaitForEnd() {
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  return Outcome(ended, status);
}

BinaryRun BackgroundRun::Outcome(pid_t ended, int status) {
  BinaryRun run;
  if (ended == pid) {
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    pid = -1;
  }
  run.out = ReadFile(capture_.Path("out"));
  run.err = ReadFile(capture_.Path("err"));
  return run;
}

}  // namespace kvr::testing
