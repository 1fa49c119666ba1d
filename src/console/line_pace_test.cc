#include "console/line_pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace kvr {
namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kSlack = 16 * kMs;

// A line that carries bytes_per_second. Without a report it is a pseudo-terminal: a queue of
// capacity bytes, whose room comes back in steps of step bytes as the reading side (which holds up
// to 4 KB, and keeps it through a drop) takes them in. With a report it is a serial line whose
// queue of capacity bytes says what it holds.
struct Line {
  int64_t bytes_per_second;
  double capacity;
  double step;
  bool reports = false;
  double queued = 0;        // what a drop throws away
  double reading_side = 0;  // what it cannot take back
  double carried = 0;       // all that reached the far end
  int64_t now = kMs;        // monotonic nanoseconds, above 0

  void Pass(int64_t nanos) {
    double go = static_cast<double>(nanos) * static_cast<double>(bytes_per_second) / 1e9;
    if (reports) {
      go = std::min(go, queued);
      queued -= go;
    } else {
      go = std::min(go, reading_side);
      reading_side -= go;
      while (queued > 0 && 4096 - reading_side >= step) {
        const double moved = std::min(queued, step);
        queued -= moved;
        reading_side += moved;
      }
    }
    carried += go;
    now += nanos;
  }
  size_t Take(size_t count) {
    const size_t room = static_cast<size_t>(std::max(0.0, capacity - queued));
    const size_t taken = std::min(count, room);
    queued += static_cast<double>(taken);
    Pass(0);
    return taken;
  }
  long Report() const { return reports ? static_cast<long>(queued) : 0; }
  double Behind() const { return queued + reading_side; }
};

// A program that makes a drawing of drawing bytes every 16 ms and hands it to the line as the
// pace lets it (the rest of the last one first), dropping what the line holds when the pace says
// it is stale, for seconds. Returns the most the line held behind a drawing once the pace was
// known.
struct Drawings {
  Line& line;
  LinePace pace = {};
  size_t unsent = 0;
  int drops = 0;
  double first_fill_behind = 0;  // what the line held when it first showed it was slow
  double most_behind_paced = 0;

  void For(int64_t seconds, size_t drawing) {
    for (int64_t t = 0; t < seconds * 1000; ++t) {
      PaceQueued(pace, line.now, line.Report());
      if (pace.drop_due) {
        line.queued = 0;
        unsent = 0;
        ++drops;
        PaceDropped(pace, line.now);
      }
      if (unsent == 0 && t % 16 == 0 && !PaceBusy(pace, line.now, kSlack)) unsent = drawing;
      if (unsent > 0) {
        const size_t taken = line.Take(unsent);
        PaceTook(pace, line.now, unsent, taken);
        unsent -= taken;
      }
      if (pace.nanos_per_byte > 0 && !pace.drop_due) {
        most_behind_paced = std::max(most_behind_paced, line.Behind());
      }
      if (drops == 0 && pace.slow) first_fill_behind = line.Behind();
      line.Pass(kMs);
    }
  }
};

TEST(PaceTook, AFullQueueIsDroppedAtOnceAndThePaceLearntBetweenStepsOfRoom) {
  struct Case {
    int64_t bytes_per_second;
    double capacity, step;
    size_t drawing;
    int64_t seconds;
  } const cases[] = {{960, 16384, 2048, 900, 40},
                     {240, 16384, 2048, 900, 120},
                     {960, 12288, 1024, 2500, 40},
                     {9600, 16384, 2048, 1500, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes_per_second << " B/s, steps of " << c.step);
    Line line{c.bytes_per_second, c.capacity, c.step};
    Drawings run{line};
    run.For(c.seconds, c.drawing);
    // The first write the queue did not take whole showed the line slow, the queue full.
    EXPECT_GE(run.first_fill_behind, c.capacity);
    const double truth = 1e9 / static_cast<double>(c.bytes_per_second);
    ASSERT_GT(run.pace.nanos_per_byte, 0) << "never learnt";
    EXPECT_NEAR(static_cast<double>(run.pace.nanos_per_byte), truth, truth / 10);
    // Dropped when it first filled and when learning had filled it again; paced from then on, so
    // the line never again holds more than the reading side kept and a drawing or two.
    EXPECT_EQ(run.drops, 2);
    EXPECT_LE(run.most_behind_paced, 4096 + 2.0 * static_cast<double>(c.drawing));
  }
}

TEST(PaceTook, ALineThatNeverFillsStaysFast) {
  Line line{1000000, 19000, 2048};
  LinePace pace = {};
  for (int step = 0; step < 1000; ++step) {
    const size_t taken = line.Take(1500);
    PaceTook(pace, line.now, 1500, taken);
    PaceQueued(pace, line.now, 0);
    ASSERT_EQ(taken, 1500u);
    EXPECT_FALSE(pace.slow);
    EXPECT_FALSE(PaceBusy(pace, line.now, 0));
    line.Pass(16 * kMs);
  }
  EXPECT_FALSE(PaceHoldsMuch(pace, line.now));
  EXPECT_EQ(pace.nanos_per_byte, 0);
}

