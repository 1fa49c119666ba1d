// The signals the program handles: keyboard break (Ctrl-C), the ending signals, stop and continue,
// window-size changes, and the write failures that must not kill it.
#pragma once

namespace kvr {

// A function safe to call from a signal handler that gives the terminal back as it was.
using SignalRestorer = void (*)();

// Arms the handling: SIGINT only marks a break as pending; SIGTERM, SIGHUP and SIGQUIT run the
// restorer, then end the process by the same signal as usual; SIGTSTP (Ctrl-Z) runs the restorer,
// then stops the process as usual, and SIGCONT marks a resume as pending; SIGPIPE and SIGXFSZ are
// ignored, so a write to a closed pipe or past the file-size limit fails like any other write
// (EPIPE, EFBIG); SIGWINCH marks a resize as pending. A signal that was ignored at start stays
// ignored.
void InstallSignalHandling();

// Sets the restorer that the ending and stopping signals run (none at start).
void SetSignalRestorer(SignalRestorer restore);

// Whether a keyboard break has arrived since the start.
bool BreakPending();

// Whether the process was continued (after a stop) since the last TakeResume.
bool ResumePending();

// Returns ResumePending() and clears it.
bool TakeResume();

// Whether the window size changed since the last TakeResize; clears it.
bool TakeResize();

// Shows a keyboard break to the user before the program ends (the console's "^C"). Must not end
// the program itself.
using BreakNotice = void (*)();

// Sets the notice a break shows (none at start).
void SetBreakNotice(BreakNotice notice);

// Called at each safe point of the run (the end of every console write): a pending keyboard break
// shows its notice and ends the program with kExitBreak. Otherwise returns.
void ActOnPendingSignals();

}  // namespace kvr
