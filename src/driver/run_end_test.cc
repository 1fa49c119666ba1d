// The one end of a run: its order, its exit statuses and its waits; and the real program ended by
// signals that come together, by kill on a stopped job, and with standard descriptors closed.
#include "driver/run_end.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "console/console.h"
#include "reports/output_file.h"
#include "runtime/end_notes.h"
#include "runtime/end_wait.h"
#include "runtime/signals.h"
#include "testing/cnames_fixture.h"
#include "testing/lease_holder.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/slow_terminal.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::BinaryRun;
using kvr::testing::ReadFile;
using kvr::testing::SignalProcess;
using kvr::testing::StartedProgram;
using kvr::testing::TempDir;

RunResult IoError(int dos_error, int host_error, const char* file, CodeLocation where) {
  RunResult result;
  result.end = RunEnd::kIoError;
  result.dos_error = dos_error;
  result.host_error = host_error;
  result.file_name = file;
  result.where = where;
  return result;
}

TEST(ExitStatusOf, EachEndHasItsStatus) {
  struct Case {
    RunEnd end;
    int status;
  } const cases[] = {
      {RunEnd::kDone, 0},       {RunEnd::kUsage, 1},
      {RunEnd::kEmptyRange, 1}, {RunEnd::kAnswerNotWritten, 1},
      {RunEnd::kBreak, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    EXPECT_EQ(ExitStatusOf({c.end}), c.status);
  }
  EXPECT_EQ(ExitStatusOf(IoError(162, EIO, "out", {1, 2})), 162);
}

// The report goes to standard output, and nothing else goes there; the notes, then the error's
// line, go to standard error.
[[noreturn]] void FailWithStandardOutputIn(const char* name) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, STDOUT_FILENO);
  ConsoleStartInMemory(80, 25, nullptr);
  NoteOnce("dir/cnames.@@@", ENOENT);
  NoteOnce("dir/cnames.ADD", EACCES);
  EndRun(IoError(101, ENOSPC, "/dev/full", {0x0042, 0x0020}));
}

TEST(EndRunDeathTest, TheReportGoesToStandardOutputThenTheNotesAndTheErrorsLineToStandardError) {
  TempDir dir;
  const std::string out = dir.Path("stdout");
  EXPECT_EXIT(FailWithStandardOutputIn(out.c_str()), ::testing::ExitedWithCode(101),
              "^kvr_dmp: dir/cnames.@@@: No such file or directory\n"
              "kvr_dmp: dir/cnames.ADD: Permission denied\n"
              "kvr_dmp: /dev/full: No space left on device\n$");
  EXPECT_EQ(ReadFile(out), "Runtime error 101 at 0042:0020.\r\n");
}

// What a standard descriptor is when the report is due.
enum class Unwritable { kClosed, kFull, kClosedPipe, kWritable };

void Make(int fd, Unwritable kind) {
  int ends[2] = {-1, -1};
  switch (kind) {
    case Unwritable::kClosed:
      close(fd);
      break;
    case Unwritable::kFull:
      dup2(open("/dev/full", O_WRONLY), fd);
      break;
    case Unwritable::kClosedPipe:
      if (pipe(ends) == 0) {
        close(ends[0]);
        dup2(ends[1], fd);
      }
      break;
    case Unwritable::kWritable:
      dup2(open("/dev/null", O_WRONLY), fd);
      break;
  }
}

// A run-time error's end with standard output and error as given, signals armed as the program
// arms them. An end that waits or tries forever is ended by the alarm instead.
[[noreturn]] void EndWithReportGoingTo(Unwritable out, Unwritable err) {
  InstallSignalHandling();
  alarm(10);
  ConsoleStartInMemory(80, 25, nullptr);
  Make(STDOUT_FILENO, out);
  Make(STDERR_FILENO, err);
  NoteOnce("dir/cnames.@@@", ENOENT);
  EndRun(IoError(101, ENOSPC, "/dev/full", {0x0041, 0x0030}));
}

TEST(EndRunDeathTest, AnUnwritableReportStillEndsAtOnceWithTheErrorNumber) {
  const Unwritable kinds[] = {Unwritable::kClosed, Unwritable::kFull, Unwritable::kClosedPipe,
                              Unwritable::kWritable};
  for (Unwritable out : kinds) {
    for (Unwritable err : kinds) {
      SCOPED_TRACE(static_cast<int>(out) * 10 + static_cast<int>(err));
      ASSERT_EXIT(EndWithReportGoingTo(out, err), ::testing::ExitedWithCode(101), "");
    }
  }
}

