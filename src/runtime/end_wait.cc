// The end's shared give-up time.
#include "runtime/end_wait.h"

#include <algorithm>

#include "runtime/monotonic_clock.h"
#include "runtime/signals.h"

namespace kvr {

EndWait StartEndWait() {
  return {MonotonicNanoseconds() + kEndGiveUpNanoseconds, EndRequests()};
}

void EndWaitProgress(EndWait& wait) {
  wait.give_up_at = MonotonicNanoseconds() + kEndGiveUpNanoseconds;
}

int EndWaitMilliseconds(const EndWait& wait, int slice) {
  if (EndRequests() != wait.requests) return 0;
  const int64_t left = wait.give_up_at - MonotonicNanoseconds();
  if (left <= 0) return 0;
  // Rounded up, so a wait never ends a hair before the give-up time and spins.
  return static_cast<int>(std::min<int64_t>(slice, (left + 999999) / 1000000));
}

}  // namespace kvr
