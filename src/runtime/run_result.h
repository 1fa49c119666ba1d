// How a run, or one step of it, ended: what every layer hands up to the end of the program.
#pragma once

#include <cstdint>

namespace kvr {

// Where in the program an I/O test stands; shown in the run-time error report as SSSS:OOOO.
struct CodeLocation {
  uint16_t segment;
  uint16_t offset;
};

enum class RunEnd : uint8_t {
  kGoOn,              // nothing ended: the caller goes on with the next step
  kDone,              // the command ran to its end
  kUsage,             // fewer than five arguments: the usage screen was shown
  kEmptyRange,        // a typed listing whose first number is above its last
  kAnswerNotWritten,  // the answer to --help or --version could not be written
  kIoError,           // an I/O test found a failure of the output file
  kBreak,             // a keyboard break was noticed
  kEndingSignal,      // an ending signal (SIGTERM, SIGHUP, SIGQUIT) was noticed
};

// What one operation on a file (its creation, a write or close, a fetch) came to. No operation
// waits: one that would returns kWouldWait, and its caller tries it again after the console's
// wait beside the file (console.h), which is where a break or an ending signal can cut it.
enum class IoStatus : uint8_t {
  kDone,
  kWouldWait,    // the host cannot take it now (a full pipe, a FIFO with no reader yet, a lease
                 // being given up): nothing of it was lost, try again
  kInterrupted,  // a break or an ending signal ended the wait for it
  kFailed,       // it failed; the error is kept where the operation says
};

struct RunResult {
  RunEnd end = RunEnd::kGoOn;
  // For kIoError: the I/O test that found it, the DOS error number (the report's and the exit
  // status), the host's errno or the host layer's own number, and the file's name.
  CodeLocation where = {};
  int dos_error = 0;
  int host_error = 0;
  const char* file_name = nullptr;

  bool GoesOn() const { return end == RunEnd::kGoOn; }
};

// What a step that could not finish because a signal ended its wait stands for: the pending
// ending signal first, then the pending break; kGoOn when neither is pending.
RunResult PendingSignalResult();

// The check between two conferences: kEndingSignal when one is pending, so that every conference
// before is complete on the screen and in the output file; else kGoOn.
RunResult BetweenConferences();

// The check at the end of every console write: kBreak when a keyboard break is pending; else
// kGoOn. A pending ending signal waits for the next conference, so the line the screen was just
// given reaches the output file too.
RunResult AfterConsoleWrite();

}  // namespace kvr
