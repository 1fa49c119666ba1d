// Starts the program with fork and exec, watches it through /proc and waits for it on a pidfd.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// This C library's header leaves out the C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/signal_state.h"

namespace kvr::testing {
namespace {

void LimitTo(int resource, long value) {
  if (value < 0) return;
  const struct rlimit limit = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

// Closes every descriptor from first up.
void CloseFrom(int first) {
  if (close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  for (int fd = first; fd < 65536; ++fd)
    close(fd);
}

// Puts the open descriptor from on fd and closes from; false when that failed.
bool MoveTo(int from, int fd) {
  if (from < 0) return false;
  if (from == fd) return true;
  const bool moved = dup2(from, fd) == fd;
  close(from);
  return moved;
}

// Makes descriptor fd (closed now, as are those above it) what kind says; captured is a copy of
// the file opened for it. Returns false when that failed.
bool MakeDescriptor(int fd, StandardDescriptor kind, int captured) {
  switch (kind) {
    case StandardDescriptor::kCaptured:
      return dup2(captured, fd) == fd;
    case StandardDescriptor::kClosed:
      return true;
    case StandardDescriptor::kFull:
      return MoveTo(open("/dev/full", O_WRONLY), fd);
    case StandardDescriptor::kClosedPipe: {
      int ends[2];
      if (pipe(ends) != 0) return false;
      close(ends[0]);
      return MoveTo(ends[1], fd);
    }
  }
  return false;
}

// Copies the binary at from into dir (made reachable by anyone), returns the copy's path, or
// from itself when the copy failed.
std::string ReachableCopy(const std::string& from, const std::string& dir) {
  chmod(dir.c_str(), 0755);
  const std::string to = dir + "/" + from.substr(from.rfind('/') + 1);
  WriteFile(to, ReadFile(from));
  if (chmod(to.c_str(), 0755) != 0) return from;
  return to;
}

// Makes every write, writev, pwrite and pwritev to descriptor from or above return 0 unwritten:
// a seccomp filter that answers those calls with "error 0", kept across exec. False when the host
// refused it.
bool MakeWritesTakeNothing(int from) {
  const auto number = [](long call) { return static_cast<uint32_t>(call); };
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number(SYS_write), 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number(SYS_writev), 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number(SYS_pwrite64), 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number(SYS_pwritev), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // The descriptor: the low half of the first argument.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, static_cast<uint32_t>(from), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// In the child: everything the start asks, then exec; never returns.
[[noreturn]] void BecomeTheRun(const ProgramStart& start, const std::string& out_path,
                               const std::string& err_path, char* const* argv) {
  setsid();
  // Opened with no other terminal: it becomes the session's controlling one, which outlives the
  // descriptor closed below.
  if (!start.terminal.empty() && open(start.terminal.c_str(), O_RDWR) < 0) _exit(126);
  // Opened high, so none of them takes a standard descriptor's number.
  const int in = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 100);
  const int out = fcntl(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), F_DUPFD, 101);
  const int err = fcntl(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), F_DUPFD, 102);
  for (int fd = 0; fd < 100; ++fd)
    close(fd);
  const bool made = MakeDescriptor(0, start.in, in) && MakeDescriptor(1, start.out, out) &&
                    MakeDescriptor(2, start.err, err);
  CloseFrom(3);
  if (!made) _exit(125);
  if (start.occupied_through >= 3) {
    LimitTo(RLIMIT_NOFILE, start.occupied_through + 64L);
    const int null = open("/dev/null", O_RDONLY);
    for (int fd = null + 1; fd <= start.occupied_through; ++fd) {
      if (dup2(null, fd) != fd) _exit(125);
    }
  }
  if (!start.cwd.empty() && chdir(start.cwd.c_str()) != 0) _exit(126);
  if (start.umask >= 0) umask(static_cast<mode_t>(start.umask));
  LimitTo(RLIMIT_NOFILE, start.max_open_files);
  LimitTo(RLIMIT_FSIZE, start.max_file_bytes);
  LimitTo(RLIMIT_CORE, 0);  // SIGQUIT leaves no core behind
  // The signals act as they do for a user's run: whatever the program does about them is its own
  // doing, not inherited from the test.
  UseDefaultSignalState();
  if (start.uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(start.uid)) != 0 ||
                         setuid(static_cast<uid_t>(start.uid)) != 0))
    _exit(125);
  for (const std::string& change : start.environment) {
    const size_t equals = change.find('=');
    if (equals == std::string::npos) {
      unsetenv(change.c_str());
    } else {
      setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
    }
  }
  if (start.writes_take_nothing_from >= 0 && !MakeWritesTakeNothing(start.writes_take_nothing_from))
    _exit(125);
  execv(argv[0], argv);
  _exit(127);
}

