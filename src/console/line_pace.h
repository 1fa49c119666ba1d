// What the line to the terminal shows of its speed, and when what it holds is stale. A line shows
// it is slower than the drawings by a write that takes less than it was given (a pseudo-terminal's
// output queue always reads 0), by an output queue the terminal reports (a serial line), or by
// the moments it has carried all but a little of what it was handed (its reader or driver wakes
// the writers then). From then on a drawing goes only once the line has carried the last.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Room on a pseudo-terminal comes in steps of about 2 KB, some seconds apart on a slow line: the
// pace is learnt between two moments just after a step, at least this many bytes apart (over 4 KB
// it came out up to a fifth off).
inline constexpr size_t kPaceLearnBytes = 8192;
// From the reported queue, over a window of this long in which the line never ran dry.
inline constexpr int64_t kPaceReportWindowNanoseconds = 200000000;
// What a queue may hold at the end and still be "a little": the final drawing goes behind it.
inline constexpr int64_t kPaceLittleNanoseconds = 250000000;
inline constexpr long kPaceLittleBytes = 512;
// Where the line tells when it has carried: a drawing that it has not carried after this long
// goes all the same (a wake can be missed, when the reader took everything before the look after
// the write), and each such drawing in a row waits twice as long, up to the longest.
inline constexpr int64_t kPaceCarryProbeNanoseconds = 500000000;
inline constexpr int64_t kPaceCarryProbeLongestNanoseconds = 8000000000;
// A look at the watch this long after the write began may come after the reader took everything:
// its wake and the write's own are one wake then, and the look cannot tell them apart.
inline constexpr int64_t kPaceCarryLookNanoseconds = 50000;
// A line that tells wakes the writers at a read that leaves it holding 128 bytes or fewer: a
// first write no longer than this shows at the reader's first read whether the line tells.
inline constexpr size_t kPaceFirstWriteBytes = 64;
// What the far side of a pseudo-terminal holds once it has read it from the queue: no drop takes
// it back.
inline constexpr size_t kPaceReadingSideBytes = 4096;

struct LinePace {
  bool slow = false;           // the line has shown it is slower than the drawings
  bool drop_due = false;       // what it holds is stale: drop it, and draw the newest screen whole
  int64_t nanos_per_byte = 0;  // what a byte takes the line; 0: not known
  int64_t busy_until = 0;      // once the pace is known: the line is through with all it was handed
  // Learning from full moments, since the last drop.
  size_t taken = 0;              // all the terminal took
  bool took_since_full = false;  // it took bytes since its last full moment: room came in between
  int fills = 0;                 // full moments that followed taken bytes
  int64_t window_at = 0;         // the first full moment just after a step of room; 0: none yet
  size_t window_taken = 0;       // taken then
  // Learning from the reported queue.
  bool reports = false;     // the terminal has reported bytes in its queue
  int64_t report_at = 0;    // the last report; 0: none
  long report_queued = 0;   // what it reported
  size_t handed = 0;        // taken since that report
  int64_t busy_nanos = 0;   // the window so far: time in which the line never ran dry
  size_t busy_carried = 0;  // what it carried meanwhile
  // Learning from the moments the line has carried.
  bool tells_carried = false;  // such a moment has come: the line tells them
  int64_t handed_at = 0;       // the last write that it took
  // What it took since the line last carried (0: it has carried all but a little, or whether it
  // has cannot be told).
  size_t uncarried = 0;
  int64_t probe_nanos = kPaceCarryProbeNanoseconds;  // not carried: the next drawing goes then
};

// Notes that at now (monotonic nanoseconds, above 0) the terminal took taken of given bytes (given
// 1, taken 0: it stayed unwritable through a wait). What it took is not carried yet. The first
// full moment makes the line slow, and what it holds due to be dropped; between full moments just
// after steps of room everything taken went down the line, which gives the pace, and the queue
// then holds stale drawings: due to be dropped once more. A line already paced that fills has
// slowed: it is learnt anew.
void PaceTook(LinePace& pace, int64_t now, size_t given, size_t taken);

// Notes that the line showed it had carried all but a little of what it was handed.
void PaceCarried(LinePace& pace);

// Notes that whether the line has carried what it took last cannot be told (the look after the
// write came late): the next drawing goes as it would on a line that never tells.
void PaceCarryUnknown(LinePace& pace);

// Notes the terminal's own report at now of the bytes in its queue (0: empty, or not reported).
// While the line never runs dry, what left the queue gives the pace.
void PaceQueued(LinePace& pace, int64_t now, long queued);

// The link dropped what the terminal held, at now: it holds nothing of ours the pace knows of.
void PaceDropped(LinePace& pace, int64_t now);

// Whether, at now, the line has yet to carry more of the last drawings than it carries in slack
// nanoseconds: a new drawing would only queue behind them. Never while nothing is known of the
// line: drawings then go as the terminal takes them.
bool PaceBusy(const LinePace& pace, int64_t now, int64_t slack);

// At the end: whether the line may hold more than a little that is not yet carried, so the final
// drawing would come long after the program ended unless what it holds is dropped.
bool PaceHoldsMuch(const LinePace& pace, int64_t now);

}  // namespace kvr
