// The usage screen shown when arguments are missing.
#pragma once

#include <cstddef>

#include "runtime/run_result.h"

namespace kvr {

// kGoOn when there are five arguments or more. Otherwise writes the usage screen into the
// console's window: kUsage, or kBreak when a keyboard break stopped it.
RunResult CheckSyntax();

// Writes the 18 lines of the usage screen at the cursor, in their colours: kGoOn, or kBreak right
// after the console write that found a keyboard break pending.
RunResult ShowUsage();

// The room PlainUsage needs, in bytes.
inline constexpr size_t kPlainUsageBytes = 18 * 80;

// Writes the usage screen's 18 lines into out (room for kPlainUsageBytes), without colours, each
// ended by a line feed; returns the length in bytes.
size_t PlainUsage(char* out);

}  // namespace kvr