// Whether number is the host's number of one of the calls call stands for: the C library's names
// for them, only those this architecture has.
bool IsNumberOf(long number, HostCall call) {
  switch (call) {
    case HostCall::kOpen:
      return number == SYS_openat
#ifdef SYS_open
             || number == SYS_open
#endif
#ifdef SYS_openat2
             || number == SYS_openat2
#endif
          ;
    case HostCall::kPoll:
      return number == SYS_ppoll || number == SYS_pselect6
#ifdef SYS_poll
             || number == SYS_poll
#endif
#ifdef SYS_select
             || number == SYS_select
#endif
          ;
    case HostCall::kWrite:
      return number == SYS_write || number == SYS_writev;
  }
  return false;
}

// The number of the system call the process pid is in, as the kernel tells it in the first field
// of /proc/pid/syscall (on every architecture); -1 when it runs ("running"), is outside a call
// ("-1 ...") or cannot be told.
long CallNumber(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  long number = -1;
  if (std::fscanf(f, "%ld", &number) != 1) number = -1;
  std::fclose(f);
  return number;
}

std::string CommandLine(const ProgramStart& start) {
  std::string line = start.binary;
  for (const std::string& arg : start.args)
    line += " '" + arg + "'";
  return line;
}

}  // namespace

double MonotonicSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

StartedProgram::StartedProgram(const ProgramStart& start) : start_(start) {
  deadline_ = MonotonicSeconds() + start.give_up_seconds;
  const std::string out_path = capture_.Path("out"), err_path = capture_.Path("err");
  std::vector<std::string> texts{start.uid >= 0 ? ReachableCopy(start.binary, copy_.path)
                                                : start.binary};
  texts.insert(texts.end(), start.args.begin(), start.args.end());
  std::vector<char*> argv;
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  pid = fork();
  if (pid == 0) BecomeTheRun(start_, out_path, err_path, argv.data());
  // The run leads a session of its own (BecomeTheRun), so its group is the harness's to end.
  NoteOwnGroup(pid);
}

StartedProgram::~StartedProgram() {
  if (pid > 0) {
    SignalGroup(pid, SIGKILL);
    SignalProcess(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ForgetOwnGroup(pid);
  }
}

bool StartedProgram::Ended() const {
  siginfo_t info = {};
  return pid <= 0 ||
         (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid);
}

bool StartedProgram::WaitInCall(HostCall call) const {
  while (MonotonicSeconds() < deadline_ && !Ended()) {
    if (InCall(pid, call)) {
      usleep(20000);
      if (InCall(pid, call)) return true;
    }
    usleep(2000);
  }
  return false;
}

void StartedProgram::Signal(int sig) const {
  if (pid > 0) SignalProcess(pid, sig);
}

BinaryRun StartedProgram::Finish() {
  BinaryRun run;
  if (pid <= 0) return run;
  const int pidfd = pidfd_open(pid, 0);
  int status = 0;
  pid_t ended = 0;
  for (;;) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended != 0 && !(ended < 0 && errno == EINTR)) break;
    const double left = deadline_ - MonotonicSeconds();
    if (left <= 0) break;
    if (pidfd >= 0) {
      struct pollfd p = {pidfd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min(left * 1000 + 1, 1000.0)));
    } else {
      usleep(1000);
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (ended != pid) {
    ADD_FAILURE() << "gave up on " << CommandLine(start_) << " after " << start_.give_up_seconds
                  << " s: killed";
    run.gave_up = true;
    SignalGroup(pid, SIGKILL);
    SignalProcess(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ForgetOwnGroup(pid);
  pid = -1;
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (start_.out == StandardDescriptor::kCaptured) run.out = ReadFile(capture_.Path("out"));
  if (start_.err == StandardDescriptor::kCaptured) run.err = ReadFile(capture_.Path("err"));
  return run;
}

BinaryRun RunProgram(const ProgramStart& start) {
  StartedProgram run(start);
  return run.Finish();
}

bool DescriptorsCanReach(int fd) {
  // Tried in a child: the test's own limit stays as it is.
  const pid_t child = fork();
  if (child == 0) {
    const struct rlimit limit = {static_cast<rlim_t>(fd) + 64, static_cast<rlim_t>(fd) + 64};
    _exit(setrlimit(RLIMIT_NOFILE, &limit) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool InCall(pid_t pid, HostCall call) {
  const long number = CallNumber(pid);
  return number >= 0 && IsNumberOf(number, call);
}

bool InSomeCall(pid_t pid) {
  return CallNumber(pid) >= 0;
}

void SignalWhenInCall(pid_t target, HostCall call, int sig) {
  if (fork() != 0) return;
  CloseFrom(3);
  // A watcher of its own parent goes with it: a death test's child ends without waiting for it.
  if (target == getppid()) prctl(PR_SET_PDEATHSIG, SIGKILL);
  char alive[64];
  std::snprintf(alive, sizeof alive, "/proc/%d", static_cast<int>(target));
  const double deadline = MonotonicSeconds() + 30;
  while (MonotonicSeconds() < deadline && access(alive, F_OK) == 0) {
    if (InCall(target, call)) {
      usleep(20000);
      if (InCall(target, call)) {
        SignalProcess(target, sig);
        _exit(0);
      }
    }
    usleep(2000);
  }
  _exit(1);
}

}  // namespace kvr::testing