[[noreturn]] void EndWithAnEndingSignalPending(RunEnd end) {
  InstallSignalHandling();
  ConsoleStartInMemory(80, 25, nullptr);
  NoteOnce("dir/cnames.@@@", ENOENT);
  raise(SIGHUP);
  EndRun({end});
}

TEST(EndRunDeathTest, AnEndingSignalThatCameEndsTheProcessByItAfterTheNotes) {
  for (RunEnd end : {RunEnd::kEndingSignal, RunEnd::kBreak, RunEnd::kDone}) {
    SCOPED_TRACE(static_cast<int>(end));
    EXPECT_EXIT(EndWithAnEndingSignalPending(end), ::testing::KilledBySignal(SIGHUP),
                "^kvr_dmp: dir/cnames.@@@: No such file or directory\n$");
  }
}

// Every drawing of the in-memory console, as the terminal would get it, on standard error.
void DrawToStandardError(const uint8_t* bytes, size_t count) {
  (void)!write(STDERR_FILENO, bytes, count);
}

// A break ends a run whose output file holds three lines and the start of a fourth.
[[noreturn]] void EndByABreak(const char* name) {
  ConsoleStartInMemory(80, 25, DrawToStandardError);
  if (!CreateOutputFile(name, {0x0042, 0x0010}).GoesOn()) _exit(3);
  for (const char* line : {"one", "two", "three"})
    WriteOutputLine(line, {0x0042, 0x0020});
  TextWrite(OutputFile, "fou");
  ConsoleWrite("listed");
  EndRun({RunEnd::kBreak});
}

TEST(EndRunDeathTest, ABreakShowsCaretCAndTheFileKeepsItsWholeLines) {
  TempDir dir;
  const std::string out = dir.Path("out.txt");
  EXPECT_EXIT(EndByABreak(out.c_str()), ::testing::ExitedWithCode(255), "listed\\^C");
  EXPECT_EQ(ReadFile(out), "one\r\ntwo\r\nthree\r\n");
}

// --- The end's waits on a terminal that takes nothing ---------------------------------------

int64_t g_now = 0;
int64_t StepClock() {
  return g_now;
}

// Screens of coloured lines, a drawing due every few calls, until the terminal (which nobody
// reads yet) is full; false when it never filled.
bool FillTheTerminal() {
  ConsoleStart();
  ConsoleSetGathering(true, StepClock);
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  for (int i = 0; i < 6000; ++i) {
    g_now += 4000000;
    SetTextColor(static_cast<uint8_t>(i % 16));
    ConsoleWriteLine("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 70), '='));
  }
  struct pollfd p = {tty, POLLOUT, 0};
  return poll(&p, 1, 0) == 0;
}

// The signal the end's wait gets in EndOnAFullTerminal; 0: none.
int g_cut_by = 0;

// In the child: the end of a run on a full terminal. Uncut, the alarm ends a wait longer than one
// give-up time (with a second to spare), so that shows as death by SIGALRM; cut, g_cut_by comes
// once the end waits for the terminal, and the alarm well before the give-up time would.
int EndOnAFullTerminal() {
  InstallSignalHandling();
  if (!FillTheTerminal()) return 3;
  if (g_cut_by == 0) {
    alarm(static_cast<unsigned>(kEndGiveUpNanoseconds / 1000000000 + 1));
  } else {
    alarm(2);
    kvr::testing::SignalWhenInCall(getpid(), kvr::testing::HostCall::kPoll, g_cut_by);
  }
  EndRun({RunEnd::kDone});
}

TEST(EndRunOnATerminal, TheEndsWaitEndsAtItsGiveUpTimeOrAtASignalAndTheColoursGoBack) {
  struct Case {
    const char* what;
    int cut_by;
    double stall_seconds;  // the reader takes nothing for this long: past the alarm
    int signal;            // what ends the run (SIGALRM: the wait went on too long)
    int exit_status;
  };
  const Case kCases[] = {
      // Every wait of the end shares one give-up time; given up on, the rest of the drawing is
      // dropped, and the give-back then fits.
      {"given up on", 0, 4.5, 0, 0},
      {"an ending signal", SIGTERM, 4, SIGTERM, -1},
      // The run was done: the break cuts only its wait.
      {"a break", SIGINT, 4, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    g_cut_by = c.cut_by;
    kvr::testing::SlowTerminal slow;
    slow.stall_seconds = c.stall_seconds;
    // Held by Ctrl-S as well: the end drops what a full terminal holds, and a terminal that is
    // only stalled takes the final drawing in its place.
    slow.typed = {{0, "\x13"}};
    const kvr::testing::TerminalRun run = RunFunctionOnSlowTerminal(EndOnAFullTerminal, slow);
    EXPECT_EQ(run.signal, c.signal) << "SIGALRM (14): the wait went on";
    EXPECT_EQ(run.exit_status, c.exit_status);
    testing::TerminalEmulator terminal(80, 25);
    terminal.Feed(run.bytes);
    EXPECT_EQ(terminal.attr, 0x07) << "colours given back";
  }
}

// In the child: the one wait beside a full pipe (an output file whose reader is slow) feeds the
// full terminal meanwhile; the pipe's reader takes only after a while. Ends at once after the
// wait, so the terminal has only what the wait sent it.
int FeedAFullTerminal() {
  InstallSignalHandling();
  if (!FillTheTerminal()) return 3;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_NONBLOCK) != 0) return 4;
  const char block[4096] = {};
  while (write(pipe_ends[1], block, sizeof block) > 0) {
  }
  if (fork() == 0) {
    sleep(3);
    _exit(read(pipe_ends[0], const_cast<char*>(block), sizeof block) > 0 ? 0 : 1);
  }
  while (ConsoleWaitBeside(pipe_ends[1], nullptr) != WaitEnd::kReady) {
  }
  return 0;
}

