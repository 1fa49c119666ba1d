// What the terminal type the environment names (TERM) says about drawing at all.
#pragma once

namespace kvr {

// Whether the terminal type leaves no screen to draw on: none, empty, or a terminal that only
// prints (dumb). The run is then as without a terminal.
bool TerminalTypeDrawsNothing(const char* type);

}  // namespace kvr
