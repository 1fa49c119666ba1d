// How fast the line to the terminal carries bytes, learned from what the terminal takes: a write
// that takes less than it was given means its queue is full, which a pseudo-terminal shows in no
// other way (its output queue always reads 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// While nothing is learned (the terminal never took less than it was given, or not yet twice) the
// line counts as fast: drawings go as the terminal takes them.
struct LinePace {
  int64_t first_at;        // when the terminal first took bytes; 0: not yet
  size_t taken;            // all it took since
  int64_t full_at;         // when it last took less than it was given; 0: never
  size_t taken_at_full;    // taken then
  int64_t nanos_per_byte;  // what a byte takes the line; 0: not known, a fast line
  int64_t busy_until;      // what it was handed keeps it busy until then (once the pace is known)
};

// Notes that at now (monotonic nanoseconds, above 0) the terminal took taken of the given bytes.
// Twice full with enough taken between: everything taken in between went down the line meanwhile,
// which gives its pace, and its queue is as full as it was the first time, which gives how long
// the line is busy.
void PaceTook(LinePace& pace, int64_t now, size_t given, size_t taken);

// Whether, at now, the line is still busy with more than it carries in slack nanoseconds: a new
// drawing would only queue behind the old ones.
bool PaceBusy(const LinePace& pace, int64_t now, int64_t slack);

}  // namespace kvr
