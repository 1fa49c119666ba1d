// The one way tests run the real program on a real terminal: a tmux pane (or GNU screen inside
// one) whose shell runs it, notes its exit status and keeps the screen as the program left it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"
#include "testing/tmux_pane.h"

namespace kvr::testing {

// Whether GNU screen can be used here (tmux too, which it runs in).
bool GnuScreenAvailable();

enum class PaneTerminal {
  kTmux,       // a tmux pane
  kGnuScreen,  // GNU screen, its own settings (no background colour erase), in a tmux pane
};

struct PaneStart {
  std::vector<std::string> args{};  // after the program's name, each one word
  std::string cwd{};                // where it runs; empty: here
  int cols = 80;
  int rows = 25;
  // Shell redirections for the program: ">stdout 2>stderr", "<&- >&-".
  std::string redirections{};
  // Shell commands run just before the program, in the subshell that then becomes it (its
  // redirections already made): "ulimit -n 4".
  std::string before{};
  // Shell commands run first by the pane's shell, whose settings the program inherits: "trap ''
  // HUP". The shell itself survives a Ctrl-C, to note the status.
  std::string setup{};
  // Shell commands run after the program's end, before the end is noted: "stty -a >stty.txt".
  std::string after{};
  // Shell commands run once the test calls Continue, after the end is noted: "seq 1 40".
  std::string then{};
  PaneTerminal terminal = PaneTerminal::kTmux;
  // The program is typed into an interactive bash, which has job control: Ctrl-Z stops it and
  // ResumeInForeground brings it back. Its end is noted only after ResumeInForeground.
  bool job_control = false;
  double give_up_seconds = 60;      // the end not noted then fails the test
  std::string binary = KVR_BINARY;  // what is run
};

struct PaneRun {
  explicit PaneRun(const PaneStart& start);
  ~PaneRun();  // ends everything the pane runs
  PaneRun(const PaneRun&) = delete;
  PaneRun& operator=(const PaneRun&) = delete;

  // Waits until the shell noted the program's end (after the start's after commands); on
  // outliving the limit fails the test, with the screen, and returns false.
  bool WaitForEnd();

  // Whether the end is noted now; no wait.
  bool Ended() const;

  // The program's exit status (a signal's as the shell gives it, 128 + the signal); -1 before the
  // end is noted.
  int ExitStatus() const;

  // Waits until the pane's text holds text; false when the limit passed first.
  bool WaitForText(const std::string& text) const;

  // The program's process: waits for the shell to start it; -1 when it did not.
  pid_t ProgramPid() const;

  // Waits until the program waits in call (seen twice in a row); false when the end was noted
  // first or the limit passed.
  bool WaitInCall(HostCall call) const;

  // Waits until the terminal has taken everything the program sent it (its output queue is
  // empty), so a capture shows it.
  void WaitUntilDrawn() const;

  // Lets the shell go on to the start's then commands.
  void Continue() const;

  // Types keys as tmux send-keys names them ("C-c", "C-z", "Enter").
  void Keys(const std::string& keys) const;

  // Types text as it is, then Enter.
  void Type(const std::string& text) const;

  // With job control: types before (shell commands, may be empty), then fg, and notes the end.
  void ResumeInForeground(const std::string& before) const;

  // The cells and cursor now. For tmux, its own capture (which leaves out the colours of cells
  // erased to a row's end); for GNU screen, as an attached client shows them.
  TerminalEmulator Capture() const;

  // In tmux, after the end: the cells and cursor as the program left them, before its give-back
  // put the cursor on a fresh line (TmuxPane::CaptureAsLeft).
  TerminalEmulator CaptureAsLeft(bool fresh_line = true) const {
    return pane_->CaptureAsLeft(fresh_line);
  }

  // The cells and cursor as an attached client shows them, erased cells' colours included.
  TerminalEmulator CaptureAttached() const;

  // The pane's rows as plain text, one line each.
  std::string Text() const;

  const TmuxPane& Pane() const { return *pane_; }

 private:
  std::string Noted(const std::string& name) const { return state_.Path(name); }
  std::string ScreenDir() const { return state_.Path("screen"); }
  // Runs a GNU screen command against this run's session.
  void Screen(const std::string& arguments) const;
  // The session's server process, -1 when there is none.
  pid_t ScreenServer() const;

  PaneStart start_;
  double deadline_ = 0;  // monotonic seconds
  TempDir state_;        // the noted status and the word to go on
  std::string screen_session_;
  std::unique_ptr<TmuxPane> pane_;
  pid_t shell_ = -1;  // the pane's shell, which leads the pane's process group
};

// Row y of a terminal, columns from to to (1-based, inclusive; to -1: the last), one byte a cell.
std::string RowText(const TerminalEmulator& t, int y, int from = 1, int to = -1);

// The colour attribute of the cell at x, y.
inline uint8_t AttrAt(const TerminalEmulator& t, int x, int y) {
  return t.At(x, y).attr;
}

}  // namespace kvr::testing