TEST(EndRunOnATerminal, AWaitOnTheOutputFileWatchesTheTerminalAndFeedsIt) {
  kvr::testing::SlowTerminal slow;
  slow.stall_seconds = 0.5;
  const kvr::testing::TerminalRun run = RunFunctionOnSlowTerminal(FeedAFullTerminal, slow);
  EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
  testing::TerminalEmulator terminal(80, 200);
  terminal.Feed(run.bytes);
  bool shown = false;
  for (int y = 1; y <= terminal.rows && !shown; ++y)
    shown = testing::RowText(terminal, y, 1, 9) == "line 5999";
  EXPECT_TRUE(shown) << "the last line never reached the terminal during the wait";
}

// --- The real program --------------------------------------------------------------------------

// Conferences 1 to 32767 of one-letter names: short lines, so that thousands are held before
// the first write-out.
void WriteShortLines(const std::string& dir) {
  testing::FixtureCnames set;
  for (int n = 1; n <= 32767; ++n)
    set.conferences.push_back({n, "C", 0, ""});
  testing::WriteCnames(dir, set);
}

// Whether got is whole dump lines of that set, in order from conference 1.
bool WholeShortLines(const std::string& got) {
  char line[32];
  size_t at = 0;
  for (int n = 1; at < got.size(); ++n) {
    const int length = std::snprintf(line, sizeof line, "%6d C\r\n", n);
    if (got.compare(at, static_cast<size_t>(length), line) != 0) return false;
    at += static_cast<size_t>(length);
  }
  return true;
}

// A line of /proc/PID/FILE that starts with key, the number after it in base; -1 when there is
// none.
long ProcNumber(pid_t pid, const char* file, const std::string& key, int base) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()), nullptr, base);
  }
  return -1;
}

// The process state letter of pid (R, S, T, Z...), 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t close_paren = stat.rfind(')');
  return close_paren == std::string::npos || close_paren + 2 >= stat.size() ? 0
                                                                            : stat[close_paren + 2];
}

