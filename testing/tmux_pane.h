// A real terminal for tests: a tmux pane of a given size running one shell command.
#pragma once

#include <sys/types.h>

#include <string>

#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"

namespace kvr::testing {

// Whether tmux can be used here.
bool TmuxAvailable();

// s as one word for sh, in single quotes.
std::string ShellQuote(const std::string& s);

// A terminal of cols x rows showing cells, the rows capture-pane -p -e -N printed, with its
// cursor where cursor ("x y", 0-based, as display prints #{cursor_x} #{cursor_y}) says and the
// colours reset.
TerminalEmulator EmulatorOfCapture(int cols, int rows, const std::string& cells,
                                   const std::string& cursor);

struct TmuxPane {
  // Starts a tmux server of its own, its socket in a directory of its own, with one pane of cols
  // x rows running command under sh.
  TmuxPane(int cols, int rows, const std::string& command);
  // Kills the server and waits for its end (killing it outright if it lingers), then removes its
  // socket with its directory: nothing is left, however the test went.
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs a tmux command against this server; returns what it printed.
  std::string Tmux(const std::string& arguments) const;

  // The pane's cells at its size now (glyphs and colours, from capture-pane -e -N, which leaves
  // out the colours of cells erased to a row's end) and its cursor.
  TerminalEmulator Capture() const;

  // After the program's end: its cells and cursor as it left them, before its give-back put the
  // cursor at the start of the row below (scrolling the pane a row when it was on the bottom row:
  // the cursor on the bottom row with history behind it; one row of history is then shown back on
  // top). The cursor's column is taken as 1. fresh_line false: the program ended at the start of
  // an empty row, where the give-back leaves the cursor: the pane as it is.
  TerminalEmulator CaptureAsLeft(bool fresh_line = true) const;

  // The pane's rows as plain text, one line each.
  std::string CaptureText() const;

  // The process the pane's shell runs (its first child), -1 when there is none.
  int ShellChild() const;

  TempDir socket_dir;
  std::string socket;  // the server's socket, for tmux -S
  pid_t server = -1;   // the server's process, -1 when it did not start
  int cols, rows;
};

}  // namespace kvr::testing
