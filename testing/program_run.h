// The one way tests start the real program: fork and exec with the descriptors, limits and user a
// test asks for, in a session and process group of its own, given up on (killed and reported as a
// failure) once it outlives its limit.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace kvr::testing {

// What one of the standard descriptors 0, 1 and 2 is when the program starts.
enum class StandardDescriptor {
  kCaptured,    // a file the run's text is read back from (standard input: /dev/null)
  kClosed,      // not open at all
  kFull,        // /dev/full: every write fails with "no space left"
  kClosedPipe,  // the writing end of a pipe whose reading end is closed (SIGPIPE left default)
};

// A system call a process can wait in, by what it does: the host's numbers differ from one
// architecture to the next, and some (arm64, riscv64) have no poll or open of their own, only
// ppoll and openat.
enum class HostCall {
  kOpen,   // open, openat or openat2: a FIFO waiting for its other end, a file held by a lease
  kPoll,   // poll, ppoll, select or pselect6: waiting for room or for input
  kWrite,  // write or writev
};

struct ProgramStart {
  std::vector<std::string> args{};  // after the program's name
  std::string cwd{};                // where it runs; empty: here
  StandardDescriptor in = StandardDescriptor::kCaptured;
  StandardDescriptor out = StandardDescriptor::kCaptured;
  StandardDescriptor err = StandardDescriptor::kCaptured;
  int umask = -1;            // the process's umask for the run; -1: unchanged
  int max_open_files = -1;   // RLIMIT_NOFILE for the run; -1: unchanged
  long max_file_bytes = -1;  // RLIMIT_FSIZE for the run (bytes); -1: unchanged
  // Descriptors 3 to this one are open (on /dev/null) when the program starts, so the next it
  // opens gets a higher number; -1: none. The descriptor limit is raised past it.
  int occupied_through = -1;
  // Every write to this descriptor or a higher one takes nothing and reports no error, as a
  // broken device's might (the host returns 0 for it); 3: the output file, the run's only one
  // there; -1: none.
  int writes_take_nothing_from = -1;
  // The user (and group) it runs as, only for a test run as root; -1: the test's own. The binary
  // then runs from a copy in a directory of its own, which that user can reach wherever the build
  // directory is.
  int uid = -1;
  // A terminal (a pseudo-terminal's slave) the run gets as its controlling terminal, its standard
  // descriptors still as above; empty: none.
  std::string terminal{};
  // Changes to the run's environment: "NAME=value" sets NAME, "NAME" alone removes it.
  std::vector<std::string> environment{};
  double give_up_seconds = 60;      // a run still going then is killed and fails the test
  std::string binary = KVR_BINARY;  // what is run; a test may run another program around it
};

struct BinaryRun {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, 0 when none
  bool gave_up = false;  // it outlived its limit and was killed (the test has failed)
  std::string out;       // standard output, when captured
  std::string err;       // standard error, when captured
};

// A run of the program going on in the background, for a test that acts on it while it runs.
struct StartedProgram {
  explicit StartedProgram(const ProgramStart& start);
  ~StartedProgram();  // kills the run's process group if it still goes
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Waits until the run waits in call (seen twice in a row, so not a call passed through on the
  // way); false when it ended first or outlived its limit.
  bool WaitInCall(HostCall call) const;

  // Sends sig to the run.
  void Signal(int sig) const;

  // Whether the run has ended (it is not reaped, Finish still tells how).
  bool Ended() const;

  // Waits for the end, up to the limit from the start; a run still going then is killed with its
  // process group, gave_up set and the test failed with the command line.
  BinaryRun Finish();

  pid_t pid = -1;

 private:
  ProgramStart start_;
  double deadline_ = 0;  // monotonic seconds
  TempDir capture_;      // standard output and error
  TempDir copy_;         // the binary's copy for another user
};

// Starts the program and waits for its end as StartedProgram::Finish does.
BinaryRun RunProgram(const ProgramStart& start);

// Whether the process pid is in call now (waiting in it, or stopped inside it or on its way out).
bool InCall(pid_t pid, HostCall call);

// Whether the process pid is in any system call now; false when it runs, or is stopped, outside
// one, or cannot be told.
bool InSomeCall(pid_t pid);

// Forks a watcher that sends sig to target once target waits in call (up to 30 seconds), then
// ends; it ends too once target has. For a test that makes the waiting call itself, right after
// this, in a child that may end without returning here.
void SignalWhenInCall(pid_t target, HostCall call, int sig);

// Whether a run may be given descriptors up to fd (the host lets its limit be raised that far).
bool DescriptorsCanReach(int fd);

// Monotonic seconds, for deadlines.
double MonotonicSeconds();

}  // namespace kvr::testing
