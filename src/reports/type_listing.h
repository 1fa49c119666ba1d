// The typed range listing: the conferences StartNo to StopNo of one type, or of all, to the screen
// and the output file.
#pragma once

#include <cstdint>

#include "cnames/fetch.h"
#include "reports/listing_line.h"
#include "reports/report_range.h"
#include "runtime/run_result.h"

namespace kvr {

// The TypeFilter that selects every ConfType.
inline constexpr uint8_t AllTypes = 9;

// The colour a conference of conf_type is listed in: (conf_type + 9) cut to 8 bits, as
// SetTextColor takes it (16 and above blink).
inline uint8_t ListingColor(uint8_t conf_type) {
  return static_cast<uint8_t>(conf_type + 9);
}

// Whether a conference is listed: its line is not empty and its type matches, or the filter is
// AllTypes.
inline bool IsListed(const ListingLine& line, uint8_t conf_type, uint8_t type_filter) {
  return !line.Empty() && (type_filter == AllTypes || conf_type == type_filter);
}

// Creates the output file name (NUL-terminated, used whole); gives kEmptyRange when
// StartNo > StopNo, leaving it empty. Otherwise for each number StartNo..StopNo: a listed
// conference shows as its number in white and its line in its type colour and adds its line to
// the file; any other number shows in the light cyan counter at the start of the row. Closes the
// file and gives kDone. Stops at the first I/O test that fails (kIoError), at a keyboard break
// after a console write (kBreak), and at an ending signal before a conference (kEndingSignal),
// the file left open then.
RunResult ListConferences(const char* name, uint8_t type_filter);

}  // namespace kvr
