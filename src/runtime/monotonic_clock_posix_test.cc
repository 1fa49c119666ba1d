// Tests of the clock the waits' give-up times are read on.
#include <gtest/gtest.h>
#include <time.h>

#include "runtime/monotonic_clock.h"

namespace kvr {
namespace {

// Give-up times are counted in nanoseconds: a sleep of 20 ms advances the clock by at least
// 20,000,000 (a clock in any coarser unit would advance by a thousandth of that).
TEST(MonotonicNanoseconds, CountsNanoseconds) {
  const int64_t before = MonotonicNanoseconds();
  const struct timespec twenty_ms = {0, 20000000};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &twenty_ms, nullptr) != 0) {
  }
  EXPECT_GE(MonotonicNanoseconds() - before, 20000000);
}

}  // namespace
}  // namespace kvr
