// The process's standard descriptors at start and its end, with the host's calls.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "runtime/process.h"

namespace kvr {

void OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one, since every one below it is open by now. Read-only,
    // so a write to it still fails as on a closed descriptor (EBADF) and is told as such.
    const int opened = open("/dev/null", O_RDONLY | O_NOCTTY);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

void EndProcess(int status, int ending_signal) {
  if (ending_signal != 0) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(ending_signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, ending_signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(ending_signal);
  }
  _exit(status & 0xFF);
}

}  // namespace kvr
