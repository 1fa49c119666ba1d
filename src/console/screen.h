// The cell screen: cells, window, cursor and current attribute, and what each console operation
// does to them. No terminal here; the drawing reads the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvr {

inline constexpr int kMaxScreenSide = 255;  // columns and rows are bytes

// The most bells one drawing sounds: more at once are heard as one long ring anyway, and a line
// of nothing but bells must not make a drawing longer than the screen.
inline constexpr int kMaxBellsPerDrawing = 3;

// One screen position: a CP437 character and an attribute (foreground bits 0-3, background bits
// 4-6, blink bit 7).
struct Cell {
  uint8_t ch;
  uint8_t attr;
};

// Window scrolls not yet drawn: rows top..bottom (screen rows, 1-based) moved up count times, the
// new rows blank. count 0: none. Scrolls of two different regions cannot be told apart
// afterwards; lost is then set and the drawing repaints instead.
struct PendingScroll {
  int top;
  int bottom;
  int count;
  bool lost;
};

struct Screen {
  int cols;
  int rows;
  int left, top, right, bottom;  // the window, screen coordinates, 1-based, inclusive
  int x, y;                      // the cursor, screen coordinates, 1-based; always in the window
  uint8_t attr;                  // CurrentAttr
  PendingScroll scroll;
  int bells;        // BEL bytes not yet sounded, at most kMaxBellsPerDrawing
  bool keep_cells;  // false when nothing can ever show them: only window, cursor and colours kept
  Cell cells[kMaxScreenSide * kMaxScreenSide];  // row-major, cols cells a row
};

// A screen of cols x rows (each clamped to 1..255) of blanks in attr, the window the whole screen,
// the cursor at its top-left, CurrentAttr attr, keeping its cells.
void ScreenInit(Screen& s, int cols, int rows, uint8_t attr);

// The cell at screen column x, row y (1-based).
inline Cell& CellAt(Screen& s, int x, int y) {
  return s.cells[(y - 1) * s.cols + (x - 1)];
}
inline const Cell& CellAt(const Screen& s, int x, int y) {
  return s.cells[(y - 1) * s.cols + (x - 1)];
}

// Blanks the window in CurrentAttr; cursor to the window's top-left.
void ScreenClearWindow(Screen& s);

// Takes the window (screen coordinates) when 1 <= left <= right <= cols and 1 <= top <= bottom <=
// rows, cursor to its top-left; otherwise changes nothing. Returns whether it was taken.
bool ScreenSetWindow(Screen& s, int left, int top, int right, int bottom);

// Cursor to window-relative column x, row y; ignored outside the window.
void ScreenMoveCursor(Screen& s, int x, int y);

// The cursor's window-relative column and row (1-based).
inline int ScreenCursorColumn(const Screen& s) {
  return s.x - s.left + 1;
}
inline int ScreenCursorRow(const Screen& s) {
  return s.y - s.top + 1;
}

// c above 15 becomes (c and 15) + 128 (blink); then CurrentAttr := (CurrentAttr and 0x70) or c.
void ScreenSetTextColor(Screen& s, uint8_t c);

// CurrentAttr := (CurrentAttr and 0x8F) or ((c and 7) * 16).
void ScreenSetTextBackground(Screen& s, uint8_t c);

// Writes bytes at the cursor: CR to the left column, LF a row down (scrolling on the bottom row),
// BS a column left unless at the left column, BEL counted in bells (up to kMaxBellsPerDrawing);
// every other byte shown in CurrentAttr, the cursor wrapping after the window's last column.
void ScreenWrite(Screen& s, std::string_view bytes);

// Copies count bytes of character/attribute pairs to the screen from row 1, column 1, 80 cells a
// row whatever the window or the screen's width; cells beyond the screen's edges are dropped.
void ScreenPutCells(Screen& s, const uint8_t* pairs, size_t count);

}  // namespace kvr
