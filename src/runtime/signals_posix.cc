// Signal handlers: the break and a continue only set a flag; the ending and stopping signals
// restore and re-raise.
#include <signal.h>

#include <initializer_list>

#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

volatile sig_atomic_t g_break_pending = 0;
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

// An ending signal, or Ctrl-Z: the terminal goes back as it was first. The handler was reset to
// the default on entry, so the signal raised again ends or stops the process as usual.
void OnEndingOrStop(int sig) {
  const SignalRestorer restore = g_restorer;
  if (restore != nullptr) restore();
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

// The stop reset the Ctrl-Z handler to the default; it is armed again for the next one.
void OnContinue(int) {
  g_resume_pending = 1;
  Handle(SIGTSTP, OnEndingOrStop, SA_RESTART | SA_RESETHAND);
}

}  // namespace

void InstallSignalHandling() {
  Handle(SIGINT, OnBreak, SA_RESTART);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
    Handle(sig, OnEndingOrStop, SA_RESTART | SA_RESETHAND);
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

bool ResumePending() {
  return g_resume_pending != 0;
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

}  // namespace kvr
