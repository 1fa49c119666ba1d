// The pane runner: one shell line that runs the program and notes its end in a directory of the
// runner's own, waited on by its file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <sstream>

#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/tmux_attached.h"

namespace kvr::testing {
namespace {

std::string Then(const std::string& commands) {
  return commands.empty() ? "" : commands + "; ";
}

// The shell commands that note status in dir's rc, once after has run.
std::string NoteEnd(const std::string& dir, const std::string& after) {
  const std::string rc = ShellQuote(dir + "/rc");
  return "echo $? >" + rc + ".new; " + Then(after) + "mv " + rc + ".new " + rc;
}

std::string ProgramWords(const PaneStart& start) {
  std::string words = ShellQuote(start.binary);
  for (const std::string& arg : start.args)
    words += " " + ShellQuote(arg);
  return words;
}

std::string PaneCommand(const PaneStart& start, const std::string& dir) {
  const std::string cd = start.cwd.empty() ? "" : "cd " + ShellQuote(start.cwd) + " && ";
  if (start.job_control) return cd + "exec bash --norc --noprofile -i";
  std::string program = "(";
  if (!start.redirections.empty()) program += "exec " + start.redirections + "; ";
  program += Then(start.before) + "exec " + ProgramWords(start) + ")";
  std::string command =
      "trap : INT; " + Then(start.setup) + cd + program + "; " + NoteEnd(dir, start.after) + "; ";
  if (!start.then.empty()) {
    command +=
        "until [ -f " + ShellQuote(dir + "/go") + " ]; do sleep 0.01; done; " + Then(start.then);
  }
  return command + "exec sleep 600";
}

}  // namespace

bool GnuScreenAvailable() {
  return TmuxAvailable() && system("screen -v >/dev/null 2>&1") == 0;
}

std::string RowText(const TerminalEmulator& t, int y, int from, int to) {
  if (to < 0) to = t.cols;
  std::string text;
  for (int x = from; x <= to; ++x)
    text += static_cast<char>(t.At(x, y).ch);
  return text;
}

PaneRun::PaneRun(const PaneStart& start) : start_(start) {
  deadline_ = MonotonicSeconds() + start.give_up_seconds;
  std::string command = PaneCommand(start, state_.path);
  if (start.terminal == PaneTerminal::kGnuScreen) {
    static std::atomic<int> counter{0};
    screen_session_ = "kvr_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // Its socket in a directory of the run's own (screen wants it private), gone with the run.
    mkdir(ScreenDir().c_str(), 0700);
    // -U: UTF-8 inside and out, whatever the locale; -c /dev/null: no one's screenrc.
    command = "SCREENDIR=" + ShellQuote(ScreenDir()) + " exec screen -U -q -c /dev/null -S " +
              screen_session_ + " sh -c " + ShellQuote(command);
  }
  pane_ = std::make_unique<TmuxPane>(start.cols, start.rows, command);
  shell_ = std::atoi(pane_->Tmux("display -p -t t '#{pane_pid}'").c_str());
  if (start.job_control) {
    Type(ProgramWords(start) + (start.redirections.empty() ? "" : " " + start.redirections));
  }
}

PaneRun::~PaneRun() {
  // The pane's shell leads its process group: whatever it runs that ignores a hang-up ends too.
  // It is still the one this run made while tmux names it, or, once its pane or server has gone
  // (a test's kill-pane), while it is an orphan come back to the test binary.
  const bool still_ours =
      shell_ > 1 && (std::atoi(pane_->Tmux("display -p -t t '#{pane_pid}'").c_str()) == shell_ ||
                     waitpid(shell_, nullptr, WNOHANG) == 0);
  if (still_ours && start_.terminal == PaneTerminal::kTmux) {
    NoteOwnGroup(shell_);
    SignalGroup(shell_, SIGKILL);
    ForgetOwnGroup(shell_);
    waitpid(shell_, nullptr, 0);
  }
  if (!screen_session_.empty()) {
    // The session's server is named by its socket, "pid.session".
    const pid_t server = ScreenServer();
    Screen("-X quit");
    const double until = MonotonicSeconds() + 10;
    while (server > 1 && waitpid(server, nullptr, WNOHANG) == 0) {
      if (MonotonicSeconds() >= until) {
        SignalProcess(server, SIGKILL);
        waitpid(server, nullptr, 0);
      }
      usleep(1000);
    }
  }
}

void PaneRun::Screen(const std::string& arguments) const {
  const int said = system(("SCREENDIR=" + ShellQuote(ScreenDir()) + " screen -S " +
                           screen_session_ + " " + arguments + " >/dev/null 2>&1")
                              .c_str());
  (void)said;
}

pid_t PaneRun::ScreenServer() const {
  DIR* dir = opendir(ScreenDir().c_str());
  if (dir == nullptr) return -1;
  pid_t server = -1;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > screen_session_.size() &&
        name.compare(name.size() - screen_session_.size(), std::string::npos, screen_session_) == 0)
      server = std::atoi(name.c_str());
  }
  closedir(dir);
  return server;
}

