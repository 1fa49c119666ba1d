// Keyboard break (Ctrl-C) and the signals that end or stop the program while the terminal is ours.
#pragma once

namespace kvr {

// A function safe to call from a signal handler that gives the terminal back as it was.
using SignalRestorer = void (*)();

// Arms the handling: SIGINT only marks a break as pending; SIGTERM, SIGHUP and SIGQUIT run the
// restorer, then end the process by the same signal as usual; SIGTSTP (Ctrl-Z) runs the restorer,
// then stops the process as usual, and SIGCONT marks a resume as pending; SIGPIPE and SIGXFSZ are
// ignored, so a write to a closed pipe or past the file-size limit fails like any other write
// (EPIPE, EFBIG). A signal that was ignored at start stays ignored.
void InstallSignalHandling();

// Sets the restorer that the ending and stopping signals run (none at start).
void SetSignalRestorer(SignalRestorer restore);

// Whether a keyboard break has arrived since the start.
bool BreakPending();

// Whether the process was continued (after a stop) since the last TakeResume.
bool ResumePending();

// Returns ResumePending() and clears it.
bool TakeResume();

}  // namespace kvr
