// Reading a signed 32-bit number from a text.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvr {

// Leading blanks, an optional "+" or "-", then "$" and hexadecimal digits (any value that fits in
// 32 bits, taken as two's complement) or decimal digits (at most 2147483647), and nothing after.
// Returns 0 for any text not of that form.
int32_t ParseNumber(std::string_view text);

}  // namespace kvr
