// Signal handlers: the break, the ending signals and a continue only set a flag; Ctrl-Z, and an
// ending signal that finds the run stuck, restore and re-raise.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

#include "runtime/signals.h"

namespace kvr {
namespace {

volatile sig_atomic_t g_break_pending = 0;
volatile sig_atomic_t g_ending_signal = 0;
volatile sig_atomic_t g_end_requests = 0;
volatile sig_atomic_t g_resume_pending = 0;
volatile sig_atomic_t g_resize_pending = 0;
// When the first ending signal came; read and written by the ending handler alone, which the
// other ending signals cannot interrupt.
long long g_first_ending_at = 0;
volatile SignalRestorer g_restorer = nullptr;

long long Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void OnBreak(int) {
  g_break_pending = 1;
  g_end_requests = g_end_requests + 1;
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

// Ctrl-Z ends a waiting call with EINTR rather than restarting it: an ending signal that comes
// while the run is stopped (bash's kill on a stopped job sends SIGTERM, then SIGCONT) is handled
// before the restarted call would have begun, and the call would then wait on as if none had come.
constexpr int kStopFlags = 0;

// Ctrl-Z: the terminal goes back as it was and the process stops until it is continued. Where
// nobody does job control (an orphaned process group) the kernel drops the stop instead. Either
// way, once the stop is over or dropped, the handler is armed again for the next Ctrl-Z and a
// resume is pending, so the run takes the terminal back at once.
void OnStop(int sig) {
  const SignalRestorer restore = g_restorer;
  if (restore != nullptr) restore();
  SetDefault(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the stop takes effect here, or is dropped
  sigprocmask(SIG_BLOCK, &only, nullptr);
  struct sigaction action = {};
  action.sa_handler = OnStop;
  action.sa_flags = kStopFlags;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  g_resume_pending = 1;
}

// Every ending signal waits for the run's next check: two that come together (a command and then
// its process group, SIGTERM then SIGHUP) are one request. Only one that comes long after the
// first finds the run stuck where it cannot act, and ends it now.
void OnEnding(int sig) {
  if (g_ending_signal == 0) {
    g_end_requests = g_end_requests + 1;
    g_first_ending_at = Now();
    g_ending_signal = sig;
    return;
  }
  if (Now() - g_first_ending_at >= kStuckNanoseconds) RestoreAndRaise(sig);
}

// A signal ignored when the program started (nohup, a background job) stays ignored.
void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction current = {};
  if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  if (handler == OnEnding) {
    for (int other : {SIGTERM, SIGHUP, SIGQUIT})
      sigaddset(&action.sa_mask, other);
  }
  sigaction(sig, &action, nullptr);
}

// Continued after a stop of any kind (SIGSTOP too): the terminal may show anything now.
void OnContinue(int) {
  g_resume_pending = 1;
}

}  // namespace

void InstallSignalHandling() {
  // Without SA_RESTART, so any host call they interrupt ends with EINTR and the run can act. The
  // one wait's poll ends so either way; no open or write to the output file blocks any more.
  Handle(SIGINT, OnBreak, 0);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT})
    Handle(sig, OnEnding, 0);
  Handle(SIGTSTP, OnStop, kStopFlags);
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

bool EndRequested() {
  return g_break_pending != 0 || g_ending_signal != 0;
}

int EndRequests() {
  return g_end_requests;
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

}  // namespace kvr
