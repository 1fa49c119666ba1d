#include <gtest/gtest.h>
#include <time.h>

#include "runtime/monotonic_clock.h"

namespace kvr {
namespace {

int64_t HostMonotonicNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The waits' give-up times are nanoseconds of the clock that never jumps: a reading lies between
// two of the host's own of that clock.
TEST(MonotonicNanoseconds, IsTheMonotonicClockInNanoseconds) {
  const int64_t before = HostMonotonicNanoseconds();
  const int64_t now = MonotonicNanoseconds();
  const int64_t after = HostMonotonicNanoseconds();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace kvr
