#include <gtest/gtest.h>

#include "runtime/monotonic_clock.h"

namespace kvr {
namespace {

TEST(MonotonicNanoseconds, NeverGoesBack) {
  int64_t last = MonotonicNanoseconds();
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = MonotonicNanoseconds();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace kvr
