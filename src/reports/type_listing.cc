// The typed range listing's loop.
#include "reports/type_listing.h"

#include "cnames/record_format.h"
#include "console/console.h"
#include "reports/counter_field.h"
#include "reports/output_file.h"
#include "runtime/program_end.h"

namespace kvr {
namespace {

constexpr ReportLocations kAt = LocationsOf(0x0041);

constexpr uint8_t kNumberColor = 15;
constexpr uint8_t kCounterColor = 11;

}  // namespace

void ListConferences(const char* name, uint8_t type_filter) {
  CreateOutputFile(name, kAt.create);
  if (StartNo > StopNo) EndProgram(kExitEmptyRange);
  const ConferenceNo last = StopNo;
  // Console writes never fail, so only the file's operations are followed by the I/O test.
  char field[kCounterFieldWidth + 1];
  field[kCounterFieldWidth] = ' ';
  for (int n = StartNo;; ++n) {
    FetchConference(static_cast<ConferenceNo>(n), NameRecord, AddRecord);
    const ListingLine line = BuildListingLine(NameRecord, AddRecord);
    const uint8_t conf_type = ConfTypeOf(AddRecord);
    FormatCounterField(static_cast<ConferenceNo>(n), field);
    if (IsListed(line, conf_type, type_filter)) {
      SetTextColor(kNumberColor);
      ConsoleWrite({field, kCounterFieldWidth + 1});
      SetTextColor(ListingColor(conf_type));
      ConsoleWriteLine(line.View());
      WriteOutputLine(line.View(), kAt.write);
    } else {
      SetTextColor(kCounterColor);
      ShowCounter(field);
    }
    if (n == last) break;
  }
  CloseOutputFile(kAt.close);
}

}  // namespace kvr
