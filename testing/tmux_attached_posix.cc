// Captures a tmux pane through a client attached from a second tmux server.
#include <unistd.h>

#include <string>

#include "testing/tmux_attached.h"

namespace kvr::testing {
namespace {

std::string CursorOf(const TmuxPane& pane) {
  return pane.Tmux("display -p -t t '#{cursor_x} #{cursor_y}'");
}

// Every cell of the pane, trailing blanks and their colours included.
std::string CellsOf(const TmuxPane& pane) {
  return pane.Tmux("capture-pane -p -e -N -t t");
}

}  // namespace

TerminalEmulator CaptureAttached(const TmuxPane& pane, double seconds) {
  // The client must not resize the window it attaches to (the outer pane is a row shorter until
  // its status line is off): what the window holds would move.
  pane.Tmux("set -g window-size manual");
  // screen-256color: no background colour erase, so the client draws erased cells one by one,
  // and the sixteen colours as themselves rather than bold.
  const TmuxPane outer(
      pane.cols, pane.rows,
      "TERM=screen-256color TMUX= exec tmux -u -S " + ShellQuote(pane.socket) + " attach -t t");
  const std::string text = pane.CaptureText(), cursor = CursorOf(pane);
  std::string cells;
  for (int waited = 0; waited < seconds * 100; ++waited) {
    usleep(10000);
    if (outer.CaptureText() != text || CursorOf(outer) != cursor) continue;
    // The colours of a row's tail are drawn after its last glyph: the same twice is the end.
    const std::string now = CellsOf(outer);
    if (now == cells) break;
    cells = now;
  }
  return EmulatorOfCapture(pane.cols, pane.rows, cells, cursor);
}

}  // namespace kvr::testing
