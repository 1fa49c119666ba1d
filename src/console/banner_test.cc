/*
 * Checks the banner as it ends up on the screen, cell by cell, against a picture of glyphs and a
 * table of attribute runs written out by hand. Each test starts the console in memory and calls
 * ShowBanner before it looks at the screen; one also sends the output to a terminal emulator
 * through Feed and compares the two. Other tests cover the window on several screen sizes,
 * scrolling below the banner, and the version shown. The two expectation tables hold row y at
 * index y - 1.
 */
#include "console/banner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"

namespace kvr {
namespace {

using kvr::testing::CompareWithScreen;
using kvr::testing::TerminalEmulator;

// Takes a string because a box character is three bytes in UTF-8, which the fill constructor of
// std::string cannot repeat.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

// The rows as a person reads them after ShowBanner, columns 1 to 80.
std::vector<std::string> ExpectedRows() {
  // One corner, 76 lines, one corner and two blanks make 80 columns, although the string has more
  // bytes than that.
  const std::string top = "┌" + Repeat("─", 76) + "┐  ";
  const std::string bottom = "└" + Repeat("─", 76) + "┘  ";
  const std::string sides = "│ │ │ │" + std::string(64, ' ') + "│ │ │ │  ";
  return {top,
          "│" + std::string(27, ' ') + "« KVR Online Services »" + std::string(26, ' ') + "│  ",
          bottom,
          top,
          "│ ┌─┐ ┌" + Repeat("─", 64) + "┐ ┌─┐ │  ",
          sides,
          "│ │ │ │ KVR_Dump    v1.0.0      Copyright 1995 KVR Online Services     │ │ │ │  ",
          sides,
          "│ └─┘ └" + Repeat("─", 64) + "┘ └─┘ │  ",
          "│" + std::string(76, ' ') + "│  ",
          bottom};
}

struct AttrRun {
  // Both ends are included. The runs of a row join up from column 1 to 80, so no cell goes
  // unchecked; a gap would pass unnoticed.
  int from, to;
  uint8_t attr;
};

// The attributes of each row after ShowBanner, as runs of columns.
std::vector<std::vector<AttrRun>> ExpectedAttrs() {
  const std::vector<AttrRun> top = {{1, 77, 0x38}, {78, 78, 0x3B}, {79, 80, 0x0F}};
  const std::vector<AttrRun> bottom = {{1, 1, 0x38}, {2, 78, 0x3B}, {79, 80, 0x0F}};
  const std::vector<AttrRun> sides = {
      {1, 2, 0x38},   {3, 4, 0x30},   {5, 6, 0x3F},   {7, 7, 0x30},   {8, 71, 0x0F},
      {72, 73, 0x3F}, {74, 75, 0x30}, {76, 77, 0x3F}, {78, 78, 0x3B}, {79, 80, 0x0F}};
  // Row 7 differs from BannerImage, as ShowBanner has written over it: the name in columns 9 to
  // 16, the image's own red from 11 to 24 and the version in 22 to 26 join into one run of 0x0C
  // from 9 to 26.
  return {top,
          {{1, 28, 0x38}, {29, 77, 0x3E}, {78, 78, 0x3B}, {79, 80, 0x0F}},
          bottom,
          top,
          {{1, 2, 0x38},
           {3, 4, 0x30},
           {5, 6, 0x3F},
           {7, 71, 0x30},
           {72, 73, 0x3F},
           {74, 75, 0x30},
           {76, 77, 0x3F},
           {78, 78, 0x3B},
           {79, 80, 0x0F}},
          sides,
          {{1, 2, 0x38},
           {3, 4, 0x30},
           {5, 6, 0x3F},
           {7, 7, 0x30},
           {8, 8, 0x0F},
           {9, 26, 0x0C},
           {27, 32, 0x0F},
           {33, 71, 0x0C},
           {72, 73, 0x3F},
           {74, 75, 0x30},
           {76, 77, 0x3F},
           {78, 78, 0x3B},
           {79, 80, 0x0F}},
          sides,
          {{1, 2, 0x38},
           {3, 3, 0x30},
           {4, 6, 0x3F},
           {7, 7, 0x30},
           {8, 73, 0x3F},
           {74, 74, 0x30},
           {75, 77, 0x3F},
           {78, 78, 0x3B},
           {79, 80, 0x0F}},
          {{1, 77, 0x38}, {78, 78, 0x3B}, {79, 80, 0x0F}},
          bottom};
}

// Turns the stored code page 437 bytes into UTF-8, so that a row compares with the literals above
// and reads well in a failure message.
std::string RowGlyphs(const Screen& s, int y, int cols) {
  std::string text;
  for (int x = 1; x <= cols; ++x)
    text += kCp437Utf8[CellAt(s, x, y).ch];
  return text;
}

// Feed is a plain function and finds its terminal here. It does not check for null, so this must
// be set before a console is started with Feed.
TerminalEmulator* g_terminal = nullptr;
size_t g_bytes_sent = 0;
void Feed(const uint8_t* bytes, size_t n) {
  g_bytes_sent += n;
  g_terminal->Feed(std::string(reinterpret_cast<const char*>(bytes), n));
}

TEST(ShowBanner, PaintsEveryCellOfTheTable) {
  ConsoleStartInMemory(80, 25, nullptr);
  ShowBanner();
  const Screen& s = ConsoleScreen();
  const auto rows = ExpectedRows();
  const auto attrs = ExpectedAttrs();
  for (int y = 1; y <= 11; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(RowGlyphs(s, y, 80), rows[y - 1]);
    for (const AttrRun& run : attrs[y - 1]) {
      for (int x = run.from; x <= run.to; ++x) {
        ASSERT_EQ(CellAt(s, x, y).attr, run.attr) << "column " << x;
      }
    }
  }
  // Row 12 lies between banner and window and belongs to neither, so it keeps the blanks and the
  // 0x07 of the cleared screen.
  EXPECT_EQ(RowGlyphs(s, 12, 80), std::string(80, ' '));
  for (int x = 1; x <= 80; ++x)
    EXPECT_EQ(CellAt(s, x, 12).attr, 0x07);
}

TEST(ShowBanner, ImageHoldsBlanksWhereNameVersionAndYearGo) {
  auto cell = [](int x, int y) {
    const size_t at = static_cast<size_t>(((y - 1) * 80 + x - 1) * 2);
    return std::pair<int, int>(BannerImage[at], BannerImage[at + 1]);
  };
  // The first and last columns of the name, the version and the year.
  for (int x : {9, 16, 22, 26, 43, 46})
    EXPECT_EQ(cell(x, 7).first, ' ') << x;
  EXPECT_EQ(cell(9, 7).second, 0x0F);
  // The image's red starts at column 11, so columns 9 and 10 turn red when the name is written
  // over them.
  EXPECT_EQ(cell(10, 7).second, 0x0F);
  EXPECT_EQ(cell(11, 7).second, 0x0C);
  EXPECT_EQ(cell(21, 7).first, 'v');
  // Attributes sit at the odd offsets; their top bit, which means blinking in text mode, must be
  // clear.
  for (size_t i = 1; i < kBannerBytes; i += 2)
    EXPECT_EQ(BannerImage[i] & 0x80, 0) << i;
}

TEST(ShowBanner, ScreenSizeDecidesTheWindow) {
  struct Case {
    int cols, rows;
    int top, bottom;  // the window afterwards
    int cursor_y;
  } const cases[] = {{80, 25, 13, 25, 13},
                     {80, 43, 13, 43, 13},
                     {80, 50, 13, 50, 13},
                     {100, 70, 13, 61, 13},
                     {70, 25, 1, 25, 1}};
  // On 70 rows the window ends at 61. On 70 columns SetWindow refuses, so the whole screen stays
  // the window and the cursor lands in row 1 instead of 13.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cols << "x" << c.rows);
    TerminalEmulator terminal(c.cols, c.rows);
    g_terminal = &terminal;
    // The limit below is for one start: 80 by 25 allows 2000 * 3 + 2000 = 8000 bytes, far less
    // than 60 repaints would send.
    g_bytes_sent = 0;
    ConsoleStartInMemory(c.cols, c.rows, Feed);
    ShowBanner();
    const Screen& s = ConsoleScreen();
    // An empty result means that the emulator, which saw just the bytes sent, shows what the
    // console holds in memory.
    EXPECT_EQ(CompareWithScreen(terminal, s), "");
    EXPECT_EQ(s.top, c.top);
    EXPECT_EQ(s.bottom, c.bottom);
    if (c.cols >= 80) {
      EXPECT_EQ(s.top, kWindowTop);
      EXPECT_EQ(s.bottom, WindowBottomFor(c.rows));
    }
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.y, c.cursor_y);
    EXPECT_EQ(s.attr, 0x0C);
    // About one screenful, not a repaint per line end.
    EXPECT_LT(g_bytes_sent, static_cast<size_t>(c.cols * c.rows) * 3 + 2000);
    if (c.cols < 80) {
      const auto rows = ExpectedRows();
      // Counted in bytes: 3 for the corner and 69 * 3 for the lines make the 70 columns that fit.
      EXPECT_EQ(RowGlyphs(s, 3, c.cols), rows[2].substr(0, 3 + 69 * 3));  // clipped at the edge
    }
  }
}

