// The fetch step both report loops share.
#include "reports/report_step.h"

#include "cnames/record_format.h"

namespace kvr {

RunResult FetchStep(ConferenceNo n) {
  // A lease being given up has no descriptor to wait on: tried again on the short timer.
  const IoStatus fetched =
      UntilDone([n] { return FetchConference(n, NameRecord, AddRecord); }, &kBesideTimer);
  return fetched == IoStatus::kInterrupted ? PendingSignalResult() : RunResult{};
}

}  // namespace kvr
