// The I/O test that follows every operation on the output file, and the run-time error report a
// failure it finds ends the run with.
#pragma once

#include <cstddef>

#include "runtime/run_result.h"
#include "runtime/text_file.h"

namespace kvr {

// The I/O test after an operation on file that came to status, standing at where: kGoOn when it
// was done; kIoError with the file's error, where and its name when it failed; the pending signal
// (PendingSignalResult) when a signal ended its wait.
RunResult IoTest(IoStatus status, const TextFile& file, CodeLocation where);

// Writes "Runtime error NNN at SSSS:OOOO." and CR LF into out (room for kRuntimeErrorSize bytes);
// returns its length in bytes. NNN is dos_error as three decimal digits, SSSS:OOOO upper-case
// hexadecimal.
inline constexpr size_t kRuntimeErrorSize = 34;
size_t FormatRuntimeError(int dos_error, CodeLocation where, char* out);

}  // namespace kvr
