// Maps host error numbers onto the DOS error numbers that scripts around the program expect.
#include "runtime/dos_error.h"

#include <cerrno>

#include "runtime/host_facts.h"

namespace kvr {

// The operation matters only in the default branch; a listed error gives the same DOS number for
// all three.
int DosErrorOf(int host_error, FileOperation op) {
  switch (host_error) {
    // The host layer's own numbers are negative and errno values positive, so both can be labels
    // of one switch.
    case kHostErrnoIsInputFile:
    case kHostErrnoHidesInputFile:
    case kHostErrnoLinksToInputFile:
    case kHostErrnoLinksToInputName:
      return kDosAccessDenied;
    case kHostErrnoShortWrite:
      return kDosDiskWriteError;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kDosAccessDenied;
    case EROFS:
      return kDosWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskWriteError;
    case EIO:
      return kDosHardwareFailure;
    // Zero lands here too, not on kDosOk, so ask only after a failure.
    default:
      return op == FileOperation::kCreate ? kDosAccessDenied : kDosDiskWriteError;
  }
}

}  // namespace kvr
