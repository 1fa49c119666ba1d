// The real program started in the background, so a test can act on it while it runs: signal it,
// watch which call it waits in.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/run_binary.h"
#include "testing/temp_dir.h"

namespace kvr::testing {

struct BackgroundRun {
  // Starts the program with args as RunHeadless does (a session of its own, no terminal), with
  // options' working directory and limits, and as the user uid when uid is 0 or more.
  explicit BackgroundRun(const std::vector<std::string>& args, const RunOptions& options = {},
                         int uid = -1);
  ~BackgroundRun();  // kills a run still going
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits up to seconds until the run is in the system call number (a blocking wait in it);
  // false when it never was, or has ended.
  bool WaitInCall(long number, double seconds) const;

  // Sends sig to the run.
  void Signal(int sig) const;

  // Waits up to seconds for the end; the run's outcome, exit_status -1 and signal 0 when it did
  // not end in time (it is then killed).
  BinaryRun Wait(double seconds);

  // Waits for the end, however long it takes; the run's outcome.
  BinaryRun WaitForEnd();

  pid_t pid = -1;

 private:
  // What ended (the pid waitpid gave, or 0) and its status make of the run.
  BinaryRun Outcome(pid_t ended, int status);

  TempDir capture_;
};

// The system call number the process pid is in now, -1 when it is running or cannot be told.
long CurrentCall(pid_t pid);

// Forks a watcher that sends sig to target once target waits in the system call number (up to
// 30 seconds), then ends. For a test that makes the waiting call itself, right after this.
void SignalWhenInCall(pid_t target, long number, int sig);

}  // namespace kvr::testing
