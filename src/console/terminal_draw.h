// What bytes bring a terminal from what it shows to the screen's cells: changed cells only, window
// scrolls as terminal scrolls, bells as BEL. ECMA-48 control sequences, glyphs in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace kvr {

// What the terminal shows, as far as the drawing knows it.
struct Shown {
  int cols;
  int rows;
  int x, y;  // the terminal's cursor, 1-based; 0 when not known (after the last column)
  int sgr;   // the attribute the terminal draws in, -1 when not known
  bool row_known[kMaxScreenSide];
  Cell cells[kMaxScreenSide * kMaxScreenSide];
};

// The most bytes one DrawChanges can produce, for a buffer of that size.
inline constexpr size_t kMaxDrawBytes = kMaxScreenSide * kMaxScreenSide * 26 + 4096;

// A terminal of cols x rows whose content, cursor and colours are not known.
void ShownInit(Shown& shown, int cols, int rows);

// Two cells look alike on a terminal: the same glyph in the same attribute, or both blank (NUL or
// space) on the same background.
bool SameLook(Cell a, Cell b);

// Writes into out (room for kMaxDrawBytes) the bytes that make the terminal show s's cells with
// its cursor at s's cursor, sounding s.bells bells and sending s.scroll as a terminal scroll; no
// scroll region is left set. Updates shown to what the terminal then shows. Returns the count of
// bytes. s.scroll and s.bells are left for the caller to clear.
size_t DrawChanges(const Screen& s, Shown& shown, uint8_t* out);

// The SGR parameters of a DOS attribute: foreground, background and blink.
int ForegroundSgr(uint8_t attr);
int BackgroundSgr(uint8_t attr);

}  // namespace kvr
