// The full dump's loop.
#include "reports/full_dump.h"

#include <cstring>

#include "cnames/record_format.h"
#include "console/console.h"
#include "reports/counter_field.h"
#include "reports/output_file.h"
#include "reports/report_step.h"

namespace kvr {
namespace {

// The typed listing uses segment 0041, so an error's location tells which of the two loops it came
// from.
constexpr ReportLocations kAt = LocationsOf(0x0042);

// A line whose write a signal cut is kept whole, with its line end, in the file's room for it.
static_assert(kMaxDumpLine + 2 <= kTextKeepRoom);

}  // namespace

// For 7 and "CONF7" this gives five spaces, "7", a space and the text: 6 + 1 + 5 = 12 bytes, with
// no NUL after them.
size_t BuildDumpLine(ConferenceNo n, const ListingLine& line, char* out) {
  FormatCounterField(n, out);
  out[kCounterFieldWidth] = ' ';
  std::memcpy(out + kCounterFieldWidth + 1, line.text, line.length);
  return kCounterFieldWidth + 1 + line.length;
}

RunResult DumpConferences(const char* name) {
  RunResult result = CreateOutputFile(name, kAt.create);
  if (!result.GoesOn()) return result;
  // Zero or a negative number skips the loop, and the file is still created and closed, empty.
  const ConferenceNo count = StartNo;
  char dump_line[kMaxDumpLine];
  // An int counter can reach 32768 and end the loop when count is 32767; a 16-bit one could not
  // pass it.
  for (int n = 1; n <= count; ++n) {
    if (result = BetweenConferences(); !result.GoesOn()) return result;
    if (result = FetchStep(static_cast<ConferenceNo>(n)); !result.GoesOn()) return result;
    const ListingLine line = BuildListingLine(NameRecord, AddRecord);
    if (!line.Empty()) {
      const std::string_view text(dump_line,
                                  BuildDumpLine(static_cast<ConferenceNo>(n), line, dump_line));
      ConsoleWriteLine(text);
      // Tested before the file write, so a break leaves this line on the screen but not in the
      // file.
      if (result = AfterConsoleWrite(); !result.GoesOn()) return result;
      if (result = WriteOutputLine(text, kAt.write); !result.GoesOn()) return result;
    } else {
      // The line buffer is free in this branch; its first six bytes serve as the counter field.
      FormatCounterField(static_cast<ConferenceNo>(n), dump_line);
      if (result = ShowCounter(dump_line); !result.GoesOn()) return result;
    }
  }
  if (result = CloseOutputFile(kAt.close); !result.GoesOn()) return result;
  return {RunEnd::kDone};
}

}  // namespace kvr
