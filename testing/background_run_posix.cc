// A background run kept as the one starter's StartedProgram.
#include "testing/background_run.h"

namespace kvr::testing {

BackgroundRun::BackgroundRun(const std::vector<std::string>& args, const RunOptions& options,
                             int uid) {
  ProgramStart start{args, options.cwd};
  start.max_open_files = options.max_open_files;
  start.max_file_bytes = options.max_file_bytes;
  start.uid = uid;
  run_ = std::make_unique<StartedProgram>(start);
  pid = run_->pid;
}

}  // namespace kvr::testing
