// The counter field: a conference number right-aligned in six characters.
#pragma once

#include "cnames/fetch.h"

namespace kvr {

inline constexpr int kCounterFieldWidth = 6;

// Writes n right-aligned in six characters into out, with a leading "-" for negative numbers
// (-32768 fills all six). No NUL is added.
void FormatCounterField(ConferenceNo n, char* out);

}  // namespace kvr
