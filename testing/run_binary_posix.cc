// Runs the program to its end, started as any background run is.
#include "testing/background_run.h"
#include "testing/run_binary.h"

namespace kvr::testing {

BinaryRun RunHeadless(const std::vector<std::string>& args, const RunOptions& options) {
  BackgroundRun run(args, options);
  return run.WaitForEnd();
}

}  // namespace kvr::testing
