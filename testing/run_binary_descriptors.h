// Runs the real program with its standard descriptors set up as a test asks: closed, full, a pipe
// nobody reads, or captured.
#pragma once

#include <string>
#include <vector>

#include "testing/run_binary.h"

namespace kvr::testing {

// What one of the standard descriptors 0, 1 and 2 is when the program starts.
enum class StandardDescriptor {
  kCaptured,    // a file the run's text is read back from (standard input: /dev/null)
  kClosed,      // not open at all
  kFull,        // /dev/full: every write fails with "no space left"
  kClosedPipe,  // the writing end of a pipe whose reading end is closed (SIGPIPE left default)
};

struct DescriptorOptions {
  StandardDescriptor in = StandardDescriptor::kCaptured;
  StandardDescriptor out = StandardDescriptor::kCaptured;
  StandardDescriptor err = StandardDescriptor::kCaptured;
  std::string cwd;           // where it runs; empty: here
  int umask = -1;            // the process's umask for the run; -1: unchanged
  int give_up_seconds = 60;  // a run still going then is ended by SIGALRM, so a hang shows as one
};

// Runs the program with args (after its name) in a session of its own, so it has no controlling
// terminal, its descriptors as options say. BinaryRun::out and err hold what a captured
// descriptor received, empty for the others.
BinaryRun RunWithDescriptors(const std::vector<std::string>& args,
                             const DescriptorOptions& options);

}  // namespace kvr::testing
