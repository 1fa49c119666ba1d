// The console operations as changes to the cell screen.
#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace kvr {
namespace {

constexpr int kPutCellsRowWidth = 80;

void BlankRow(Screen& s, int y, int from, int to, uint8_t attr) {
  for (int x = from; x <= to; ++x)
    CellAt(s, x, y) = {' ', attr};
}

void NoteScroll(Screen& s) {
  PendingScroll& p = s.scroll;
  if (p.count > 0 && (p.top != s.top || p.bottom != s.bottom)) p.lost = true;
  p.top = s.top;
  p.bottom = s.bottom;
  p.fill = s.attr;
  ++p.count;
}

void ScrollWindowUp(Screen& s) {
  const size_t width = static_cast<size_t>(s.right - s.left + 1) * sizeof(Cell);
  for (int y = s.top; y < s.bottom; ++y) {
    std::memcpy(&CellAt(s, s.left, y), &CellAt(s, s.left, y + 1), width);
  }
  BlankRow(s, s.bottom, s.left, s.right, s.attr);
  NoteScroll(s);
}

void LineFeed(Screen& s) {
  if (s.y < s.bottom) {
    ++s.y;
  } else {
    ScrollWindowUp(s);
  }
}

}  // namespace

void ScreenInit(Screen& s, int cols, int rows, uint8_t attr) {
  s.cols = std::clamp(cols, 1, kMaxScreenSide);
  s.rows = std::clamp(rows, 1, kMaxScreenSide);
  s.left = 1;
  s.top = 1;
  s.right = s.cols;
  s.bottom = s.rows;
  s.x = 1;
  s.y = 1;
  s.attr = attr;
  s.scroll = {};
  s.bells = 0;
  for (int y = 1; y <= s.rows; ++y)
    BlankRow(s, y, 1, s.cols, attr);
}

void ScreenClearWindow(Screen& s) {
  for (int y = s.top; y <= s.bottom; ++y)
    BlankRow(s, y, s.left, s.right, s.attr);
  s.x = s.left;
  s.y = s.top;
}

bool ScreenSetWindow(Screen& s, int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > s.cols || top < 1 || top > bottom || bottom > s.rows) {
    return false;
  }
  s.left = left;
  s.top = top;
  s.right = right;
  s.bottom = bottom;
  s.x = left;
  s.y = top;
  return true;
}

void ScreenMoveCursor(Screen& s, int x, int y) {
  if (x < 1 || y < 1 || x > s.right - s.left + 1 || y > s.bottom - s.top + 1) return;
  s.x = s.left + x - 1;
  s.y = s.top + y - 1;
}

void ScreenSetTextColor(Screen& s, uint8_t c) {
  if (c > 15) c = static_cast<uint8_t>((c & 15) + 128);
  s.attr = static_cast<uint8_t>((s.attr & 0x70) | c);
}

void ScreenSetTextBackground(Screen& s, uint8_t c) {
  s.attr = static_cast<uint8_t>((s.attr & 0x8F) | ((c & 7) * 16));
}

void ScreenWrite(Screen& s, std::string_view bytes) {
  for (const char byte : bytes) {
    switch (byte) {
      case '\r':
        s.x = s.left;
        break;
      case '\n':
        LineFeed(s);
        break;
      case '\b':
        if (s.x > s.left) --s.x;
        break;
      case '\a':
        ++s.bells;
        break;
      default:
        CellAt(s, s.x, s.y) = {static_cast<uint8_t>(byte), s.attr};
        if (s.x < s.right) {
          ++s.x;
        } else {
          s.x = s.left;
          LineFeed(s);
        }
    }
  }
}

void ScreenPutCells(Screen& s, const uint8_t* pairs, size_t count) {
  const size_t cells = count / 2;
  for (size_t i = 0; i < cells; ++i) {
    const int x = static_cast<int>(i % kPutCellsRowWidth) + 1;
    const int y = static_cast<int>(i / kPutCellsRowWidth) + 1;
    if (y > s.rows) break;
    if (x <= s.cols) CellAt(s, x, y) = {pairs[2 * i], pairs[2 * i + 1]};
  }
}

}  // namespace kvr
