// The monotonic clock through clock_gettime.
#include <time.h>

#include "runtime/monotonic_clock.h"

namespace kvr {

int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace kvr
