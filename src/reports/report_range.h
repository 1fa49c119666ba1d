// The conference number range the reports walk, taken from the command line once before a report
// runs.
#pragma once

#include "cnames/fetch.h"

namespace kvr {

// The low 16 bits of the <start> and <stop> numbers. The typed listing walks StartNo to StopNo;
// the full dump walks 1 to StartNo. Set by the driver before the dispatch, read-only afterwards.
inline ConferenceNo StartNo = 0;
inline ConferenceNo StopNo = 0;

}  // namespace kvr
