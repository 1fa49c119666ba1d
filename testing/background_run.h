// The real program started in the background, through the one starter.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/run_binary.h"

namespace kvr::testing {

struct BackgroundRun {
  // Starts the program with args as RunHeadless does, as the user uid when uid is 0 or more.
  explicit BackgroundRun(const std::vector<std::string>& args, const RunOptions& options = {},
                         int uid = -1);

  // Waits up to the run's limit until it waits in the system call number; false when it never
  // did, or has ended.
  bool WaitInCall(long number, double) const { return run_->WaitInCall(number); }

  // Sends sig to the run.
  void Signal(int sig) const { run_->Signal(sig); }

  // Waits for the end up to the run's limit; the run's outcome.
  BinaryRun Wait(double) { return run_->Finish(); }
  BinaryRun WaitForEnd() { return run_->Finish(); }

  pid_t pid = -1;

 private:
  std::unique_ptr<StartedProgram> run_;
};

}  // namespace kvr::testing
