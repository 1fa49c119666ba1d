/*
 * Drives a link without a real terminal and checks what its sends leave behind. A link here writes
 * to nothing, to a sink that counts and keeps each drawing, or to that sink and a pseudo-terminal
 * whose other end the test reads. A test starts the link, changes the screen, holds the change and
 * sends. The last two feed the bytes to an emulator and compare it with the screen.
 */
#include "console/terminal_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "testing/terminal_emulator.h"

namespace kvr {
namespace {

using kvr::testing::CompareWithScreen;
using kvr::testing::TerminalEmulator;

// Globals, because a LinkSink is a plain function pointer and can carry no state; the fixture
// resets them.
int g_drawings = 0;
std::string g_sent;

void CountDrawing(const uint8_t* bytes, size_t count) {
  ++g_drawings;
  g_sent.append(reinterpret_cast<const char*>(bytes), count);
}

// Large state: kept off the stack, fresh for each test.
struct Fixture {
  Fixture() {
    g_drawings = 0;
    g_sent.clear();
    ScreenInit(*screen, 80, 25, 0x07);
  }
  std::unique_ptr<TerminalLink> link = std::make_unique<TerminalLink>();
  std::unique_ptr<Screen> screen = std::make_unique<Screen>();
};

// Every cell of the screen changed, in one of sixteen looks picked by round.
void ChangeEveryCell(Screen& s, int round) {
  // Cell 0 is 'A' with attribute 1 in round 0 and 'B' with attribute 2 in round 1, so consecutive
  // rounds differ in every cell.
  for (int i = 0; i < s.cols * s.rows; ++i)
    s.cells[i] = {static_cast<uint8_t>('A' + (i + round) % 26),
                  static_cast<uint8_t>(round % 15 + 1)};
}

TEST(LinkSend, WithNothingToShowTheScreenSpendsItsBellsAndScrollAndHoldsNothing) {
  Fixture f;
  LinkStart(*f.link, -1, nullptr, true, 80, 25);
  f.screen->bells = 3;
  f.screen->scroll = {1, 25, 2, false};
  LinkHold(*f.link);
  EXPECT_TRUE(LinkSend(*f.link, *f.screen));
  EXPECT_FALSE(f.link->holding);
  EXPECT_EQ(f.screen->bells, 0);
  EXPECT_EQ(f.screen->scroll.count, 0);
}

TEST(LinkSend, ATerminalThatTakesNothingGetsNoNewDrawingUntilItHasTakenTheLast) {
  Fixture f;
  // Non-blocking at both ends: the read loops end once the reader is empty, and a full terminal
  // makes the send return instead of hanging the test.
  const int reader = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(grantpt(reader), 0);
  ASSERT_EQ(unlockpt(reader), 0);
  const int tty = open(ptsname(reader), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(tty, 0);
  LinkStart(*f.link, tty, CountDrawing, true, 80, 25);
  int round = 0;
  for (bool all_taken = true; all_taken; ++round) {
    ASSERT_LT(round, 10000) << "the terminal never filled";
    ChangeEveryCell(*f.screen, round);
    LinkHold(*f.link);
    all_taken = LinkSend(*f.link, *f.screen);
  }
  EXPECT_GT(f.link->unsent_count, 0u);
  const int drawings_when_full = g_drawings;
  // The loop has already stepped round past the stalled drawing, so this screen differs from the
  // last one drawn.
  ChangeEveryCell(*f.screen, round);
  LinkHold(*f.link);
  EXPECT_FALSE(LinkSend(*f.link, *f.screen));
  EXPECT_EQ(g_drawings, drawings_when_full) << "a drawing made while the last was unsent";
  EXPECT_TRUE(f.link->holding);

  // Once the reader takes everything, the held changes go as one more drawing, and the terminal
  // shows the screen.
  std::string taken;
  for (bool all_taken = false; !all_taken;) {
    char chunk[65536];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
      taken.append(chunk, static_cast<size_t>(n));
    all_taken = LinkSend(*f.link, *f.screen) && !f.link->holding;
  }
  // The send that ended the loop may have written after its last read.
  char chunk[65536];
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
    taken.append(chunk, static_cast<size_t>(n));
  EXPECT_EQ(g_drawings, drawings_when_full + 1);
  auto terminal = std::make_unique<TerminalEmulator>(80, 25);
  terminal->Feed(taken);
  EXPECT_EQ(CompareWithScreen(*terminal, *f.screen), "");
  close(tty);
  close(reader);
}

TEST(LinkResize, TheNextDrawingIsTheWholeScreen) {
  Fixture f;
  LinkStart(*f.link, -1, CountDrawing, false, 80, 25);
  ChangeEveryCell(*f.screen, 1);
  LinkHold(*f.link);
  LinkSend(*f.link, *f.screen);
  LinkResize(*f.link);
  g_sent.clear();
  LinkSend(*f.link, *f.screen);
  // A terminal that kept nothing of what it showed: noise everywhere.
  auto terminal = std::make_unique<TerminalEmulator>(80, 25);
  // The screen holds only letters, so a cell the drawing skipped would stay '#' and fail the
  // comparison.
  for (Cell& cell : terminal->cells)
    cell = {'#', 0x5A};
  terminal->Feed(g_sent);
  EXPECT_EQ(CompareWithScreen(*terminal, *f.screen), "");
}

}  // namespace
}  // namespace kvr
