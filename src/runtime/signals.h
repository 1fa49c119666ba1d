// The signals the program handles: keyboard break (Ctrl-C), the ending signals, stop and continue,
// window-size changes, and the write failures that must not kill it.
#pragma once

namespace kvr {

// A function safe to call from a signal handler that gives the terminal back as it was.
using SignalRestorer = void (*)();

// Arms the handling: SIGINT only marks a break as pending; SIGTERM, SIGHUP and SIGQUIT only mark
// the first of them as the pending ending signal, so the run ends at its next check with every
// whole line kept. Only an ending signal that comes at least kStuckNanoseconds after the first
// runs the restorer and ends the process by that signal at once: the run is stuck where it cannot
// act. These four interrupt a waiting host call (EINTR) instead of restarting it. SIGTSTP (Ctrl-Z)
// runs the restorer, then stops the process as usual (a waiting call then ends with EINTR, so an
// ending signal that comes while stopped is seen), and marks a resume as pending once the stop is
// over or the kernel dropped it (nobody does job control); SIGCONT marks a resume as pending;
// SIGPIPE and SIGXFSZ are ignored, so a write to a closed pipe or past the file-size limit fails
// like any other write (EPIPE, EFBIG); SIGWINCH marks a resize as pending. A signal that was
// ignored at start stays ignored.
void InstallSignalHandling();

// How long after the first ending signal a further one ends the process at once.
inline constexpr long long kStuckNanoseconds = 1000000000;

// Sets the restorer that Ctrl-Z and an ending signal for a stuck run call (none at start). The one
// hook from here up to the console: a signal handler can reach the terminal no other way.
void SetSignalRestorer(SignalRestorer restore);

// Whether a keyboard break has arrived since the start.
bool BreakPending();

// The ending signal (SIGTERM, SIGHUP or SIGQUIT) that arrived first, 0 when none has.
int PendingEndingSignal();

// Whether a break or an ending signal is pending: the run is to end.
bool EndRequested();

// How many requests to end have arrived since the start: each break, and the first ending signal
// (those that come together with it are the same request); a wait that must end when one arrives
// compares it with the count taken when it began.
int EndRequests();

// Whether the process was continued (after a stop) since the last TakeResume; clears it.
bool TakeResume();

// Whether the window size changed since the last TakeResize; clears it.
bool TakeResize();

}  // namespace kvr
