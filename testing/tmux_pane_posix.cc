// Drives tmux through its command line.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/tmux_pane.h"

namespace kvr::testing {
namespace {

// Returns what the command wrote to standard output. A pipe that cannot be opened gives an empty
// text, and the exit status is dropped, so callers can judge by the output alone.
std::string RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Whether the process pid still goes (it exists and has not ended).
bool Goes(pid_t pid) {
  // A zombie still has its stat entry, with state Z after the name in parentheses, and counts as
  // ended here.
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

}  // namespace

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'.
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool TmuxAvailable() {
  return system("tmux -V >/dev/null 2>&1") == 0;
}

// socket_dir has to be declared before socket, whose path is made from it.
TmuxPane::TmuxPane(int c, int r, const std::string& command)
    : socket(socket_dir.Path("tmux")), cols(c), rows(r) {
  // The empty configuration keeps a user's settings out. The session's name, t, is what the later
  // commands target.
  Tmux("-u -f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " +
       std::to_string(rows) + " " + ShellQuote(command));
  Tmux("set -g status off");
  // atoi gives 0 when tmux printed nothing, which the destructor takes as no server.
  server = atoi(Tmux("display -p '#{pid}'").c_str());
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server");
  // waitpid gives 0 and -1 a meaning of their own, waiting for other children, so they must not
  // reach it.
  if (server <= 1) return;
  const double until = MonotonicSeconds() + 10;
  for (;;) {
    // With WNOHANG this gives 0 while a child still runs, its pid once it has ended, and -1 when
    // it is not a child.
    const pid_t reaped = waitpid(server, nullptr, WNOHANG);
    if (reaped == server) break;
    // Not the test binary's child (it is the orphaned server's subreaper only when the suite's
    // frame set that up): gone once its process is.
    if (reaped < 0 && !Goes(server)) break;
    // After ten seconds the server is killed outright.
    if (MonotonicSeconds() >= until) {
      SignalProcess(server, SIGKILL);
      waitpid(server, nullptr, 0);
      break;
    }
    usleep(1000);
  }
}

// The arguments go to the shell as they are, so callers quote them. Errors are discarded: a failed
// command looks like one that printed nothing.
std::string TmuxPane::Tmux(const std::string& arguments) const {
  return RunShell("tmux -S " + ShellQuote(socket) + " " + arguments + " 2>/dev/null");
}

TerminalEmulator TmuxPane::Capture() const {
  // The pane's size now: a test may have resized it.
  int width = cols, height = rows;
  std::istringstream size(Tmux("display -p -t t '#{pane_width} #{pane_height}'"));
  // Without an answer both keep the size the pane was made with.
  size >> width >> height;
  return EmulatorOfCapture(width, height, Tmux("capture-pane -p -e -N -t t"),
                           Tmux("display -p -t t '#{cursor_x} #{cursor_y}'"));
}

TerminalEmulator TmuxPane::CaptureAsLeft(bool fresh_line) const {
  if (!fresh_line) return Capture();
  int width = cols, height = rows, x = 0, y = 0, history = 0;
  std::istringstream facts(
      Tmux("display -p -t t '#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} "
           "#{history_size}'"));
  facts >> width >> height >> x >> y >> history;
  // The cursor row counts from 0, so in a pane of 24 rows the bottom one is 23.
  const bool scrolled = y == height - 1 && history > 0;
  // Line -1 is the newest row of history. For 24 rows, -1 to 22 again makes 24, leaving out the
  // row that the scroll brought in.
  const std::string cells =
      scrolled ? Tmux("capture-pane -p -e -N -S -1 -E " + std::to_string(height - 2) + " -t t")
               : Tmux("capture-pane -p -e -N -t t");
  // After a scroll the cursor's old row is the bottom one still; otherwise it is the row above.
  return EmulatorOfCapture(width, height, cells, "0 " + std::to_string(scrolled ? y : y - 1));
}

int TmuxPane::ShellChild() const {
  const std::string shell = Tmux("display -p -t t '#{pane_pid}'");
  const std::string pid = shell.substr(0, shell.find('\n'));
  std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
  int child = -1;
  // A failed read may have stored 0 in child, so -1 is set again.
  if (!(children >> child)) child = -1;
  return child;
}

TerminalEmulator EmulatorOfCapture(int cols, int rows, const std::string& cells,
                                   const std::string& cursor) {
  TerminalEmulator terminal(cols, rows);
  std::istringstream lines(cells);
  std::string line;
  // Each row is fed behind a cursor move to its start, which also drops the wrap left pending by a
  // full row above. Rows not captured stay blank.
  for (int row = 1; row <= rows && std::getline(lines, line); ++row) {
    // The colours carry over from one captured row to the next.
    terminal.Feed("\x1b[" + std::to_string(row) + "H" + line);
  }
  std::istringstream position(cursor);
  position >> terminal.x >> terminal.y;
  // tmux counts the cursor from 0, the emulator from 1.
  ++terminal.x;
  ++terminal.y;
  terminal.pending_wrap = false;
  terminal.Feed("\x1b[0m");
  return terminal;
}

std::string TmuxPane::CaptureText() const {
  return Tmux("capture-pane -p -t t");
}

}  // namespace kvr::testing
