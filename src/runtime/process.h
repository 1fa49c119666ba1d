// The process's own start and end: standard descriptors that are really there, and an end by an
// exit status or by the ending signal that came.
#pragma once

namespace kvr {

// Opens /dev/null, read-only, on each of the descriptors 0, 1 and 2 that is closed, so that no
// file the run opens later becomes one of them (and receives what is meant for standard output or
// error); a write to one of them still fails as on a closed descriptor. Call first, before any
// other open.
void OpenMissingStandardDescriptors();

// Ends the process: by ending_signal when it is not 0 (its default action put back, so the
// parent sees the signal), otherwise, or should the signal not end it, with status (0 to 255).
[[noreturn]] void EndProcess(int status, int ending_signal);

}  // namespace kvr
