/*
 * Draws the banner and then the usage screen on an in-memory console, and reads characters,
 * colours and cursor position back from the screen cells. ShowBanner has to come first, because
 * the expected rows count from row 13, below it. One screen is tall enough for all the lines and
 * the other has to scroll.
 */
#include "driver/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "testing/screen_text.h"

namespace kvr {
namespace {

using kvr::testing::RowText;

TEST(ShowUsage, FillsTheWindowOfAFiftyRowScreen) {
  ConsoleStartInMemory(80, 50, nullptr);
  ShowBanner();
  ShowUsage();
  const Screen& s = ConsoleScreen();
  EXPECT_EQ(RowText(s, 13, 1, 63),
            "Syntax:      KVR_DMP <path> <start> <stop> <command> <outfile> ");
  // Column 1 holds the label in colour 10 (0x0A), and column 9 is the first cell after its 8
  // characters, already in colour 15 (0x0F).
  EXPECT_EQ(CellAt(s, 1, 13).attr, 0x0A);
  EXPECT_EQ(CellAt(s, 9, 13).attr, 0x0F);
  EXPECT_EQ(RowText(s, 14), std::string(80, ' '));
  EXPECT_EQ(RowText(s, 15, 1, 75),
            "   where <path>     location of CNAMES files, no trailing slash            ");
  EXPECT_EQ(CellAt(s, 4, 15).attr, 0x02);
  EXPECT_EQ(RowText(s, 27, 1, 75),
            "                       D   Dump CNAMES to text file                        ");
  EXPECT_EQ(RowText(s, 29, 1, 75),
            "         <outfile>  output file name                                       ");
  EXPECT_EQ(s.y, 31);  // 18 lines from row 13
  EXPECT_EQ(s.x, 1);
}

// Without scrolling the cursor would end on row 13 + 18 = 31. With 25 rows the text moves up 31 -
// 25 = 6 rows, so the <outfile> line goes from row 29 to row 23.
TEST(ShowUsage, ScrollsATwentyFiveRowWindowToItsTail) {
  ConsoleStartInMemory(80, 25, nullptr);
  ShowBanner();
  ShowUsage();
  const Screen& s = ConsoleScreen();
  // Six scrolls: the window starts with the blank line after the <command> line.
  EXPECT_EQ(RowText(s, 13, 1, 75), std::string(75, ' '));
  EXPECT_EQ(RowText(s, 14, 1, 75),
            "                       0   List local conferences                          ");
  EXPECT_EQ(RowText(s, 23, 1, 75),
            "         <outfile>  output file name                                       ");
  EXPECT_EQ(RowText(s, 24), std::string(80, ' '));
  EXPECT_EQ(RowText(s, 25), std::string(80, ' '));
  // The last line's own line end scrolls too, which leaves the cursor on an empty bottom row.
  EXPECT_EQ(s.y, 25);
  EXPECT_EQ(RowText(s, 11, 1, 1), "\xC0");  // the banner stays
}

}  // namespace
}  // namespace kvr
