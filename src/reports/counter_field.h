// The counter field: a conference number right-aligned in six characters, and its showing in place.
#pragma once

#include "cnames/fetch.h"
#include "runtime/run_result.h"

namespace kvr {

inline constexpr int kCounterFieldWidth = 6;

// Writes n right-aligned in six characters into out, with a leading "-" for negative numbers
// (-32768 fills all six). No NUL is added.
void FormatCounterField(ConferenceNo n, char* out);

// Shows the kCounterFieldWidth characters of field at the start of the cursor's row, in the
// current colour, and leaves the cursor there, so the next number overwrites it. A keyboard break
// pending after the write gives kBreak, the cursor left after the number; else kGoOn.
RunResult ShowCounter(const char* field);

}  // namespace kvr
