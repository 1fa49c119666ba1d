/*
 * Exercises the cell screen purely in memory: each test puts one shared screen into a known state,
 * runs console operations on it, then reads back cells, cursor, attribute, bells or pending
 * scroll. Text is checked through RowText, which is given screen coordinates even when a window is
 * set, so the tests also show what happened beside the window. No terminal is opened and nothing
 * is drawn.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/screen_text.h"

namespace kvr {
namespace {

// Shared by all the tests, so state carries over from one to the next: a test that depends on
// cells, window or cursor must call ScreenInit first. The two colour tests set only attr. At 255 *
// 255 two-byte cells it is about 127 KiB, large for a local variable.
Screen g_s;

using kvr::testing::RowText;

TEST(ScreenWrite, RowFilledExactlyThenLineEndLeavesAnEmptyRow) {
  ScreenInit(g_s, 80, 25, 0x07);
  // The 80th x already wraps the cursor to row 2, column 1. CR then changes nothing and LF goes on
  // to row 3, which leaves row 2 blank.
  ScreenWrite(g_s, std::string(80, 'x') + "\r\n");
  EXPECT_EQ(g_s.x, 1);
  EXPECT_EQ(g_s.y, 3);
  EXPECT_EQ(RowText(g_s, 2, 1, 80), std::string(80, ' '));
}

TEST(ScreenWrite, SixtyLineEndsEndOnTheBottomRow) {
  for (int rows : {25, 43, 50, 61, 70}) {
    SCOPED_TRACE(rows);
    ScreenInit(g_s, 80, rows, 0x07);
    ScreenClearWindow(g_s);
    for (int i = 0; i < 60; ++i)
      ScreenWrite(g_s, "\r\n");
    // From row 1, 60 line feeds reach row 61 at most. The 70-row screen stops there, while the
    // shorter ones reach their bottom row and scroll for the rest.
    EXPECT_EQ(ScreenCursorRow(g_s), std::min(rows, 61));
  }
}

TEST(ScreenWrite, ControlBytesActOrShowAsGlyphs) {
  ScreenInit(g_s, 80, 25, 0x07);
  ScreenWrite(g_s, std::string("ab\bc\a", 5));
  EXPECT_EQ(RowText(g_s, 1, 1, 3), "ac ");
  EXPECT_EQ(g_s.x, 3);
  EXPECT_EQ(g_s.bells, 1);
  ScreenWrite(g_s, "\r\b\b");
  EXPECT_EQ(g_s.x, 1);  // BS stops at the left column
  // The explicit length keeps the leading NUL, which would otherwise end the string. All five
  // bytes take a cell, tab included, so the cursor ends at column 6, where the z below is expected
  // one row down.
  ScreenWrite(g_s, std::string("\0\x1b\x7f\xff\t", 5));
  EXPECT_EQ(RowText(g_s, 1, 1, 5), std::string("\0\x1b\x7f\xff\t", 5));
  ScreenWrite(g_s, "\nz");
  EXPECT_EQ(CellAt(g_s, 6, 2).ch, 'z');  // LF keeps the column
}

TEST(ScreenWrite, ScrollMovesOnlyTheWindowAndFillsInCurrentAttr) {
  ScreenInit(g_s, 80, 25, 0x07);
  // Dots everywhere make a moved or blanked cell outside the window visible; spaces there would
  // hide it.
  for (Cell& cell : g_s.cells)
    cell = {'.', 0x07};
  for (int x = 1; x <= 7; ++x)
    CellAt(g_s, x, 1).ch = static_cast<uint8_t>("outside"[x - 1]);
  ASSERT_TRUE(ScreenSetWindow(g_s, 11, 13, 20, 25));
  // Window row 13 is screen row 25, as the window starts at row 13.
  ScreenMoveCursor(g_s, 1, 13);
  g_s.attr = 0x1E;
  // Drops any scroll already pending, so that the count checked below comes from this write alone.
  g_s.scroll = {};
  ScreenWrite(g_s, "0123456789");  // fills the bottom row, then wraps: one scroll
  EXPECT_EQ(RowText(g_s, 24, 11, 20), "0123456789");
  EXPECT_EQ(RowText(g_s, 25, 11, 20), std::string(10, ' '));
  EXPECT_EQ(CellAt(g_s, 11, 25).attr, 0x1E);
  EXPECT_EQ(RowText(g_s, 25, 1, 10), std::string(10, '.'));  // beside the window: unmoved
  EXPECT_EQ(RowText(g_s, 1, 1, 7), "outside");
  EXPECT_EQ(g_s.scroll.count, 1);
  EXPECT_EQ(g_s.scroll.top, 13);
  EXPECT_EQ(g_s.scroll.bottom, 25);
  EXPECT_EQ(ScreenCursorRow(g_s), 13);
  EXPECT_EQ(ScreenCursorColumn(g_s), 1);
}

// A run that starts past the window's left edge and fills the rest of the row goes on at the left
// edge of the next row, not at the column it started from nor at the screen's.
TEST(ScreenWrite, ARunFillingTheRowFromPastTheLeftEdgeWrapsToTheLeftEdge) {
  ScreenInit(g_s, 80, 25, 0x07);
  ASSERT_TRUE(ScreenSetWindow(g_s, 11, 1, 20, 25));
  ScreenMoveCursor(g_s, 4, 1);
  // Columns 14 to 20 take seven letters; hij go on at screen column 11, leaving the cursor at
  // window column 4.
  ScreenWrite(g_s, "abcdefghij");
  EXPECT_EQ(RowText(g_s, 1, 11, 20), "   abcdefg");
  EXPECT_EQ(RowText(g_s, 2, 1, 20), std::string(10, ' ') + "hij       ");
  EXPECT_EQ(ScreenCursorRow(g_s), 2);
  EXPECT_EQ(ScreenCursorColumn(g_s), 4);
}

TEST(ScreenSetTextColor, HighValuesBlinkAndBackgroundStays) {
  struct Case {
    // Worked case: 31 becomes 15 + 128 = 0x8F, and 0x17 keeps only 0x10, giving 0x9F. An old blink
    // bit is dropped unless the new colour sets it, so 0x8F with 3 gives 0x03.
    uint8_t before, colour, after;
  } const cases[] = {
      {0x07, 12, 0x0C}, {0x4F, 0, 0x40},   {0x8F, 3, 0x03},     {0x07, 16, 0x80},
      {0x17, 31, 0x9F}, {0x30, 255, 0xBF}, {0x00, 7 + 9, 0x80}, {0x00, (250 + 9) & 0xFF, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    g_s.attr = c.before;
    ScreenSetTextColor(g_s, c.colour);
    EXPECT_EQ(g_s.attr, c.after);
  }
}

TEST(ScreenSetTextBackground, KeepsForegroundAndBlink) {
  g_s.attr = 0x8C;
  ScreenSetTextBackground(g_s, 3);
  EXPECT_EQ(g_s.attr, 0xBC);
  // Only the low three bits count: 9 and 7 is 1, so the background becomes 0x10 and 0x8C stays
  // around it.
  ScreenSetTextBackground(g_s, 8 + 1);
  EXPECT_EQ(g_s.attr, 0x9C);
}

TEST(ScreenSetWindow, RefusesWindowsOffTheScreen) {
  struct Case {
    int l, t, r, b;
    bool taken;
  } const cases[] = {
      {1, 13, 80, 25, true}, {1, 1, 80, 25, true},  {5, 5, 5, 5, true},
      {0, 1, 80, 25, false}, {1, 0, 80, 25, false}, {1, 1, 81, 25, false},
      {1, 1, 80, 26, false}, {6, 1, 5, 25, false},  {1, 9, 80, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    ScreenInit(g_s, 80, 25, 0x07);
    // Moves the cursor to column 4, so a refused window can be told from one that homed the
    // cursor.
    ScreenWrite(g_s, "abc");
    EXPECT_EQ(ScreenSetWindow(g_s, c.l, c.t, c.r, c.b), c.taken);
    EXPECT_EQ(g_s.x, c.taken ? c.l : 4);
    EXPECT_EQ(g_s.y, c.taken ? c.t : 1);
  }
}

TEST(ScreenMoveCursor, IsWindowRelativeAndIgnoredOutside) {
  ScreenInit(g_s, 80, 25, 0x07);
  ScreenSetWindow(g_s, 1, 13, 80, 25);
  ScreenMoveCursor(g_s, 5, 2);
  EXPECT_EQ(g_s.x, 5);
  EXPECT_EQ(g_s.y, 14);
  // One step past each edge in turn; the window has 13 rows, so row 14 is outside.
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {81, 1}, {1, 14}}) {
    ScreenMoveCursor(g_s, x, y);
    EXPECT_EQ(g_s.x, 5);
    EXPECT_EQ(g_s.y, 14);
  }
  ScreenMoveCursor(g_s, 80, 13);
  EXPECT_EQ(ScreenCursorRow(g_s), 13);
  EXPECT_EQ(ScreenCursorColumn(g_s), 80);
}

TEST(ScreenPutCells, CopiesEightyCellsARowAndClipsAtTheEdges) {
  // One row more and ten columns more than the 70 x 2 screen below holds, so both edges clip.
  uint8_t pairs[2 * 80 * 3];
  for (int i = 0; i < 80 * 3; ++i) {
    pairs[2 * i] = static_cast<uint8_t>('A' + i / 80);
    // The attribute is the 0-based source column, so screen column 70 must hold 69.
    pairs[2 * i + 1] = static_cast<uint8_t>(i % 80);
  }
  ScreenInit(g_s, 70, 2, 0x07);
  g_s.x = 3;
  ScreenPutCells(g_s, pairs, sizeof pairs);
  EXPECT_EQ(RowText(g_s, 1, 1, 70), std::string(70, 'A'));
  EXPECT_EQ(RowText(g_s, 2, 1, 70), std::string(70, 'B'));
  EXPECT_EQ(CellAt(g_s, 70, 2).attr, 69);
  EXPECT_EQ(g_s.x, 3);
  EXPECT_EQ(g_s.attr, 0x07);
}

TEST(ScreenWrite, BellsAreHeldUpToAFewPerDrawing) {
  ScreenInit(g_s, 80, 25, 0x07);
  ScreenWrite(g_s, std::string(61, '\a'));
  EXPECT_EQ(g_s.bells, kMaxBellsPerDrawing);
  EXPECT_EQ(g_s.x, 1);
}

}  // namespace
}  // namespace kvr
