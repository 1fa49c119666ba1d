// Reading the console's screen as texts, for tests.
#pragma once

#include <string>

#include "console/screen.h"

namespace kvr::testing {

// The characters of screen row y, columns from to to (1-based, inclusive), one byte a cell.
inline std::string RowText(const Screen& s, int y, int from = 1, int to = -1) {
  if (to < 0) to = s.cols;
  std::string text;
  for (int x = from; x <= to; ++x)
    text += static_cast<char>(CellAt(s, x, y).ch);
  return text;
}

// The characters of row y with trailing blanks removed.
inline std::string RowTrimmed(const Screen& s, int y) {
  std::string text = RowText(s, y);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

}  // namespace kvr::testing
