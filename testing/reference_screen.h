// The console's cells as the program's own steps leave them, run in memory: what a terminal must
// end up showing after the real binary ran with the same arguments.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace kvr::testing {

// The cells after the banner and the report of args (path, start, stop, command, outfile) on a
// cols x rows console in memory: the dump for command "D", the listing of every type otherwise.
// The report writes outfile as the binary would. Valid until the next call.
const Screen& ReferenceScreen(const std::vector<std::string>& args, int cols = 80, int rows = 25);

}  // namespace kvr::testing
