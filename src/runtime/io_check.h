// The I/O test that follows every write and the run-time error report it ends the program with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Where in the program an I/O test stands; shown in the report as SSSS:OOOO.
struct CodeLocation {
  uint16_t segment;
  uint16_t offset;
};

// Host errno values with a meaning of their own in SetIoResult.
inline constexpr int kHostErrnoIsInputFile = -1;  // the output would overwrite a file being read
inline constexpr int kHostErrnoShortWrite = -2;   // the disk took fewer bytes than were written

// Records a failure for the next I/O test: the DOS error number, the host's errno or one of the
// values above (for the line for people on standard error) and the name of the file (not copied;
// must outlive the run).
void SetIoResult(int dos_error, int host_errno, const char* file_name);

// The DOS error number recorded since the last I/O test, 0 when none.
int IoResult();

// The host errno and the file name recorded with that error (0 and null when none was given).
int IoHostErrno();
const char* IoFileName();

// Returns when no failure was recorded. Otherwise runs the clean-ups, writes the run-time error
// report to standard output and a line for people to standard error, and ends the program with
// the error number as exit status.
void IoCheck(CodeLocation where);

// Writes "Runtime error NNN at SSSS:OOOO." and CR LF into out (room for 34 bytes); returns its
// length in bytes. NNN is dos_error as three decimal digits, SSSS:OOOO upper-case hexadecimal.
size_t FormatRuntimeError(int dos_error, CodeLocation where, char* out);

}  // namespace kvr
