// The one way tests send a signal: only to a process they name by a pid above 1, and to a whole
// process group only where the harness made that group itself.
#pragma once

#include <sys/types.h>

namespace kvr::testing {

// Sends sig to the one process pid. A pid of 1 or less (init, the caller's group, every process
// of the machine) is refused: nothing is sent and the running test fails with the pid. Returns
// whether the signal was sent.
bool SignalProcess(pid_t pid, int sig);

// Notes that the harness made the process group pgid (a run it started as a group leader, a
// pane's shell), so that SignalGroup may reach it; forgotten again once that run is reaped.
void NoteOwnGroup(pid_t pgid);
void ForgetOwnGroup(pid_t pgid);

// Sends sig to every process of the group pgid, only when the harness noted it as its own; any
// other group, and a pgid of 1 or less, is refused as SignalProcess refuses.
bool SignalGroup(pid_t pgid, int sig);

}  // namespace kvr::testing