TEST(PaceQueued, AReportedQueueGivesThePaceAndADrawingGoesAtItsLowMark) {
  for (const int64_t bytes_per_second : {240, 960, 11520}) {
    SCOPED_TRACE(::testing::Message() << bytes_per_second << " B/s");
    Line line{bytes_per_second, 4096, 0, true};
    Drawings run{line};
    run.For(30, 1200);
    const double truth = 1e9 / static_cast<double>(bytes_per_second);
    ASSERT_GT(run.pace.nanos_per_byte, 0) << "never learnt";
    EXPECT_NEAR(static_cast<double>(run.pace.nanos_per_byte), truth, truth / 10);
    EXPECT_EQ(run.drops, 0) << "a drawing went only once the line had carried the last";
    // The queue never held more than one drawing and what the line carries in the slack.
    EXPECT_LE(run.most_behind_paced, 1200 + 16e6 / truth + 1);
  }
}

TEST(PaceHoldsMuch, OnlyALineShownSlowWithMoreThanALittleLeftToCarry) {
  struct Case {
    const char* line;
    LinePace pace;
    bool holds_much;
  } const cases[] = {
      {"never shown slow", {}, false},
      {"slow, its pace not yet known", {.slow = true}, true},
      {"paced, through in 0.1 s",
       {.slow = true, .nanos_per_byte = 1000, .busy_until = 100 * kMs},
       false},
      {"paced, through in 2 s",
       {.slow = true, .nanos_per_byte = 1000, .busy_until = 2000 * kMs},
       true},
      {"reports 300 bytes, pace not known",
       {.reports = true, .report_at = 1, .report_queued = 300},
       false},
      {"reports 3000 bytes, pace not known",
       {.reports = true, .report_at = 1, .report_queued = 3000},
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaceHoldsMuch(c.pace, 1), c.holds_much) << c.line;
  }
}

TEST(PaceCarried, WhereTheLineTellsADrawingWaitsUntilItHasCarriedTheLast) {
  LinePace pace;
  PaceTook(pace, 1 * kMs, 64, 64);
  EXPECT_FALSE(PaceBusy(pace, 2 * kMs, kSlack)) << "a line not yet shown to tell never holds one";
  PaceCarried(pace);
  EXPECT_FALSE(PaceBusy(pace, 2 * kMs, kSlack));
  PaceTook(pace, 10 * kMs, 700, 700);
  EXPECT_TRUE(PaceBusy(pace, 26 * kMs, kSlack)) << "handed, not carried";
  PaceCarried(pace);
  EXPECT_FALSE(PaceBusy(pace, 27 * kMs, kSlack));
  PaceTook(pace, 30 * kMs, 700, 700);
  PaceCarryUnknown(pace);
  EXPECT_FALSE(PaceBusy(pace, 31 * kMs, kSlack)) << "a look too late to tell holds nothing";
}

TEST(PaceCarried, ADrawingNotCarriedGoesAfterAProbeTimeThatDoublesUntilTheLineCarries) {
  LinePace pace;
  PaceTook(pace, 1 * kMs, 64, 64);
  PaceCarried(pace);
  int64_t at = 10 * kMs;
  PaceTook(pace, at, 700, 700);
  // Each probe goes when due, uncarried, and the next one waits twice as long, up to the longest.
  for (const int64_t wait :
       {kPaceCarryProbeNanoseconds, 2 * kPaceCarryProbeNanoseconds, 4 * kPaceCarryProbeNanoseconds,
        8 * kPaceCarryProbeNanoseconds, kPaceCarryProbeLongestNanoseconds,
        kPaceCarryProbeLongestNanoseconds}) {
    EXPECT_TRUE(PaceBusy(pace, at + wait - 1, kSlack)) << wait;
    EXPECT_FALSE(PaceBusy(pace, at + wait, kSlack)) << wait;
    at += wait;
    PaceTook(pace, at, 700, 700);
  }
  PaceCarried(pace);
  PaceTook(pace, at + kMs, 700, 700);
  EXPECT_FALSE(PaceBusy(pace, at + kMs + kPaceCarryProbeNanoseconds, kSlack))
      << "back to the first";
}

TEST(PaceHoldsMuch, WhereTheLineTellsOnlyMoreThanTheReadingSideAndALittleLeftToCarry) {
  struct Case {
    const char* line;
    size_t handed;
    bool carried_since;
    bool holds_much;
  } const cases[] = {
      {"all carried", 20000, true, false},
      {"less than the reading side holds", kPaceReadingSideBytes, false, false},
      {"the reading side and a little", kPaceReadingSideBytes + kPaceLittleBytes, false, false},
      {"more", kPaceReadingSideBytes + kPaceLittleBytes + 1, false, true},
  };
  for (const Case& c : cases) {
    LinePace pace;
    PaceTook(pace, kMs, 1, 1);
    PaceCarried(pace);
    PaceTook(pace, 2 * kMs, c.handed, c.handed);
    if (c.carried_since) PaceCarried(pace);
    EXPECT_EQ(PaceHoldsMuch(pace, 3 * kMs), c.holds_much) << c.line;
  }
}

TEST(PaceDropped, LeavesNothingOfOursForTheLineToCarry) {
  LinePace pace;
  PaceTook(pace, kMs, 1, 1);
  PaceCarried(pace);
  PaceTook(pace, 2 * kMs, 9000, 9000);
  PaceDropped(pace, 3 * kMs);
  EXPECT_FALSE(PaceBusy(pace, 3 * kMs, kSlack));
  EXPECT_FALSE(PaceHoldsMuch(pace, 3 * kMs));
}

}  // namespace
}  // namespace kvr
