#include "console/terminal_draw.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(first, "\x1b[1H\x1b[0;37;40m\x1b[K\x1b[2H\x1b[K\x1b[1H");
  ScreenWrite(g_screen, "ab");
  g_screen.attr = 0x8E;
  ScreenWrite(g_screen, "c");
  std::string second(reinterpret_cast<char*>(g_out), DrawChanges(g_screen, g_shown, g_out));
  EXPECT_EQ(second, "ab\x1b[5;93mc");
  EXPECT_EQ(DrawChanges(g_screen, g_shown, g_out), 0u);
}

}  // namespace
}  // namespace kvr
