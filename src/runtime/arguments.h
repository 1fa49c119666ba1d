// The program's command-line arguments, as the host handed them over.
#pragma once

#include <string_view>

namespace kvr {

// Takes the host's argv for the rest of the run. Each element after the program's name is one
// argument, exactly as given; empty elements are dropped, so every argument has at least one
// character. The array is compacted in place and must live until the program ends.
void SetProgramArguments(int argc, char** argv);

// The number of arguments (0 or more).
int ArgumentCount();

// Argument n, counted from 1, whole and unchanged; an empty text when there are fewer than n.
// data() is always NUL-terminated, so a name can be handed to the host as it is.
std::string_view ArgumentText(int n);

}  // namespace kvr
