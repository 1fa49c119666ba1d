// What a terminal declares it does beyond the cursor moves, colours, glyphs and erases in its own
// colours that every drawing relies on.
#pragma once

namespace kvr {

// The capabilities the drawing may use. All false (the default) is a terminal trusted with no more
// than the basics: the drawing then writes every cell it changes.
struct TerminalTraits {
  bool bce;  // erases and scrolls fill the cells with the background in force
  bool ech;  // CSI n X erases n cells from the cursor on, the cursor staying
  bool rep;  // CSI n b repeats the glyph just written n more times
};

// The traits a terminfo entry declares, from its bce flag and its ech and rep strings (null when
// the entry has none). A string counts only when it is the ECMA-48 sequence the drawing sends.
TerminalTraits TraitsOfEntry(bool bce, const char* ech, const char* rep);

}  // namespace kvr
