// What a terminal attached to a tmux pane shows, the backgrounds of erased cells included.
#pragma once

#include "testing/terminal_emulator.h"
#include "testing/tmux_pane.h"

namespace kvr::testing {

// The pane's cells and cursor as a second tmux server, whose pane of the same size runs a client
// attached to pane's session, shows them. A pane's own capture leaves out the background of cells
// erased to a row's end and of rows scrolled in; the attached client draws those cells as blanks
// that its own pane keeps. Waits (up to seconds) until the client shows pane's text and cursor;
// the cells are as far as it got then. Sets the window size of pane's server to manual.
TerminalEmulator CaptureAttached(const TmuxPane& pane, double seconds = 10);

}  // namespace kvr::testing
