#include "console/line_pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace kvr {
namespace {

constexpr int64_t kMs = 1000000;

// A line that carries bytes_per_second behind a queue of capacity bytes, and a program that hands
// it a drawing of drawing bytes every 16 ms (the rest of one first) unless the pace says busy.
struct Line {
  int64_t bytes_per_second;
  int64_t capacity;
  double queued = 0;
  int64_t now = kMs;  // monotonic nanoseconds, above 0

  void Pass(int64_t nanos) {
    queued = std::max(0.0, queued - static_cast<double>(nanos) * bytes_per_second / 1e9);
    now += nanos;
  }
  // Hands up to count bytes; returns what the queue took.
  size_t Take(size_t count) {
    const size_t room = static_cast<size_t>(std::max(0.0, static_cast<double>(capacity) - queued));
    const size_t taken = std::min(count, room);
    queued += static_cast<double>(taken);
    return taken;
  }
};

TEST(PaceTook, LearnsTheLinesPaceAndHowLongItsQueueKeepsItBusy) {
  struct Case {
    int64_t bytes_per_second, capacity, drawing;
  } const cases[] = {{50000, 19000, 1200}, {960, 19000, 900}, {960, 4096, 300}, {9600, 8000, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes_per_second << " B/s, queue " << c.capacity);
    Line line{c.bytes_per_second, c.capacity};
    LinePace pace = {};
    size_t unsent = 0;
    // Long enough for three full queues to go down the line.
    const int64_t steps = 4000 + 3 * c.capacity * 1000 / c.bytes_per_second / 2;
    for (int64_t step = 0; step < steps; ++step) {
      if (unsent == 0 && !PaceBusy(pace, line.now, 16 * kMs))
        unsent = static_cast<size_t>(c.drawing);
      if (unsent > 0) {
        const size_t taken = line.Take(unsent);
        PaceTook(pace, line.now, unsent, taken);
        unsent -= taken;
      }
      if (pace.nanos_per_byte > 0 && step > steps / 2) {
        // Learned: the pace within a tenth, and no new drawing while the queue holds much more
        // than the line carries in the slack.
        const double truth = 1e9 / static_cast<double>(c.bytes_per_second);
        EXPECT_NEAR(static_cast<double>(pace.nanos_per_byte), truth, truth / 10);
        const double queued_nanos = line.queued * truth;
        if (!PaceBusy(pace, line.now, 16 * kMs)) {
          EXPECT_LE(queued_nanos, 16 * kMs + c.drawing * truth * 1.2) << "step " << step;
        }
      }
      line.Pass(2 * kMs);
    }
    EXPECT_GT(pace.nanos_per_byte, 0);
    // Paced, the queue stays near a drawing, far from full.
    EXPECT_LT(line.queued, static_cast<double>(c.capacity) / 2 + static_cast<double>(c.drawing));
  }
}

TEST(PaceTook, ALineThatNeverFillsStaysFast) {
  Line line{1000000, 19000};
  LinePace pace = {};
  for (int step = 0; step < 1000; ++step) {
    const size_t taken = line.Take(1500);
    PaceTook(pace, line.now, 1500, taken);
    ASSERT_EQ(taken, 1500u);
    EXPECT_FALSE(PaceBusy(pace, line.now, 0));
    line.Pass(16 * kMs);
  }
  EXPECT_EQ(pace.nanos_per_byte, 0);
}

}  // namespace
}  // namespace kvr
