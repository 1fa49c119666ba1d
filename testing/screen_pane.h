// GNU screen as a test terminal: it runs in a tmux pane with its own default settings (no
// background colour erase), and a second tmux server attached to that pane shows every cell as
// written, so a capture sees each cell's colours.
#pragma once

#include <string>

#include "testing/tmux_pane.h"

namespace kvr::testing {

// Whether GNU screen can be used here.
bool GnuScreenAvailable();

struct ScreenPane {
  // GNU screen of cols x rows, no configuration file read, running command under sh.
  ScreenPane(int cols, int rows, const std::string& command);

  // What a user of the terminal sees: glyphs, colours (the terminal's own background told apart
  // from black) and the cursor.
  TerminalEmulator Capture() const;

  TmuxPane pane;  // the pane GNU screen runs in
};

}  // namespace kvr::testing
