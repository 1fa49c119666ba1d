// The signals the program handles: keyboard break (Ctrl-C), the ending signals, stop and continue,
// window-size changes, and the write failures that must not kill it.
#pragma once

namespace kvr {

// A function safe to call from a signal handler that gives the terminal back as it was.
using SignalRestorer = void (*)();

// Arms the handling: SIGINT only marks a break as pending; the first of SIGTERM, SIGHUP and
// SIGQUIT only marks itself as the pending ending signal, a second one while that is pending runs
// the restorer and ends the process by that signal at once (the run is stuck where it cannot act).
// These four interrupt a waiting host call (EINTR) instead of restarting it. SIGTSTP (Ctrl-Z)
// runs the restorer, then stops the process as usual, and SIGCONT marks a resume as pending;
// SIGPIPE and SIGXFSZ are ignored, so a write to a closed pipe or past the file-size limit fails
// like any other write (EPIPE, EFBIG); SIGWINCH marks a resize as pending. A signal that was
// ignored at start stays ignored.
void InstallSignalHandling();

// Sets the restorer that Ctrl-Z and a second ending signal run (none at start).
void SetSignalRestorer(SignalRestorer restore);

// Whether a keyboard break has arrived since the start.
bool BreakPending();

// The ending signal (SIGTERM, SIGHUP or SIGQUIT) that arrived first, 0 when none has.
int PendingEndingSignal();

// Whether the process was continued (after a stop) since the last TakeResume; clears it.
bool TakeResume();

// Whether the window size changed since the last TakeResize; clears it.
bool TakeResize();

// Shows a keyboard break to the user before the program ends (the console's "^C"). Must not end
// the program itself.
using BreakNotice = void (*)();

// Sets the notice a break shows (none at start).
void SetBreakNotice(BreakNotice notice);

// Called at the end of every console write: a pending keyboard break shows its notice and ends the
// program with kExitBreak. A pending ending signal is left for ActOnPendingEnd, so that the line
// the screen has just been given reaches the output file first. Otherwise returns.
void ActOnPendingSignals();

// Called where the run's output is complete up to here (before each conference's fetch): a
// pending ending signal ends the program through the program end, which runs the clean-ups and
// then ends the process by that signal. Otherwise returns.
void ActOnPendingEnd();

// Called right before a host call that may wait long (a FIFO, a stuck pipe, a lease), and again
// when a signal interrupted it: a pending ending signal acts as in ActOnPendingEnd, a pending
// break as in ActOnPendingSignals. Returns when neither is pending; the caller then makes the
// call (again).
void ActOnSignalsAtWait();

// When an ending signal is pending: puts its default action back and raises it, so the process
// ends by that signal and its parent sees it. Returns when none is pending. The program end calls
// it once the clean-ups have run and its report is written.
void EndByPendingSignal();

}  // namespace kvr
