// The one end of every run: what it does, in which order, and the exit status it ends with.
#pragma once

#include "runtime/run_result.h"

namespace kvr {

// Exit statuses of the program's own flow; a run-time error ends with its error number.
enum ExitStatus : int {
  kExitOk = 0,                // any dispatched command finished, "Unknown request!" included
  kExitUsage = 1,             // fewer than five arguments: the usage screen was shown
  kExitEmptyRange = 1,        // a typed listing whose first number is above its last
  kExitAnswerNotWritten = 1,  // the answer to --help or --version could not be written
  kExitBreak = 255,           // ended by a keyboard break
};

// The exit status result ends with, should no ending signal end the process first.
int ExitStatusOf(const RunResult& result);

// Ends the run that came to result (not kGoOn), in this order:
//   1. a keyboard break shows "^C" and a line end on the screen;
//   2. the whole lines the output file still holds are written out, never part of a line, and
//      nothing after a failure of the file; waiting while a slow reader keeps taking them, also
//      after a break or an ending signal;
//   3. the terminal is given back (its last drawing, its colours and modes), only while the
//      run's process group is the terminal's foreground group;
//   4. a run-time error's report goes to standard output;
//   5. the notes (end_notes.h), then a run-time error's line for people, go to standard error;
//   6. the process ends by the ending signal that came, otherwise with ExitStatusOf(result).
// Every wait of steps 2 and 3 shares one give-up time (end_wait.h): the end gives up once nothing
// was taken for it. A break or a first ending signal that arrives during them ends them at once,
// and so does (by its handler) an ending signal that comes at least 1 s after the first.
[[noreturn]] void EndRun(const RunResult& result);

}  // namespace kvr
