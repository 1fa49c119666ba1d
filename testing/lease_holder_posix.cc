// The lease holder: a child process with a pipe back to the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testing/lease_holder.h"
#include "testing/signal_process.h"

namespace kvr::testing {

LeaseHolder::LeaseHolder(const std::string& path, int kind, bool give_up) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Nothing of the test's is held open here (a death test waits for its pipe to close), and the
    // holder ends with the process that made it.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != fds[1]) close(fd);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The break's signal is taken by sigtimedwait, never by a handler.
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    sigprocmask(SIG_BLOCK, &io, nullptr);
    const int fd = open(path.c_str(), O_RDONLY);
    const bool held = fd >= 0 && fcntl(fd, F_SETLEASE, kind) == 0;
    (void)!write(fds[1], held ? "T" : "F", 1);
    if (!held) _exit(1);
    const struct timespec patience = {120, 0};
    if (sigtimedwait(&io, nullptr, &patience) != SIGIO) _exit(2);
    if (!give_up) pause();
    fcntl(fd, F_SETLEASE, F_UNLCK);
    (void)!write(fds[1], "B", 1);
    _exit(0);
  }
  close(fds[1]);
  report_ = fds[0];
  char said = 0;
  taken_ = pid_ > 0 && read(report_, &said, 1) == 1 && said == 'T';
}

bool LeaseHolder::GaveUp(double seconds) {
  struct pollfd p = {report_, POLLIN, 0};
  char said = 0;
  return poll(&p, 1, static_cast<int>(seconds * 1000)) == 1 && read(report_, &said, 1) == 1 &&
         said == 'B';
}

LeaseHolder::~LeaseHolder() {
  if (pid_ > 0) {
    SignalProcess(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (report_ >= 0) close(report_);
}

}  // namespace kvr::testing
