// The full dump's loop.
#include "reports/full_dump.h"

#include <cstring>

#include "cnames/record_format.h"
#include "console/console.h"
#include "reports/counter_field.h"
#include "reports/output_file.h"
#include "runtime/arguments.h"
#include "runtime/parse_number.h"

namespace kvr {
namespace {

constexpr uint16_t kSegment = 0x0042;
constexpr CodeLocation kCreateAt = {kSegment, 0x0010};
constexpr CodeLocation kWriteAt = {kSegment, 0x0020};
constexpr CodeLocation kCloseAt = {kSegment, 0x0030};

}  // namespace

size_t BuildDumpLine(ConferenceNo n, const ListingLine& line, char* out) {
  FormatCounterField(n, out);
  out[kCounterFieldWidth] = ' ';
  std::memcpy(out + kCounterFieldWidth + 1, line.text, line.length);
  return kCounterFieldWidth + 1 + line.length;
}

void DumpConferences() {
  CreateOutputFile(ArgumentText(5).data(), kCreateAt);
  const ConferenceNo count = ToConferenceNo(ParseNumber(ArgumentText(2)));
  char dump_line[kMaxDumpLine];
  // Console writes never fail, so only the file's operations are followed by the I/O test.
  for (int n = 1; n <= count; ++n) {
    FetchConference(static_cast<ConferenceNo>(n), NameRecord, AddRecord);
    const ListingLine line = BuildListingLine();
    if (!line.Empty()) {
      const std::string_view text(dump_line,
                                  BuildDumpLine(static_cast<ConferenceNo>(n), line, dump_line));
      ConsoleWriteLine(text);
      TextWrite(OutputFile, text);
      TextWriteLineEnd(OutputFile);
      IoCheck(kWriteAt);
    } else {
      MoveCursor(1, CursorRow());
      FormatCounterField(static_cast<ConferenceNo>(n), dump_line);
      ConsoleWrite({dump_line, kCounterFieldWidth});
      MoveCursor(1, CursorRow());
    }
  }
  TextClose(OutputFile);
  IoCheck(kCloseAt);
}

}  // namespace kvr
