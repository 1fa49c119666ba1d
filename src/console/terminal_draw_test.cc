#include "console/terminal_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/terminal_emulator.h"

namespace kvr {
namespace {

TEST(ForegroundSgr, DosColoursMapOntoTheSixteenTerminalColours) {
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(ForegroundSgr(static_cast<uint8_t>(colour)), expected[colour]);
    EXPECT_EQ(ForegroundSgr(static_cast<uint8_t>(colour | 0xF0)), expected[colour]);
  }
}

TEST(BackgroundSgr, UsesBitsFourToSix) {
  const int expected[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(BackgroundSgr(static_cast<uint8_t>(colour << 4 | 0x8F)), expected[colour]);
  }
}

TEST(SameLook, BlanksDifferOnlyByBackground) {
  EXPECT_TRUE(SameLook({' ', 0x07}, {' ', 0x0F}));
  EXPECT_TRUE(SameLook({0, 0x87}, {' ', 0x0C}));
  EXPECT_FALSE(SameLook({' ', 0x17}, {' ', 0x07}));
  EXPECT_FALSE(SameLook({'A', 0x07}, {'A', 0x0F}));
  EXPECT_FALSE(SameLook({'A', 0x07}, {'B', 0x07}));
  EXPECT_FALSE(SameLook({'A', 0x07}, {' ', 0x07}));
}

Screen g_screen;
Shown g_shown;
uint8_t g_out[kMaxDrawBytes];

TEST(DrawChanges, FirstDrawingSetsEveryColourAndLaterOnesOnlyWhatChanged) {
  ScreenInit(g_screen, 4, 2, 0x07);
  ShownInit(g_shown, 4, 2);
  std::string first(reinterpret_cast<char*>(g_out), DrawChanges(g_screen, g_shown, g_out));
  EXPECT_EQ(first, "\x1b[1H\x1b[0;37;40m    \x1b[2H    \x1b[1H");
  ScreenWrite(g_screen, "ab");
  g_screen.attr = 0x8E;
  ScreenWrite(g_screen, "c");
  std::string second(reinterpret_cast<char*>(g_out), DrawChanges(g_screen, g_shown, g_out));
  EXPECT_EQ(second, "ab\x1b[5;93mc");
  EXPECT_EQ(DrawChanges(g_screen, g_shown, g_out), 0u);
}

using kvr::testing::CompareClipped;
using kvr::testing::TerminalEmulator;

// Draws s onto t as the console would: the bytes fed, the scroll and bells taken.
std::string DrawOnto(Screen& s, TerminalEmulator& t) {
  const std::string bytes(reinterpret_cast<char*>(g_out), DrawChanges(s, g_shown, g_out));
  t.Feed(bytes);
  s.scroll = {};
  s.bells = 0;
  return bytes;
}

// One random console operation on s.
void RandomStep(Screen& s, std::mt19937& random) {
  switch (random() % 8) {
    case 0:
      ScreenClearWindow(s);
      break;
    case 1:
      ScreenSetWindow(s, 1 + static_cast<int>(random() % 3),
                      1 + static_cast<int>(random() % s.rows),
                      s.cols - static_cast<int>(random() % 3), s.rows);
      break;
    case 2:
      ScreenSetTextColor(s, static_cast<uint8_t>(random()));
      break;
    case 3:
      ScreenSetTextBackground(s, static_cast<uint8_t>(random()));
      break;
    case 4: {
      uint8_t cells[2 * 80 * 4];
      for (uint8_t& b : cells)
        b = static_cast<uint8_t>(random());
      ScreenPutCells(s, cells, sizeof cells);
      break;
    }
    default: {
      std::string text(random() % 120, ' ');
      for (char& c : text) {
        const unsigned r = random() % 30;
        c = r == 0 ? '\n' : r == 1 ? '\r' : r < 12 ? ' ' : static_cast<char>(32 + random() % 224);
      }
      ScreenWrite(s, text);
    }
  }
}

TEST(DrawChanges, EveryCellGetsItsBackgroundWithoutBackgroundColourErase) {
  struct Case {
    int cols, rows;
    bool colour_erase;
  } const cases[] = {{80, 25, false}, {80, 50, false}, {20, 5, false}, {80, 25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cols << "x" << c.rows << " erase " << c.colour_erase);
    auto t = std::make_unique<TerminalEmulator>(c.cols, c.rows);
    t->background_colour_erase = c.colour_erase;
    ScreenInit(g_screen, c.cols, c.rows, 0x17);
    ShownInit(g_shown, c.cols, c.rows);
    std::mt19937 random(c.cols * 100 + c.rows);
    for (int step = 0; step < 2000; ++step) {
      for (int k = static_cast<int>(random() % 4); k >= 0; --k)
        RandomStep(g_screen, random);
      DrawOnto(g_screen, *t);
      ASSERT_EQ(CompareClipped(*t, g_screen), "") << "step " << step;
    }
  }
}

TEST(DrawChanges, ScrolledInRowsAreWrittenInFullInTheirBackground) {
  auto t = std::make_unique<TerminalEmulator>(80, 25);
  t->background_colour_erase = false;
  ScreenInit(g_screen, 80, 25, 0x07);
  ShownInit(g_shown, 80, 25);
  ScreenSetWindow(g_screen, 1, 13, 80, 25);
  g_screen.attr = 0x1E;
  for (int i = 0; i < 13; ++i)
    ScreenWrite(g_screen, "filler\r\n");
  DrawOnto(g_screen, *t);
  ScreenWrite(g_screen, "one more\r\n");
  const std::string bytes = DrawOnto(g_screen, *t);
  EXPECT_NE(bytes.find("\x1b[13;25r\x1b[S\x1b[r"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos);
  EXPECT_EQ(CompareClipped(*t, g_screen), "");
}

TEST(DrawChanges, ClipsToASmallerTerminalAndBlanksWhatLiesBeyondALargerOne) {
  struct Size {
    int cols, rows;
  } const sizes[] = {{60, 20}, {80, 25}, {79, 25}, {100, 30}, {80, 40}, {300, 270}, {1, 1}};
  for (const Size size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.cols << "x" << size.rows);
    ScreenInit(g_screen, 80, 25, 0x07);
    std::mt19937 random(size.cols + size.rows);
    for (int k = 0; k < 40; ++k)
      RandomStep(g_screen, random);
    auto t = std::make_unique<TerminalEmulator>(size.cols, size.rows);
    t->background_colour_erase = false;
    // Whatever a resized terminal keeps of its old content is not the drawing's business.
    for (Cell& cell : t->cells)
      cell = {'#', 0x5A};
    t->Feed("\x1b[44m");
    ShownInit(g_shown, size.cols, size.rows);
    DrawOnto(g_screen, *t);
    EXPECT_EQ(CompareClipped(*t, g_screen), "");
    for (int step = 0; step < 200; ++step) {
      RandomStep(g_screen, random);
      DrawOnto(g_screen, *t);
      ASSERT_EQ(CompareClipped(*t, g_screen), "") << "step " << step;
    }
  }
}

TEST(DrawChanges, AScrollRegionTheTerminalCannotHoldIsRepainted) {
  ScreenInit(g_screen, 80, 25, 0x07);
  ScreenSetWindow(g_screen, 1, 13, 80, 25);
  auto t = std::make_unique<TerminalEmulator>(80, 20);
  ShownInit(g_shown, 80, 20);
  DrawOnto(g_screen, *t);
  for (int i = 0; i < 15; ++i)
    ScreenWrite(g_screen, ("line " + std::to_string(i) + "\r\n").c_str());
  const std::string bytes = DrawOnto(g_screen, *t);
  EXPECT_EQ(bytes.find('S'), std::string::npos);
  EXPECT_EQ(CompareClipped(*t, g_screen), "");
}

// A drawing can never outgrow its buffer: neither with more bells held than the buffer has
// bytes, nor for the costliest screen there is (the largest, every cell a glyph of three bytes
// in colours unlike its neighbour's, on a terminal whose content is not known).
TEST(DrawChanges, NoDrawingOutgrowsTheBufferAndOnlyAFewBellsSound) {
  struct Case {
    const char* what;
    int side;
    int bells;
  } const cases[] = {
      {"more bells than the buffer holds", 80, static_cast<int>(kMaxDrawBytes) + 1},
      {"the costliest screen and bells", kMaxScreenSide, static_cast<int>(kMaxDrawBytes) + 1},
  };
  // Room beyond the buffer's size, so that a drawing too long shows as a count, not as damage.
  std::vector<uint8_t> out(2 * kMaxDrawBytes + 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = std::make_unique<Screen>();
    auto shown = std::make_unique<Shown>();
    ScreenInit(*s, c.side, c.side, 0x07);
    for (int i = 0; i < c.side * c.side; ++i)
      s->cells[i] = {static_cast<uint8_t>(0xB0 + i % 3), static_cast<uint8_t>(i % 2 ? 0x8F : 0x70)};
    s->bells = c.bells;
    ShownInit(*shown, c.side, c.side);
    const size_t n = DrawChanges(*s, *shown, out.data());
    EXPECT_LE(n, kMaxDrawBytes);
    const auto bells = std::count(out.begin(), out.begin() + static_cast<long>(n), '\a');
    EXPECT_GE(bells, 1);
    EXPECT_LE(bells, kMaxBellsPerDrawing);
  }
}

TEST(DrawChanges, ADrawingCutForWantOfRoomEndsItsSequenceAndTheNextIsWhole) {
  for (const size_t room : {1, 2, 7, 100, 1000}) {
    SCOPED_TRACE(room);
    auto s = std::make_unique<Screen>();
    ScreenInit(*s, 80, 25, 0x07);
    for (int i = 0; i < 80 * 25; ++i)
      s->cells[i] = {static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(1 + i % 15)};
    ShownInit(g_shown, 80, 25);
    auto t = std::make_unique<TerminalEmulator>(80, 25);
    for (Cell& cell : t->cells)
      cell = {'#', 0x5A};
    const size_t n = DrawChanges(*s, g_shown, g_out, room);
    ASSERT_LE(n, room);
    EXPECT_EQ(g_out[n - 1], 0x18);
    t->Feed(std::string(reinterpret_cast<char*>(g_out), n));
    DrawOnto(*s, *t);
    EXPECT_EQ(CompareClipped(*t, *s), "");
  }
}

}  // namespace
}  // namespace kvr
