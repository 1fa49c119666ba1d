// GNU screen inside a tmux pane, captured through a client attached from a second tmux server.
#include <stdlib.h>
#include <unistd.h>

#include "testing/screen_pane.h"
#include "testing/tmux_attached.h"

namespace kvr::testing {

bool GnuScreenAvailable() {
  return TmuxAvailable() && system("screen -v >/dev/null 2>&1") == 0;
}

ScreenPane::ScreenPane(int cols, int rows, const std::string& command)
    // -U: UTF-8 inside and out, whatever the locale; -c /dev/null: no one's screenrc.
    : pane(cols, rows, "exec screen -U -q -c /dev/null sh -c " + ShellQuote(command)) {}

TerminalEmulator ScreenPane::Capture() const {
  // tmux's own capture leaves out the colours of cells erased to a row's end.
  return CaptureAttached(pane);
}

}  // namespace kvr::testing
