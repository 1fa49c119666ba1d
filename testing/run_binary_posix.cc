// Runs the program to its end through the one starter.
#include "testing/run_binary.h"

namespace kvr::testing {

BinaryRun RunHeadless(const std::vector<std::string>& args, const RunOptions& options) {
  ProgramStart start{args, options.cwd};
  start.max_open_files = options.max_open_files;
  start.max_file_bytes = options.max_file_bytes;
  return RunProgram(start);
}

}  // namespace kvr::testing
