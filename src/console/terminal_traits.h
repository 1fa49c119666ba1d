// What a terminal declares of itself, as the drawing uses it: the strings of its terminfo entry
// that move the cursor, scroll, erase, repeat and switch character sets, and how they expand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// The capabilities the drawing reads from an entry, by their terminfo names (kCapabilityNames).
enum Capability : uint8_t {
  kCup,    // cursor to row %p1, column %p2 (0-based): needed to draw at all
  kCr,     // cursor to the row's first column
  kEl,     // erase to the row's end: needed to draw at all
  kEd,     // erase to the screen's end
  kInd,    // cursor down, scrolling the region on its bottom row
  kIndn,   // scroll the region up %p1 rows
  kCsr,    // scroll region rows %p1 to %p2 (0-based), the cursor left anywhere
  kDl,     // delete %p1 rows at the cursor's, the rows below moving up
  kDl1,    // delete one row
  kIl,     // insert %p1 blank rows at the cursor's, the rows below moving down
  kIl1,    // insert one row
  kCuf,    // cursor right %p1 columns
  kCuf1,   // cursor right one column
  kEch,    // erase %p1 cells from the cursor on, the cursor staying
  kRep,    // glyph %p1 written %p2 times
  kSmacs,  // the line-drawing set in
  kRmacs,  // the line-drawing set out
  kEnacs,  // makes the line-drawing set reachable by smacs (sent once before it)
  kSgr0,   // every attribute off
  kBel,    // the bell
  kSc,     // save the cursor
  kRc,     // restore the cursor
  kCapabilityCount
};

inline constexpr const char* kCapabilityNames[kCapabilityCount] = {
    "cup", "cr",   "el",  "ed",  "ind",   "indn",  "csr",   "dl",   "dl1", "il", "il1",
    "cuf", "cuf1", "ech", "rep", "smacs", "rmacs", "enacs", "sgr0", "bel", "sc", "rc"};

// A string longer than this (padding left out) is taken as one the entry lacks: no drawing needs
// one so long, and every drawing's size stays bounded.
inline constexpr size_t kMaxCapabilityBytes = 32;
// Each of smacs and rmacs is at most this long, or the line-drawing set is not used.
inline constexpr size_t kMaxSwitchBytes = 3;
// A cursor move (cup, cr, cuf) is at most this long at any row and column, or it is not used.
inline constexpr size_t kMaxMoveBytes = 10;

// What the drawing may use. All empty (the default) is a terminal with no screen.
struct TerminalTraits {
  bool draws;         // the entry has cup and el: a screen can be drawn
  bool bce;           // erases, scrolls, deleted and inserted rows take the background in force
  bool line_drawing;  // smacs and rmacs reach the line-drawing set's characters as themselves
  // Each capability's string without padding, empty when the entry lacks it.
  char text[kCapabilityCount][kMaxCapabilityBytes + 1];

  bool Has(Capability c) const { return text[c][0] != '\0'; }
};

// The traits of an entry whose flag bce and strings (by Capability; null when the entry lacks
// one) are given, and acsc, the entry's line-drawing character pairs (null when it has none).
// The line-drawing set counts only when acsc maps each character the drawing sends to itself.
TerminalTraits TraitsOfEntry(bool bce, const char* const strings[kCapabilityCount],
                             const char* acsc);

// The traits of a terminal that takes the ECMA-48 sequences of a VT100 and an xterm (CSI H, K, J,
// r, S, L, M, C; ESC ( 0, ESC ( B), with or without bce, ECH (CSI X) and REP (CSI b): for tests
// and the in-memory console.
TerminalTraits Ecma48Traits(bool bce, bool ech, bool rep);

// The most bytes one expansion writes.
inline constexpr size_t kMaxExpandedBytes = 96;

// Writes into out (room for kMaxExpandedBytes) capability string text with parameters p1 and p2
// (and 0 for the rest), as terminfo's parameter language has it (%p, %d, %c, %i, %{}, %'', %+ and
// the other operators, %? %t %e %;, variables); padding ($<...>) is left out. Returns the count of
// bytes written; 0 for an empty string.
size_t ExpandCapability(const char* text, int p1, int p2, char* out);

// The string without its padding ($<5>, $<2*/>), into out (room for size bytes, at least 1),
// cut at size - 1. Returns false when it did not fit.
bool WithoutPadding(const char* text, char* out, size_t size);

}  // namespace kvr
