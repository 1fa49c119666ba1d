// What bytes bring a terminal from what it shows to the screen's cells: changed cells only, window
// scrolls as terminal scrolls, bells. Every move, erase, scroll, repeat, switch of character set
// and bell is a string of the terminal's own entry (its traits); only the colours (SGR 0, 5, 25,
// 30-37, 90-97, 40-47) come from the base set every terminal here takes. Glyphs go as the
// terminal's character set has them (a glyph table), each one column. Only a terminal that
// declares it fills erased and scrolled-in cells with the colours in force (background colour
// erase) has rows and row ends blanked by erases in colour, and only one that declares rep has a
// run of one glyph repeated; any other gets every cell of the screen written with its own colours,
// and an erase only for what lies beyond the screen, in its own colours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/glyph_encoding.h"
#include "console/screen.h"
#include "console/terminal_traits.h"

namespace kvr {

// Shown::sgr when the colours in force are not known.
inline constexpr int kSgrUnknown = -1;
// Shown::sgr when the terminal's own colours are in force (after SGR 0).
inline constexpr int kSgrDefault = 256;

// The character set a terminal draws glyph bytes in: its own; the line-drawing set, only ever
// during a drawing, which ends with it out; or not known, after a drawing cut short.
enum class GlyphSet : uint8_t { kOwn, kLineDrawing, kUnknown };

// What the terminal shows, as far as the drawing knows it. The terminal may be of any size: the
// screen's cells are drawn into its top-left part, and what lies beyond the screen is blank in the
// terminal's own colours.
struct Shown {
  int cols;
  int rows;
  int x, y;            // the terminal's cursor, 1-based; 0 when not known (after the last column)
  int sgr;             // the attribute the terminal draws in, or kSgrUnknown, kSgrDefault
  GlyphSet glyph_set;  // what the terminal's glyph bytes mean
  bool acs_ready;      // the entry's enacs was sent: smacs reaches the line-drawing set
  // Screen row y shows the cells kept in cells, and its part right of the screen is blank.
  bool row_known[kMaxScreenSide];
  bool below_known;                             // the terminal's rows below the screen are blank
  Cell cells[kMaxScreenSide * kMaxScreenSide];  // kMaxScreenSide cells a row, whatever the size
};

// The most bytes one DrawChanges can produce, for a buffer of that size. A cell costs at most 26:
// a cursor move (10, kMaxMoveBytes), its colours from nothing known (12), and its glyph with a
// switch of character set (4: a switch and one byte, or UTF-8's three that never need one). Rows
// and scrolls cost at most the rest.
inline constexpr size_t kMaxDrawBytes = kMaxScreenSide * kMaxScreenSide * 26 + 65536;

// A terminal of cols x rows (each at least 1) whose content, cursor and colours are not known.
void ShownInit(Shown& shown, int cols, int rows);

// Two cells look alike on a terminal: the same glyph in the same attribute, or both blank (NUL or
// space) on the same background.
bool SameLook(Cell a, Cell b);

// Writes into out (room bytes, at least 1) the bytes that make a terminal of those traits (which
// draw: traits.draws; a glyph table with no glyph in the line-drawing set unless the traits have
// it) show s's
// cells, each glyph as glyphs gives it, clipped to its size, with its cursor at s's cursor
// (clipped likewise), sounding s.bells bells (at most kMaxBellsPerDrawing) and sending s.scroll as
// a terminal scroll where it fits the terminal; no scroll region and no line-drawing set is left in
// force. Updates shown to what the terminal then shows. Returns the count of bytes, never above
// room: any screen fits kMaxDrawBytes; a drawing that does not fit a smaller room is cut, ends in
// CAN and leaves shown not known (its character set too). s.scroll and s.bells are left for the
// caller to clear.
size_t DrawChanges(const Screen& s, const TerminalTraits& traits, const GlyphTable& glyphs,
                   Shown& shown, uint8_t* out, size_t room = kMaxDrawBytes);

// Whether the cursor stands at the start of a row the screen shows empty (blanks on black): what
// comes after the program (the shell's prompt) can start there, with no blank row between it and
// the program's last written row.
bool OnFreshLine(const Screen& s);

// The most bytes GiveBackBytes writes.
inline constexpr size_t kMaxGiveBackBytes = 9 * kMaxExpandedBytes;

// Writes into out (room for kMaxGiveBackBytes) what gives a terminal of those traits and rows back
// at the program's end. When cut (a drawing was cut short, or from a signal), CAN ends whatever
// sequence was cut and the scroll region is reset with the cursor kept (sc, csr, rc). Then the
// terminal's own colours (its sgr0, else SGR 0) and character set (rmacs), and the cursor to the
// start of the row below, scrolling the terminal on its bottom row (cr, ind), unless s (null: not
// known) has it at the start of an empty row already. Returns the count of bytes.
size_t GiveBackBytes(const Screen* s, const TerminalTraits& traits, bool cut, int rows,
                     uint8_t* out);

// The SGR parameters of a DOS attribute: foreground, background and blink.
int ForegroundSgr(uint8_t attr);
int BackgroundSgr(uint8_t attr);

}  // namespace kvr
