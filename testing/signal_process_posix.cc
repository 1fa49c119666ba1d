// Signals for tests, refused wherever a mistaken pid could reach processes the test did not start.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "testing/signal_process.h"

namespace kvr::testing {
namespace {

// Vets a pid or group id before it reaches kill; a refusal becomes a non-fatal test failure and a
// false return. Groups live in one list guarded by the mutex, which noting, forgetting and looking
// up each take. A group can be signalled only while its id is listed.
std::mutex g_groups_lock;
std::vector<pid_t>& OwnGroups() {
  static std::vector<pid_t> groups;
  return groups;
}

bool IsOwnGroup(pid_t pgid) {
  std::lock_guard<std::mutex> hold(g_groups_lock);
  const std::vector<pid_t>& groups = OwnGroups();
  return std::find(groups.begin(), groups.end(), pgid) != groups.end();
}

}  // namespace

bool SignalProcess(pid_t pid, int sig) {
  if (pid <= 1) {
    ADD_FAILURE() << "refused to send signal " << sig << " to pid " << pid
                  << ": a pid of 1 or less reaches processes this test did not start";
    return false;
  }
  return kill(pid, sig) == 0;
}

void NoteOwnGroup(pid_t pgid) {
  if (pgid <= 1) return;
  std::lock_guard<std::mutex> hold(g_groups_lock);
  OwnGroups().push_back(pgid);
}

void ForgetOwnGroup(pid_t pgid) {
  std::lock_guard<std::mutex> hold(g_groups_lock);
  std::vector<pid_t>& groups = OwnGroups();
  const auto found = std::find(groups.begin(), groups.end(), pgid);
  // Erases one entry only: a group noted twice stays listed until it is forgotten twice.
  if (found != groups.end()) groups.erase(found);
}

bool SignalGroup(pid_t pgid, int sig) {
  if (pgid <= 1 || !IsOwnGroup(pgid)) {
    ADD_FAILURE() << "refused to send signal " << sig << " to process group " << pgid
                  << ": not a group this harness made";
    return false;
  }
  // A negative pid makes kill address a group: pgid 500 goes out as -500.
  return kill(-pgid, sig) == 0;
}

}  // namespace kvr::testing
