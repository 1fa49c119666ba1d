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

// The error number for host error number err (an errno value) met by op. Unlisted host errors
// give 5 for the creation and 101 for a write or the close.
int DosErrorFromErrno(int err, FileOperation op);

}  // namespace kvr
