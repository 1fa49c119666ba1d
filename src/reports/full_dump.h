// The full dump: conferences 1 to the <start> number as numbered lines, to the screen and the
// output file.
#pragma once

#include <cstddef>

#include "cnames/fetch.h"
#include "reports/counter_field.h"
#include "reports/listing_line.h"
#include "reports/report_range.h"
#include "runtime/run_result.h"

namespace kvr {

inline constexpr int kMaxDumpLine = kCounterFieldWidth + 1 + kMaxListingLine;

// Writes into out (room for kMaxDumpLine bytes) n in the counter field, a space and the line;
// returns the length in bytes.
size_t BuildDumpLine(ConferenceNo n, const ListingLine& line, char* out);

// Creates the output file name (NUL-terminated, used whole); for each number 1 up to StartNo
// (none when below 1): a conference with a non-empty line shows and is written as its dump line,
// any other shows in the counter at the start of the row; in the colour already set. Closes the
// file and gives kDone. Stops at the first I/O test that fails (kIoError), at a keyboard break
// after a console write (kBreak), and at an ending signal before a conference (kEndingSignal),
// the file left open then.
RunResult DumpConferences(const char* name);

}  // namespace kvr
