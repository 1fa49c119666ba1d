// The full dump's loop.
#include "reports/full_dump.h"

#include <cstring>

#include "cnames/record_format.h"
#include "console/console.h"
#include "reports/counter_field.h"
#include "reports/output_file.h"

namespace kvr {
namespace {

constexpr ReportLocations kAt = LocationsOf(0x0042);

}  // namespace

size_t BuildDumpLine(ConferenceNo n, const ListingLine& line, char* out) {
  FormatCounterField(n, out);
  out[kCounterFieldWidth] = ' ';
  std::memcpy(out + kCounterFieldWidth + 1, line.text, line.length);
  return kCounterFieldWidth + 1 + line.length;
}

void DumpConferences(const char* name) {
  CreateOutputFile(name, kAt.create);
  const ConferenceNo count = StartNo;
  char dump_line[kMaxDumpLine];
  // Console writes never fail, so only the file's operations are followed by the I/O test.
  for (int n = 1; n <= count; ++n) {
    FetchConference(static_cast<ConferenceNo>(n), NameRecord, AddRecord);
    const ListingLine line = BuildListingLine(NameRecord, AddRecord);
    if (!line.Empty()) {
      const std::string_view text(dump_line,
                                  BuildDumpLine(static_cast<ConferenceNo>(n), line, dump_line));
      ConsoleWriteLine(text);
      WriteOutputLine(text, kAt.write);
    } else {
      FormatCounterField(static_cast<ConferenceNo>(n), dump_line);
      ShowCounter(dump_line);
    }
  }
  CloseOutputFile(kAt.close);
}

}  // namespace kvr
