// The host's monotonic clock.
#pragma once

#include <cstdint>

namespace kvr {

// Nanoseconds since an arbitrary fixed point; never goes back.
int64_t MonotonicNanoseconds();

}  // namespace kvr
