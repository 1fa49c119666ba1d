// Signal handlers: the break, the ending signals and a continue only set a flag; Ctrl-Z, and an
// ending signal that comes while another is pending, restore and re-raise.
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

volatile sig_atomic_t g_break_pending = 0;
volatile sig_atomic_t g_ending_signal = 0;
volatile sig_atomic_t g_resume_pending = 0;
volatile sig_atomic_t g_resize_pending = 0;
volatile SignalRestorer g_restorer = nullptr;
BreakNotice g_break_notice = nullptr;

void OnBreak(int) {
  g_break_pending = 1;
}

void OnResize(int) {
  g_resize_pending = 1;
}

void SetDefault(int sig) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// The terminal goes back as it was, then the signal, raised again with its default action, ends
// or stops the process once this handler returns (it is blocked until then).
void RestoreAndRaise(int sig) {
  const SignalRestorer restore = g_restorer;
  if (restore != nullptr) restore();
  SetDefault(sig);
  raise(sig);
}

// The first ending signal waits for the run's next safe point; a second one means the run has not
// reached one (a wait it cannot interrupt), and ends it now.
void OnEnding(int sig) {
  if (g_ending_signal == 0) {
    g_ending_signal = sig;
    return;
  }
  RestoreAndRaise(sig);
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

// The stop reset the Ctrl-Z handler to the default; it is armed again for the next one.
void OnContinue(int) {
  g_resume_pending = 1;
  Handle(SIGTSTP, RestoreAndRaise, SA_RESTART);
}

}  // namespace

void InstallSignalHandling() {
  // Without SA_RESTART a wait on a FIFO or a stuck pipe returns EINTR, so the run can act.
  Handle(SIGINT, OnBreak, 0);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT})
    Handle(sig, OnEnding, 0);
  Handle(SIGTSTP, RestoreAndRaise, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGPIPE, SIG_IGN, 0);
  Handle(SIGXFSZ, SIG_IGN, 0);
}

void SetSignalRestorer(SignalRestorer restore) {
  g_restorer = restore;
}

bool BreakPending() {
  return g_break_pending != 0;
}

int PendingEndingSignal() {
  return g_ending_signal;
}

bool TakeResume() {
  if (g_resume_pending == 0) return false;
  g_resume_pending = 0;
  return true;
}

bool TakeResize() {
  if (g_resize_pending == 0) return false;
  g_resize_pending = 0;
  return true;
}

void SetBreakNotice(BreakNotice notice) {
  g_break_notice = notice;
}

void ActOnPendingSignals() {
  if (g_break_pending == 0) return;
  if (g_break_notice != nullptr) g_break_notice();
  EndProgram(kExitBreak);
}

void ActOnPendingEnd() {
  const int sig = g_ending_signal;
  // The status only counts if the signal cannot end the process (it never is then).
  if (sig != 0) EndProgram(128 + sig);
}

void ActOnSignalsAtWait() {
  ActOnPendingEnd();
  ActOnPendingSignals();
}

void EndByPendingSignal() {
  const int sig = g_ending_signal;
  if (sig == 0) return;
  SetDefault(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

}  // namespace kvr
