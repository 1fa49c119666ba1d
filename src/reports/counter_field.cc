// Formats the counter field without any formatting machinery: it runs once per conference.
#include "reports/counter_field.h"

namespace kvr {

void FormatCounterField(ConferenceNo n, char* out) {
  int value = n < 0 ? -static_cast<int>(n) : n;
  int at = kCounterFieldWidth;
  do {
    out[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (n < 0) out[--at] = '-';
  while (at > 0)
    out[--at] = ' ';
}

}  // namespace kvr
