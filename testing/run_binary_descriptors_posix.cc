// Runs the program with its standard descriptors as asked, through the one starter.
#include "testing/run_binary_descriptors.h"

namespace kvr::testing {

BinaryRun RunWithDescriptors(const std::vector<std::string>& args,
                             const DescriptorOptions& options) {
  ProgramStart start{args, options.cwd, options.in, options.out, options.err, options.umask};
  start.give_up_seconds = options.give_up_seconds;
  return RunProgram(start);
}

}  // namespace kvr::testing
