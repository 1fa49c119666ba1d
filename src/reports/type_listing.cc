// The typed range listing's loop.
#include "reports/type_listing.h"

#include "cnames/record_format.h"
#include "console/console.h"
#include "reports/counter_field.h"
#include "reports/output_file.h"
#include "reports/report_step.h"

namespace kvr {
namespace {

constexpr ReportLocations kAt = LocationsOf(0x0041);

// A line whose write a signal cut is kept whole, with its line end, in the file's room for it.
static_assert(kMaxListingLine + 2 <= kTextKeepRoom);

constexpr uint8_t kNumberColor = 15;
constexpr uint8_t kCounterColor = 11;

}  // namespace

RunResult ListConferences(const char* name, uint8_t type_filter) {
  RunResult result = CreateOutputFile(name, kAt.create);
  if (!result.GoesOn()) return result;
  // Tested after the creation, so an existing file is emptied even for an empty range, and
  // OutputFile is still open on return.
  if (StartNo > StopNo) return {RunEnd::kEmptyRange};
  const ConferenceNo last = StopNo;
  char field[kCounterFieldWidth + 1];
  // Set once for all passes: FormatCounterField fills just the six characters before it, so number
  // and space go out in one write.
  field[kCounterFieldWidth] = ' ';
  for (int n = StartNo;; ++n) {
    if (result = BetweenConferences(); !result.GoesOn()) return result;
    if (result = FetchStep(static_cast<ConferenceNo>(n)); !result.GoesOn()) return result;
    const ListingLine line = BuildListingLine(NameRecord, AddRecord);
    const uint8_t conf_type = ConfTypeOf(AddRecord);
    FormatCounterField(static_cast<ConferenceNo>(n), field);
    if (IsListed(line, conf_type, type_filter)) {
      SetTextColor(kNumberColor);
      ConsoleWrite({field, kCounterFieldWidth + 1});
      if (result = AfterConsoleWrite(); !result.GoesOn()) return result;
      // The number and the line are separate writes because their colours differ. Each is followed
      // by its own break test, so a break can leave a number on the screen without its line.
      SetTextColor(ListingColor(conf_type));
      ConsoleWriteLine(line.View());
      if (result = AfterConsoleWrite(); !result.GoesOn()) return result;
      if (result = WriteOutputLine(line.View(), kAt.write); !result.GoesOn()) return result;
    } else {
      SetTextColor(kCounterColor);
      if (result = ShowCounter(field); !result.GoesOn()) return result;
    }
    // Leaving after the pass for last includes StopNo itself: 5 to 5 makes one pass. The range
    // test above guarantees that n meets last.
    if (n == last) break;
  }
  if (result = CloseOutputFile(kAt.close); !result.GoesOn()) return result;
  return {RunEnd::kDone};
}

}  // namespace kvr
