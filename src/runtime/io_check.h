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

// Records a failure for the next I/O test: the DOS error number, the host's errno or one of the
// host layer's own numbers (host_facts.h; for the line for people on standard error) and the
// name of the file (not copied; must outlive the run).
void SetIoResult(int dos_error, int host_errno, const char* file_name);

// The DOS error number recorded since the last I/O test, 0 when none.
int IoResult();

// The host errno and the file name recorded with that error (0 and null when none was given).
int IoHostErrno();
const char* IoFileName();

// Returns when no failure was recorded. Otherwise ends the program through the program end: the
// clean-ups run, the run-time error report goes to standard output and a line for people,
// "kvr_dmp: <file>: <reason>", to standard error, and the exit status is the error number.
void IoCheck(CodeLocation where);

// Writes "Runtime error NNN at SSSS:OOOO." and CR LF into out (room for 34 bytes); returns its
// length in bytes. NNN is dos_error as three decimal digits, SSSS:OOOO upper-case hexadecimal.
size_t FormatRuntimeError(int dos_error, CodeLocation where, char* out);

}  // namespace kvr
