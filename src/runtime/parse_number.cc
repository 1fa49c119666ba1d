// Reads numbers the way the command line gives them: decimal or "$"-prefixed hexadecimal.
#include "runtime/parse_number.h"

namespace kvr {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int32_t ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // A sign or "$" without digits ends here as 0.
  if (i == text.size()) return 0;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so value never exceeds 32 bits before the next step and the 64-bit
    // product cannot overflow.
    if (value > (hex ? 0xFFFFFFFFull : 2147483647ull)) return 0;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  // Negating unsigned avoids signed overflow: "-$10" gives 16, then 0xFFFFFFF0, which reads as
  // -16.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

}  // namespace kvr
