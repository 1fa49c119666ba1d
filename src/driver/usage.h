// The usage screen shown when arguments are missing.
#pragma once

#include "runtime/run_result.h"

namespace kvr {

// kGoOn when there are five arguments or more. Otherwise writes the usage screen into the
// console's window and notes kTooFewArgumentsMessage for standard error: kUsage, or kBreak (no
// note) when a keyboard break stopped it.
RunResult CheckSyntax();

// Writes the 18 lines of the usage screen at the cursor, in their colours: kGoOn, or kBreak right
// after the console write that found a keyboard break pending.
RunResult ShowUsage();

}  // namespace kvr
