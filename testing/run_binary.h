// Runs the real program headless to its end: the short form of the one starter, RunProgram.
#pragma once

#include <string>
#include <vector>

#include "testing/program_run.h"

namespace kvr::testing {

struct RunOptions {
  std::string cwd{};         // where it runs; empty: here
  int max_open_files = -1;   // RLIMIT_NOFILE for the run; -1: unchanged
  long max_file_bytes = -1;  // RLIMIT_FSIZE for the run (bytes); -1: unchanged
};

// Runs the program with args (after its name) as RunProgram does, with options' directory and
// limits; waits for its end.
BinaryRun RunHeadless(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace kvr::testing
