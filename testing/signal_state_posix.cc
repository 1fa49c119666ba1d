// Default signal dispositions and an empty mask.
#include <signal.h>

#include <initializer_list>

#include "testing/signal_state.h"

namespace kvr::testing {

void UseDefaultSignalState() {
  // The program's own (runtime/signals_posix.cc), then those only tests send.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE,
                        SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2}) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace kvr::testing
