// Program end: the exit statuses of the main flow and the clean-ups that run on every way out.
#pragma once

namespace kvr {

// Exit statuses that the program's own flow ends with; a run-time error ends with its error number.
enum ExitStatus : int {
  kExitOk = 0,          // any dispatched command finished, "Unknown request!" included
  kExitUsage = 1,       // fewer than five arguments: the usage screen was shown
  kExitEmptyRange = 1,  // a typed listing whose first number is above its last
  kExitBreak = 255,     // ended by a keyboard break
};

// A clean-up run at program end. It must not end the program itself.
using ExitProc = void (*)();

// Registers fn to run at program end; the newest registered runs first. Holds up to 8 clean-ups;
// further ones are not kept.
void RegisterExitProc(ExitProc fn);

// Runs every registered clean-up once, newest first. A second call runs none.
void RunExitProcs();

// Runs the clean-ups, then ends the process with status (0 to 255). Never returns.
[[noreturn]] void EndProgram(int status);

}  // namespace kvr
