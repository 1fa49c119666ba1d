// Program end: the exit statuses of the main flow and the clean-ups that run on every way out.
#pragma once

#include <string_view>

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

// Runs the clean-ups, then ends the process with status (0 to 255). Never returns. Every end of
// the program comes here.
[[noreturn]] void EndProgram(int status);

// What an end leaves for people once the clean-ups have given the terminal back: a text for
// standard output and one for standard error, the latter in pieces written one after another.
// Texts are written as they are; one that cannot be written is dropped.
struct EndReport {
  std::string_view standard_output;
  std::string_view standard_error[5];
};

// Runs the clean-ups, writes report, then ends the process with status, as EndProgram.
[[noreturn]] void EndProgramWithReport(int status, const EndReport& report);

}  // namespace kvr
