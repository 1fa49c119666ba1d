// A small terminal for tests: it takes the bytes the console sends (or a tmux pane capture) and
// keeps the cells a real terminal would show, so they can be held against the console's cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyph_encoding.h"
#include "console/screen.h"
#include "console/terminal_traits.h"

namespace kvr::testing {

struct TerminalEmulator {
  TerminalEmulator(int cols, int rows);

  // Acts on bytes: UTF-8 glyphs (mapped back to CP437; with single_byte, bytes 0x80-0xFF are CP437
  // codes themselves), CR, LF, BS, BEL, CAN (also abandoning a sequence it cuts), ESC 7/8, the
  // line-drawing set's switches ESC ( 0 and ESC ( B (and SO and SI, as capture-pane -e marks its
  // cells and some entries switch, after ESC ) 0) and the CSI sequences H, C, m, K, J, r, S, L and
  // M, and X and b where enabled. Anything else is recorded in unknown. The line-drawing set's
  // glyphs come back as the CP437 single-line box glyphs and the medium shade. In strict mode
  // (Strict), only the entry's strings and the base set are known instead.
  void Feed(std::string_view bytes);

  // Strict mode: from now on the terminal knows only the strings of the entry whose traits are
  // given, each acting as its capability says (the line-drawing set reachable by smacs only after
  // enacs, where the entry has one), and the base set every drawing may send besides: SGR with
  // parameters 0, 5, 25, 30-37, 40-47 and 90-97, and CAN. Every other control, sequence or byte
  // 0x80-0x9F is rejected: recorded in unknown and otherwise ignored. Erases and scrolls fill
  // with the background in force only where the entry declares bce.
  void Strict(const TerminalTraits& traits);

  Cell& At(int x, int y) { return cells[Index(x, y)]; }
  const Cell& At(int x, int y) const { return cells[Index(x, y)]; }
  size_t Index(int x, int y) const { return static_cast<size_t>((y - 1) * cols + (x - 1)); }

  // Whether the cell shows the terminal's own background (SGR 0 or 49, or an erase of a terminal
  // without background colour erase) rather than one of the eight colours.
  bool OwnBackground(int x, int y) const { return own_background[Index(x, y)] != 0; }

  int cols, rows;
  int x = 1, y = 1;           // cursor, 1-based
  bool pending_wrap = false;  // a glyph went into the last column
  int top = 1, bottom;        // scroll region
  uint8_t attr = 0x07;
  bool attr_own_background = true;  // the background in force is the terminal's own
  // Erased and scrolled-in cells take the background in force (xterm, tmux); false: the terminal's
  // own background (GNU screen by default).
  bool background_colour_erase = true;
  bool erases_characters = false;  // CSI n X (ECH) is understood
  bool repeats = false;            // CSI n b (REP) is understood
  bool line_drawing = false;       // the line-drawing set is switched in
  bool single_byte = false;        // a CP437 terminal: each byte its own glyph
  // What REP repeats: the glyph just written when it is ASCII (as in tmux); 0: none.
  uint8_t last_glyph = 0;
  int saved_x = 1, saved_y = 1;
  int bells = 0;
  std::vector<Cell> cells;
  std::vector<uint8_t> own_background;  // per cell, see OwnBackground
  std::string unknown;                  // sequences it did not understand
  std::string partial;  // an incomplete sequence or glyph carried over between Feed calls
  bool strict = false;  // see Strict
  TerminalTraits entry = {};
  bool acs_ready = false;  // strict: enacs seen, or the entry has none

 private:
  void Glyph(uint8_t ch);
  void LineFeed();
  void ScrollUp(int n);
  void Lines(int n, bool insert);
  void Erase(int x, int y);
  // Erases the cursor's row from column from to column to (cut at the right edge).
  void EraseInRow(int from, int to);
  // Erases from the cursor to the end of the screen.
  void EraseToScreenEnd();
  void Csi(std::string_view params, char final);
  void Sgr(const std::vector<int>& p);
  // The glyph at bytes[i], i moved past it; false when bytes end inside it.
  bool FeedGlyph(const std::string& bytes, size_t& i);
  void FeedStrict(const std::string& bytes);
  // Strict: the length of the capability or base-set sequence at bytes[i] it acted on; 0 for
  // none.
  size_t ActStrict(const std::string& bytes, size_t i);
};

// The first difference between the console's screen and what the emulator shows (cells by look,
// a cell on the terminal's own background never agreeing, then the cursor), as a readable text;
// empty when they agree.
std::string CompareWithScreen(const TerminalEmulator& t, const Screen& s);

// The same for a terminal of another size than the screen: its top-left part shows the screen's
// cells clipped to it, the rest is blank on its own background, the cursor is the screen's clipped.
std::string CompareClipped(const TerminalEmulator& t, const Screen& s);

// s with each glyph as a terminal in glyphs' character set shows it (single_byte: a terminal that
// shows bytes 0x80-0xFF as CP437), into out: what to hold such a terminal against.
void ScreenAsShownIn(const GlyphTable& glyphs, bool single_byte, const Screen& s, Screen& out);

// A terminal of cols x rows that showed s as CompareClipped holds it (its top-left part s's cells
// clipped, the rest blank on its own background, its cursor s's clipped) and then took the
// program's give-back at its end: the colours reset and, unless the cursor stood at the start of
// an empty row, the cursor at the start of the row below, the terminal scrolled a row when the
// cursor was on its bottom row. Hold a terminal against it
// with CompareEmulators.
TerminalEmulator ShownAfterGiveBack(const Screen& s, int cols, int rows);

// The first difference between two terminals' cells (by look) or cursors; empty when none.
std::string CompareEmulators(const TerminalEmulator& a, const TerminalEmulator& b);

}  // namespace kvr::testing
