// The reports' steps that may have to wait (the output file's operations, a conference's fetch):
// each is tried, and tried again after the console's one wait, until it no longer would wait.
#pragma once

#include "cnames/fetch.h"
#include "console/console.h"
#include "runtime/end_wait.h"
#include "runtime/run_result.h"

namespace kvr {

// Runs try_once until it comes to something other than kWouldWait, waiting between tries beside
// *fd (read anew each time: an open may give the descriptor; kBesideTimer while there is none).
// With give_up, within its give-up time (kWouldWait when it gave up); kInterrupted when a break or
// an ending signal ended a wait.
template <typename Try>
IoStatus UntilDone(Try try_once, const int* fd, EndWait* give_up = nullptr) {
  for (;;) {
    const IoStatus status = try_once();
    if (status != IoStatus::kWouldWait) return status;
    const WaitEnd end = ConsoleWaitBeside(*fd >= 0 ? *fd : kBesideTimer, give_up);
    if (end == WaitEnd::kInterrupted) return IoStatus::kInterrupted;
    if (end == WaitEnd::kGaveUp) return IoStatus::kWouldWait;
  }
}

// Fetches conference n into NameRecord and AddRecord (fetch.h), tried again while a lease on a
// CNAMES file is being given up; kGoOn, or the pending signal's end when one ended that wait.
RunResult FetchStep(ConferenceNo n);

}  // namespace kvr
