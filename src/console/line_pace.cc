// The line's pace from the moments the terminal's queue was full, or from the queue it reports,
// whether it has carried the last drawing, and when what the line holds is stale.
#include "console/line_pace.h"

#include <algorithm>

namespace kvr {

void PaceTook(LinePace& pace, int64_t now, size_t given, size_t taken) {
  if (taken > 0) {
    // A drawing that goes uncarried is a probe: the next one waits twice as long for the line.
    if (pace.uncarried == 0) {
      pace.probe_nanos = kPaceCarryProbeNanoseconds;
    } else if (now - pace.handed_at >= pace.probe_nanos) {
      pace.probe_nanos = std::min(pace.probe_nanos * 2, kPaceCarryProbeLongestNanoseconds);
    }
    pace.handed_at = now;
    pace.uncarried += taken;
    pace.taken += taken;
    pace.handed += taken;
    pace.took_since_full = true;
    // Counted an eighth slower than learnt: a pace learnt a little fast would let a queue build
    // behind the drawings, a little slow only shows each a moment later, and lets the line catch
    // up with what the reading side held when it was dropped.
    if (pace.nanos_per_byte > 0) {
      pace.busy_until = std::max(pace.busy_until, now) +
                        static_cast<int64_t>(taken) * pace.nanos_per_byte * 9 / 8;
    }
  }
  if (taken >= given || pace.drop_due) return;
  // Full: the line is slower than the drawings, and all it holds beyond what it carries now is
  // older than the newest screen.
  if (!pace.slow) {
    pace.slow = true;
    pace.drop_due = true;
    return;
  }
  // Paced, and full all the same: the line has slowed down. What it holds is stale again, and its
  // pace is learnt anew.
  if (pace.nanos_per_byte > 0) {
    pace.nanos_per_byte = 0;
    pace.drop_due = true;
    return;
  }
  if (!pace.took_since_full) return;  // still the same full stretch
  pace.took_since_full = false;
  // The first fill since the drop comes at any moment between two steps of room: what the reading
  // side holds then is not known. Every later one comes just after a step, at the same level.
  if (++pace.fills == 1) return;
  if (pace.window_at == 0) {
    pace.window_at = now;
    pace.window_taken = pace.taken;
    return;
  }
  const size_t carried = pace.taken - pace.window_taken;
  if (carried < kPaceLearnBytes || now <= pace.window_at) return;
  pace.nanos_per_byte =
      std::max<int64_t>((now - pace.window_at) / static_cast<int64_t>(carried), 1);
  // Learning kept the queue full of drawings the screen no longer needs.
  pace.drop_due = true;
}

void PaceCarried(LinePace& pace) {
  pace.tells_carried = true;
  pace.uncarried = 0;
}

void PaceCarryUnknown(LinePace& pace) {
  pace.uncarried = 0;
}

void PaceQueued(LinePace& pace, int64_t now, long queued) {
  if (queued > 0) pace.reports = true;
  if (!pace.reports) return;
  // Full at both reports: what left the queue went down the line in between, which was busy all
  // the while. A queue that ran dry says nothing of the pace.
  if (pace.report_at > 0 && pace.report_queued > 0 && queued > 0 && now > pace.report_at) {
    const long carried = pace.report_queued + static_cast<long>(pace.handed) - queued;
    pace.busy_nanos += now - pace.report_at;
    pace.busy_carried += static_cast<size_t>(std::max(carried, 0L));
    if (pace.busy_nanos >= kPaceReportWindowNanoseconds && pace.busy_carried > 0) {
      pace.nanos_per_byte =
          std::max<int64_t>(pace.busy_nanos / static_cast<int64_t>(pace.busy_carried), 1);
      pace.busy_nanos = 0;
      pace.busy_carried = 0;
    }
  }
  if (pace.nanos_per_byte > 0 && queued * pace.nanos_per_byte > kPaceLittleNanoseconds)
    pace.slow = true;
  pace.report_at = now;
  pace.report_queued = queued;
  pace.handed = 0;
  if (pace.nanos_per_byte > 0) pace.busy_until = now + queued * pace.nanos_per_byte;
}

void PaceDropped(LinePace& pace, int64_t now) {
  pace.drop_due = false;
  pace.busy_until = now;
  pace.taken = 0;
  pace.took_since_full = false;
  pace.fills = 0;
  pace.window_at = 0;
  pace.window_taken = 0;
  pace.report_queued = 0;
  pace.handed = 0;
  pace.busy_nanos = 0;
  pace.busy_carried = 0;
  pace.uncarried = 0;
}

bool PaceBusy(const LinePace& pace, int64_t now, int64_t slack) {
  if (pace.tells_carried && pace.uncarried > 0 && now - pace.handed_at < pace.probe_nanos)
    return true;
  if (pace.reports && pace.report_at > 0) {
    if (pace.report_queued <= 0) return false;
    // Not yet known how fast it goes: the next drawing waits for an empty queue.
    if (pace.nanos_per_byte == 0) return true;
  }
  return pace.nanos_per_byte > 0 && pace.busy_until - now > slack;
}

bool PaceHoldsMuch(const LinePace& pace, int64_t now) {
  // A drop gains nothing on what the reading side already holds.
  if (pace.tells_carried && pace.uncarried > kPaceReadingSideBytes + kPaceLittleBytes) return true;
  if (pace.reports && pace.report_at > 0 && pace.report_queued > 0) {
    if (pace.nanos_per_byte == 0) return pace.report_queued > kPaceLittleBytes;
    return pace.busy_until - now > kPaceLittleNanoseconds;
  }
  if (!pace.slow) return false;
  // Slow, its pace not known: the queue may be as full as it was when the line showed it.
  if (pace.nanos_per_byte == 0) return true;
  return pace.busy_until - now > kPaceLittleNanoseconds;
}

}  // namespace kvr
