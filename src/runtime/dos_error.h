// The error numbers the run-time error report shows, in DOS numbering, and how host errors map to
// them.
#pragma once

namespace kvr {

enum DosError : int {
  kDosOk = 0,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosDiskWriteError = 101,   // also: the disk took fewer bytes than were written
  kDosWriteProtected = 150,   // 150 plus the device's code 0
  kDosHardwareFailure = 162,  // 150 plus the device's code 12 (general failure)
};

// The operation on the output file that met the error.
enum class FileOperation { kCreate, kWrite, kClose };

// The error number for host_error (an errno value or one of the host layer's own numbers,
// host_facts.h) met by op: a file being read, or a name that would hide one, is 5, a short write
// 101. Unlisted host errors give 5 for the creation and 101 for a write or the close.
int DosErrorOf(int host_error, FileOperation op);

}  // namespace kvr
