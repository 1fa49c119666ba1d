// The usage screen shown when arguments are missing.
#pragma once

namespace kvr {

// Returns at once when there are five arguments or more. Otherwise writes the usage screen into
// the console's window and ends the program with exit status 1.
void CheckSyntax();

// Writes the 18 lines of the usage screen at the cursor, in their colours.
void ShowUsage();

}  // namespace kvr
