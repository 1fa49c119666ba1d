// Signal handlers: the break only sets a flag; the ending signals restore and re-raise.
#include <signal.h>

#include <initializer_list>

#include "runtime/keyboard_break.h"

namespace kvr {
namespace {

volatile sig_atomic_t g_break_pending = 0;
volatile SignalRestorer g_restorer = nullptr;

void OnBreak(int) {
  g_break_pending = 1;
}

void OnEndingSignal(int sig) {
  const SignalRestorer restore = g_restorer;
  if (restore != nullptr) restore();
  // The handler was reset to the default on entry; the signal is delivered once this returns.
  raise(sig);
}

// A signal ignored when the program started (nohup, a background job) stays ignored.
void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction current = {};
  if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalHandling() {
  Handle(SIGINT, OnBreak, SA_RESTART);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT})
    Handle(sig, OnEndingSignal, SA_RESTART | SA_RESETHAND);
  Handle(SIGPIPE, SIG_IGN, 0);
  Handle(SIGXFSZ, SIG_IGN, 0);
}

void SetSignalRestorer(SignalRestorer restore) {
  g_restorer = restore;
}

bool BreakPending() {
  return g_break_pending != 0;
}

}  // namespace kvr
