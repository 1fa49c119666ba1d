// Ends the process after the clean-ups, leaving its report behind.
#include <unistd.h>

#include "runtime/host_io.h"
#include "runtime/program_end.h"

namespace kvr {
namespace {

void WriteText(int fd, std::string_view text) {
  HostWriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

void EndProgram(int status) {
  EndProgramWithReport(status, {});
}

void EndProgramWithReport(int status, const EndReport& report) {
  RunExitProcs();
  WriteText(kStandardOutput, report.standard_output);
  for (std::string_view piece : report.standard_error)
    WriteText(kStandardError, piece);
  _exit(status & 0xFF);
}

}  // namespace kvr
