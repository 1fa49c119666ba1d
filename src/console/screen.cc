// The console operations as changes to the cell screen.
#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace kvr {
namespace {

// The row length of the incoming pairs, not of the screen: cell 80 starts row 2 even on a screen
// 70 columns wide.
constexpr int kPutCellsRowWidth = 80;

// The bytes the console acts on instead of showing them: BEL, BS, LF and CR.
constexpr uint32_t kActedOn = 1u << '\a' | 1u << '\b' | 1u << '\n' | 1u << '\r';
// The comparison with 32 must come first, as shifting a 32-bit value by 32 or more is undefined.
bool IsActedOn(uint8_t b) {
  return b < 32 && (kActedOn >> b & 1) != 0;
}

// How many of the limit bytes at run come before the first acted-on byte. Eight bytes at a time
// while none of them is a control byte (below 32), which is nearly always.
size_t ShownRunLength(const uint8_t* run, size_t limit) {
  // Taking 32 from a byte below 32 sets its top bit: 0x0A becomes 0xEA. The ~word term drops bytes
  // that had the top bit already, such as 0xFF. A borrow can mark a neighbour too, but only when a
  // real control byte started it, so the test of the whole word holds.
  constexpr uint64_t kThirtyTwos = 0x2020202020202020, kHigh = 0x8080808080808080;
  size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    uint64_t word;
    // memcpy, because run can start at any address.
    std::memcpy(&word, run + n, 8);
    if (((word - kThirtyTwos) & ~word & kHigh) != 0) break;
  }
  // Takes the last bytes short of eight and, after a break, all the rest. A control byte that is
  // shown, such as 0x1B, breaks the fast loop but does not end the run.
  while (n < limit && !IsActedOn(run[n]))
    ++n;
  return n;
}

void BlankRow(Screen& s, int y, int from, int to, uint8_t attr) {
  for (int x = from; x <= to; ++x)
    CellAt(s, x, y) = {' ', attr};
}

void NoteScroll(Screen& s) {
  PendingScroll& p = s.scroll;
  // Once set, lost stays set through later scrolls here; top and bottom then describe just the
  // latest region.
  if (p.count > 0 && (p.top != s.top || p.bottom != s.bottom)) p.lost = true;
  p.top = s.top;
  p.bottom = s.bottom;
  ++p.count;
}

void ScrollWindowUp(Screen& s) {
  // Noted before the early return, so scrolls count even when no cells are kept.
  NoteScroll(s);
  if (!s.keep_cells) return;
  const size_t width = static_cast<size_t>(s.right - s.left + 1) * sizeof(Cell);
  if (s.left == 1 && s.right == s.cols) {
    // Whole rows lie one after the other: one move does them all.
    std::memmove(&CellAt(s, 1, s.top), &CellAt(s, 1, s.top + 1), width * (s.bottom - s.top));
  } else {
    // Top row first, so each row is copied up before it is overwritten itself.
    for (int y = s.top; y < s.bottom; ++y) {
      std::memcpy(&CellAt(s, s.left, y), &CellAt(s, s.left, y + 1), width);
    }
  }
  BlankRow(s, s.bottom, s.left, s.right, s.attr);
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
  // cols must be set before any row is blanked, because CellAt uses it as the row stride.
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
  // A caller that wants no cells kept has to clear this after each ScreenInit.
  s.keep_cells = true;
  for (int y = 1; y <= s.rows; ++y)
    BlankRow(s, y, 1, s.cols, attr);
}

void ScreenClearWindow(Screen& s) {
  if (s.keep_cells) {
    for (int y = s.top; y <= s.bottom; ++y)
      BlankRow(s, y, s.left, s.right, s.attr);
  }
  s.x = s.left;
  s.y = s.top;
}

bool ScreenSetWindow(Screen& s, int left, int top, int right, int bottom) {
  // Everything is checked before anything is stored, so a refused window leaves the old one and
  // the cursor whole.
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
  // Colour 31 becomes 15 + 128 = 0x8F, which turns attribute 0x17 into 0x9F. A colour up to 15
  // clears the blink bit, since the mask 0x70 drops it.
  if (c > 15) c = static_cast<uint8_t>((c & 15) + 128);
  s.attr = static_cast<uint8_t>((s.attr & 0x70) | c);
}

void ScreenSetTextBackground(Screen& s, uint8_t c) {
  s.attr = static_cast<uint8_t>((s.attr & 0x8F) | ((c & 7) * 16));
}

void ScreenWrite(Screen& s, std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const char byte = bytes[i];
    if (!IsActedOn(static_cast<uint8_t>(byte))) {
      // A run of shown bytes up to the window's right edge goes in one pass.
      Cell* const cell = &CellAt(s, s.x, s.y);
      const uint8_t attr = s.attr;
      const size_t room = static_cast<size_t>(s.right - s.x + 1);
      const size_t limit = std::min(room, bytes.size() - i);
      const uint8_t* const run = reinterpret_cast<const uint8_t*>(bytes.data()) + i;
      // At least 1: the first byte is known to be shown and the cursor is in the window, so room
      // is at least 1 and the loop moves on.
      const size_t n = ShownRunLength(run, limit);
      if (s.keep_cells) {
        for (size_t k = 0; k < n; ++k)
          cell[k] = {run[k], attr};
      }
      i += n;
      // A run that fills the row wraps at once, without waiting for another byte: 80 bytes on an
      // empty 80-column row leave the cursor at column 1 of the next.
      if (n < room) {
        s.x += static_cast<int>(n);
      } else {
        s.x = s.left;
        LineFeed(s);
      }
      continue;
    }
    ++i;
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
      default:
        if (s.bells < kMaxBellsPerDrawing) ++s.bells;
    }
  }
}

void ScreenPutCells(Screen& s, const uint8_t* pairs, size_t count) {
  // Halving drops an odd last byte that has no attribute.
  const size_t cells = s.keep_cells ? count / 2 : 0;
  for (size_t i = 0; i < cells; ++i) {
    const int x = static_cast<int>(i % kPutCellsRowWidth) + 1;
    const int y = static_cast<int>(i / kPutCellsRowWidth) + 1;
    // Rows only grow, so the first one below the screen ends the copy, while a column past the
    // right edge is merely skipped because the next row still follows.
    if (y > s.rows) break;
    if (x <= s.cols) CellAt(s, x, y) = {pairs[2 * i], pairs[2 * i + 1]};
  }
}

}  // namespace kvr
