// Ends the process after the clean-ups.
#include <unistd.h>

#include "runtime/program_end.h"

namespace kvr {

void EndProgram(int status) {
  RunExitProcs();
  _exit(status & 0xFF);
}

}  // namespace kvr
