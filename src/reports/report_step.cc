// The fetch step both report loops share.
#include "reports/report_step.h"

#include "cnames/record_format.h"

namespace kvr {

RunResult FetchStep(ConferenceNo n) {
  static constexpr int kNoDescriptor = -1;
  const IoStatus fetched =
      UntilDone([n] { return FetchConference(n, NameRecord, AddRecord); }, &kNoDescriptor);
  return fetched == IoStatus::kInterrupted ? PendingSignalResult() : RunResult{};
}

}  // namespace kvr