TEST(ShowBanner, ScrollingInTheWindowLeavesTheBannerAlone) {
  ConsoleStartInMemory(80, 25, nullptr);
  ShowBanner();
  const Screen& s = ConsoleScreen();
  // Twelve rows, so the blank row above the window is held to the same rule as the banner.
  std::vector<Cell> before(s.cells, s.cells + 80 * 12);
  // The window has 13 rows, so 40 lines are sure to scroll it.
  for (int i = 0; i < 40; ++i)
    ConsoleWriteLine("scrolling " + std::to_string(i));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), s.cells,
                         [](Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }));
  // The last line end scrolled once more and left row 25 empty, so the final text stands in row
  // 24.
  EXPECT_EQ(RowGlyphs(s, 24, 12), "scrolling 39");
}

TEST(ShowBanner, VersionIsTheProjectVersion) {
  // One place gives the version: the project's; the banner and the manual page show the same.
  const std::string cmake = kvr::testing::ReadFile(KVR_SOURCE_DIR "/CMakeLists.txt");
  const std::string key = "project(kvr_dmp VERSION ";
  const size_t at = cmake.find(key);
  ASSERT_NE(at, std::string::npos);
  // The version runs from the end of the key to the next blank or closing bracket.
  const std::string version =
      cmake.substr(at + key.size(), cmake.find_first_of(" )", at + key.size()) - at - key.size());
  EXPECT_EQ(version, kProgramVersion);
  // A new version has to be entered here and in row 7 of ExpectedRows too.
  EXPECT_EQ(version, "1.0.0");
  const std::string man = kvr::testing::ReadFile(KVR_SOURCE_DIR "/man/kvr_dmp.1");
  EXPECT_NE(man.find("\"kvr_dmp " + version + "\""), std::string::npos);
  ConsoleStartInMemory(80, 25, nullptr);
  ShowBanner();
  std::string shown;
  // Column 21 holds the v from the image, and 22 to 26 the five characters of the version; a
  // longer version needs a wider range.
  for (int x = 21; x <= 26; ++x)
    shown += static_cast<char>(CellAt(ConsoleScreen(), x, 7).ch);
  EXPECT_EQ(shown, "v" + version);
}

}  // namespace
}  // namespace kvr
