// Formats the counter field without any formatting machinery, and shows it: both run once per
// conference.
#include "reports/counter_field.h"

#include "console/console.h"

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

RunResult ShowCounter(const char* field) {
  MoveCursor(1, CursorRow());
  ConsoleWrite({field, kCounterFieldWidth});
  // A break is acted on right after the write, before the cursor goes back.
  const RunResult checked = AfterConsoleWrite();
  if (checked.GoesOn()) MoveCursor(1, CursorRow());
  return checked;
}

}  // namespace kvr
