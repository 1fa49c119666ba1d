// The line's pace from the moments the terminal's queue was full and what it took in between.
#include "console/line_pace.h"

#include <algorithm>

namespace kvr {
namespace {

// Fewer bytes between two full moments say too little of the pace.
constexpr size_t kMinLearnBytes = 256;

}  // namespace

void PaceTook(LinePace& pace, int64_t now, size_t given, size_t taken) {
  if (taken > 0 && pace.first_at == 0) pace.first_at = now;
  pace.taken += taken;
  if (pace.nanos_per_byte > 0) {
    pace.busy_until =
        std::max(pace.busy_until, now) + static_cast<int64_t>(taken) * pace.nanos_per_byte;
  }
  if (taken == given) return;
  // Full now. Full before as well: what was taken since has gone down the line since.
  if (pace.full_at > 0 && now > pace.full_at && pace.taken - pace.taken_at_full >= kMinLearnBytes) {
    pace.nanos_per_byte =
        (now - pace.full_at) / static_cast<int64_t>(pace.taken - pace.taken_at_full);
    if (pace.nanos_per_byte > 0) {
      // The queue holds what it held at the first full moment: all taken until then, less what the
      // line carried from the first byte to that moment.
      const int64_t first_full = pace.full_at;
      const int64_t carried = (first_full - pace.first_at) / pace.nanos_per_byte;
      const int64_t queue =
          std::max<int64_t>(static_cast<int64_t>(pace.taken_at_full) - carried, 0);
      pace.busy_until = now + queue * pace.nanos_per_byte;
    }
  }
  if (pace.full_at == 0) {
    pace.full_at = now;
    pace.taken_at_full = pace.taken;
  }
}

bool PaceBusy(const LinePace& pace, int64_t now, int64_t slack) {
  return pace.nanos_per_byte > 0 && pace.busy_until - now > slack;
}

}  // namespace kvr