// A service manager's SIGTERM and SIGHUP, or timeout's signal to the command and then to its
// process group: two ending signals that reach the run together. Delivered together here by
// sending them while the run is stopped, once it holds lines its output file has not been given.
TEST(EndOfTheRun, EndingSignalsThatComeTogetherKeepEveryHeldLine) {
  TempDir dir;
  WriteShortLines(dir.path);
  int tried = 0;
  for (int round = 0; round < 10 && tried < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string out = dir.Path("out" + std::to_string(round) + ".txt");
    StartedProgram run({{dir.path, "32767", "0", "D", out}});
    // Handling armed (SIGTERM caught), then a few hundred conferences read (three reads each),
    // counted from the arming, so that whatever the process read before its main flow (a
    // sanitizer's start-up) does not count.
    long armed_at = -1, reads = -1;
    for (int i = 0; i < 200000; ++i) {
      const long caught = ProcNumber(run.pid, "status", "SigCgt:\t", 16);
      if (caught < 0) break;  // over
      if ((caught >> (SIGTERM - 1) & 1) == 0) continue;
      reads = ProcNumber(run.pid, "io", "syscr: ", 10);
      if (armed_at < 0) armed_at = reads;
      if (reads - armed_at >= 1000) break;
    }
    run.Signal(SIGSTOP);
    struct stat st = {};
    // Too far already (its first write-out done), or over: the moment was missed.
    if (armed_at < 0 || reads - armed_at < 1000 || stat(out.c_str(), &st) != 0 || st.st_size != 0) {
      continue;  // killed as the run goes out of scope
    }
    ++tried;
    run.Signal(SIGTERM);
    run.Signal(SIGHUP);
    run.Signal(SIGCONT);
    const BinaryRun ended = run.Finish();
    EXPECT_TRUE(ended.signal == SIGHUP || ended.signal == SIGTERM) << ended.signal;
    const std::string got = ReadFile(out);
    EXPECT_FALSE(got.empty()) << "the held lines were lost";
    EXPECT_TRUE(WholeShortLines(got)) << got.substr(got.size() > 40 ? got.size() - 40 : 0);
  }
  EXPECT_GT(tried, 0) << "no run was caught holding lines";
}

// With standard input and error closed, the terminal (opened first) becomes descriptor 0 and the
// output file, the next open, descriptor 2, where the notes go at the end. Held in a wait with the
// output file open and a note made: cnames.@@@ is a FIFO (named as not a regular file) and
// cnames.ADD is leased to another process; Ctrl-C then ends the run.
TEST(EndOfTheRun, WithStandardDescriptorsClosedTheNotesNeverLandInTheOutputFile) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testing::WriteCnames(dir.path, {548, -1, {{1, "ONE", 1, " one"}}});
  unlink(dir.Path("cnames.@@@").c_str());
  ASSERT_EQ(mkfifo(dir.Path("cnames.@@@").c_str(), 0644), 0);
  testing::LeaseHolder lease(dir.Path("cnames.ADD"), F_WRLCK, false);
  if (!lease.Taken()) GTEST_SKIP() << "this host grants no leases";
  testing::PaneRun pane({{".", "1", "40", "A", "out.txt"}, dir.path, 80, 25, "<&- 2>&-"});
  ASSERT_TRUE(pane.WaitInCall(kvr::testing::HostCall::kPoll)) << "never waited for the lease";
  pane.Keys("C-c");
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.ExitStatus(), 255);
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "") << "the notes went into the output file";
}

// bash's kill on a job stopped by Ctrl-Z sends SIGTERM and SIGCONT: the run goes on in the
// background, where touching the terminal would stop it again (SIGTTOU) instead of ending it.
TEST(EndOfTheRun, KillOnAStoppedJobEndsIt) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
  TempDir dir;
  testing::WriteCnames(dir.path, {548, -1, {{1, "ONE", 1, " one"}}});
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  // Held in the creation of its output file: a FIFO nobody reads.
  testing::PaneStart start{{".", "1", "40", "A", "fifo"}, dir.path};
  start.job_control = true;
  testing::PaneRun pane(start);
  ASSERT_TRUE(pane.WaitInCall(kvr::testing::HostCall::kPoll))
      << "never waited for the FIFO's reader";
  const pid_t pid = pane.ProgramPid();
  pane.Keys("C-z");
  const double until = testing::MonotonicSeconds() + 30;
  while (ProcessState(pid) != 'T' && testing::MonotonicSeconds() < until)
    usleep(1000);
  ASSERT_EQ(ProcessState(pid), 'T') << "Ctrl-Z did not stop it";
  pane.Type("kill %1");
  char state = 'T';
  while ((state = ProcessState(pid)) != 0 && state != 'Z' && testing::MonotonicSeconds() < until)
    usleep(1000);
  EXPECT_TRUE(state == 0 || state == 'Z') << "still there, state " << state;
  if (state != 0 && state != 'Z') SignalProcess(pid, SIGKILL);
}

}  // namespace
}  // namespace kvr
