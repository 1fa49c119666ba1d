// GNU screen inside one tmux server, seen through a second.
#include <stdlib.h>
#include <unistd.h>

#include "testing/screen_pane.h"

namespace kvr::testing {
namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

bool GnuScreenAvailable() {
  return TmuxAvailable() && system("screen -v >/dev/null 2>&1") == 0;
}

ScreenPane::ScreenPane(int cols, int rows, const std::string& command) {
  // -U: UTF-8 inside and out, whatever the locale; -c /dev/null: no one's screenrc.
  inner = std::make_unique<TmuxPane>(cols, rows,
                                     "exec screen -U -q -c /dev/null sh -c " + Quote(command));
  // tmux's capture leaves out the colours of cells erased to a row's end; attached through a
  // terminal without background colour erase, the first server writes them as blanks instead.
  outer = std::make_unique<TmuxPane>(cols, rows,
                                     "exec env -u TMUX tmux -L " + inner->socket + " attach -t t");
  for (int i = 0; i < 200 && inner->Tmux("list-clients").empty(); ++i)
    usleep(10000);
}

TerminalEmulator ScreenPane::Capture() const {
  return outer->Capture();
}

}  // namespace kvr::testing
