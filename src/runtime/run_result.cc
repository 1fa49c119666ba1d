// The checks that turn pending signals into a run's result.
#include "runtime/run_result.h"

#include "runtime/signals.h"

namespace kvr {

RunResult PendingSignalResult() {
  if (PendingEndingSignal() != 0) return {RunEnd::kEndingSignal};
  if (BreakPending()) return {RunEnd::kBreak};
  return {};
}

RunResult BetweenConferences() {
  if (PendingEndingSignal() != 0) return {RunEnd::kEndingSignal};
  return {};
}

RunResult AfterConsoleWrite() {
  if (BreakPending()) return {RunEnd::kBreak};
  return {};
}

}  // namespace kvr
