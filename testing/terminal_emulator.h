// A small terminal for tests: it takes the bytes the console sends (or a tmux pane capture) and
// keeps the cells a real terminal would show, so they can be held against the console's cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace kvr::testing {

struct TerminalEmulator {
  TerminalEmulator(int cols, int rows);

  // Acts on bytes: UTF-8 glyphs (mapped back to CP437), CR, LF, BS, BEL, CAN, ESC 7/8 and the
  // CSI sequences H, m, K, r and S. Anything else is recorded in unknown.
  void Feed(std::string_view bytes);

  Cell& At(int x, int y) { return cells[static_cast<size_t>((y - 1) * cols + (x - 1))]; }

  int cols, rows;
  int x = 1, y = 1;           // cursor, 1-based
  bool pending_wrap = false;  // a glyph went into the last column
  int top = 1, bottom;        // scroll region
  uint8_t attr = 0x07;
  int saved_x = 1, saved_y = 1;
  int bells = 0;
  std::vector<Cell> cells;
  std::string unknown;  // sequences it did not understand
  std::string partial;  // an incomplete sequence or glyph carried over between Feed calls

 private:
  void Glyph(uint8_t ch);
  void LineFeed();
  void ScrollUp(int n);
  void Csi(std::string_view params, char final);
};

// The first difference between the console's screen and what the emulator shows (cells by look,
// then the cursor), as a readable text; empty when they agree.
std::string CompareWithScreen(const TerminalEmulator& t, const Screen& s);

// The first difference between two terminals' cells (by look) or cursors; empty when none.
std::string CompareEmulators(const TerminalEmulator& a, const TerminalEmulator& b);

}  // namespace kvr::testing
