// Runs the real program with its standard descriptors set up as a test asks, through the one
// starter.
#pragma once

#include <string>
#include <vector>

#include "testing/program_run.h"

namespace kvr::testing {

struct DescriptorOptions {
  StandardDescriptor in = StandardDescriptor::kCaptured;
  StandardDescriptor out = StandardDescriptor::kCaptured;
  StandardDescriptor err = StandardDescriptor::kCaptured;
  std::string cwd;           // where it runs; empty: here
  int umask = -1;            // the process's umask for the run; -1: unchanged
  int give_up_seconds = 60;  // a run still going then is killed and fails the test
};

// Runs the program with args (after its name) as RunProgram does, its descriptors as options say.
BinaryRun RunWithDescriptors(const std::vector<std::string>& args,
                             const DescriptorOptions& options);

}  // namespace kvr::testing