bool PaneRun::Ended() const {
  return FileExists(Noted("rc"));
}

bool PaneRun::WaitForEnd() {
  while (!Ended()) {
    if (MonotonicSeconds() >= deadline_) {
      ADD_FAILURE() << "gave up on the pane's run of " << ProgramWords(start_) << " after "
                    << start_.give_up_seconds << " s; the pane shows:\n"
                    << Text();
      return false;
    }
    usleep(2000);
  }
  return true;
}

int PaneRun::ExitStatus() const {
  const std::string rc = ReadFile(Noted("rc"));
  return rc.empty() ? -1 : std::atoi(rc.c_str());
}

bool PaneRun::WaitForText(const std::string& text) const {
  while (MonotonicSeconds() < deadline_) {
    if (Text().find(text) != std::string::npos) return true;
    usleep(2000);
  }
  return false;
}

pid_t PaneRun::ProgramPid() const {
  char binary[PATH_MAX];
  if (realpath(start_.binary.c_str(), binary) == nullptr) return -1;
  while (MonotonicSeconds() < deadline_ && !Ended()) {
    const int child = pane_->ShellChild();
    if (child > 0) {
      // The subshell becomes the program by exec: wait until it has.
      const std::string exe = "/proc/" + std::to_string(child) + "/exe";
      char target[4096];
      const ssize_t n = readlink(exe.c_str(), target, sizeof target);
      if (n > 0 && std::string(target, static_cast<size_t>(n)) == binary) return child;
    }
    usleep(1000);
  }
  return -1;
}

bool PaneRun::WaitInCall(HostCall call) const {
  const pid_t program = ProgramPid();
  while (program > 0 && MonotonicSeconds() < deadline_ && !Ended()) {
    if (InCall(program, call)) {
      usleep(20000);
      if (InCall(program, call)) return true;
    }
    usleep(2000);
  }
  return false;
}

void PaneRun::WaitUntilDrawn() const {
  const std::string tty = pane_->Tmux("display -p -t t '#{pane_tty}'");
  const int fd = open(tty.substr(0, tty.find('\n')).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  int queued = 1;
  while (fd >= 0 && MonotonicSeconds() < deadline_ && ioctl(fd, TIOCOUTQ, &queued) == 0 &&
         queued > 0)
    usleep(1000);
  if (fd >= 0) close(fd);
  // tmux acts on what it read before it answers the next command.
  pane_->Tmux("display -p -t t ''");
}

void PaneRun::Continue() const {
  WriteFile(Noted("go"), "");
}

void PaneRun::Keys(const std::string& keys) const {
  pane_->Tmux("send-keys -t t " + keys);
}

void PaneRun::Type(const std::string& text) const {
  pane_->Tmux("send-keys -t t -l " + ShellQuote(text));
  pane_->Tmux("send-keys -t t Enter");
}

void PaneRun::ResumeInForeground(const std::string& before) const {
  Type(Then(before) + "fg; " + NoteEnd(state_.path, start_.after));
}

TerminalEmulator PaneRun::Capture() const {
  if (start_.terminal == PaneTerminal::kGnuScreen) return CaptureAttached();
  return pane_->Capture();
}

TerminalEmulator PaneRun::CaptureAttached() const {
  if (!screen_session_.empty()) {
    // GNU screen passes its window on to its own terminal a moment later: wait until the pane
    // shows what screen's own copy of the window holds.
    const std::string copy = state_.Path("hardcopy");
    while (MonotonicSeconds() < deadline_) {
      unlink(copy.c_str());
      Screen("-X hardcopy " + ShellQuote(copy));
      std::string window = ReadFile(copy), shown = Text();
      auto trimmed = [](std::string s) {
        std::string out, line;
        std::istringstream lines(s);
        while (std::getline(lines, line)) {
          // The copy has its own encoding for what is not ASCII: only ASCII is compared.
          std::erase_if(line, [](char c) { return c < 0x20 || c > 0x7e; });
          line.erase(line.find_last_not_of(' ') + 1);
          out += line + "\n";
        }
        while (!out.empty() && out.back() == '\n')
          out.pop_back();
        return out;
      };
      if (!window.empty() && trimmed(window) == trimmed(shown)) break;
      usleep(5000);
    }
  }
  return kvr::testing::CaptureAttached(*pane_);
}

std::string PaneRun::Text() const {
  return pane_->CaptureText();
}

}  // namespace kvr::testing
