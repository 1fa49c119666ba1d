// The terminal's own description: its type as the environment names it and what the terminal
// database says of that type.
#pragma once

#include "console/terminal_traits.h"

namespace kvr {

// The terminal type (TERM) as the program found it at start: read once, at the first call; null
// when the environment names none.
const char* TerminalType();

// What the terminal database's entry for type declares. No traits (no screen) for a null or empty
// type, a type without an entry, or no database at all (also a build without one). Writes nothing
// to any terminal and allocates nothing that outlives the call.
TerminalTraits ReadTerminalTraits(const char* type);

}  // namespace kvr
