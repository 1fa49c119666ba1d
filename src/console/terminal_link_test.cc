#include "console/terminal_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/monotonic_clock.h"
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
// Opens a new pseudo-terminal, both ends non-blocking: the test reads its far end, the link writes
// its near one. False when the host has none to give.
bool OpenPseudoTerminal(int* reader, int* tty) {
  *reader = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (*reader < 0 || grantpt(*reader) != 0 || unlockpt(*reader) != 0) return false;
  *tty = open(ptsname(*reader), O_RDWR | O_NOCTTY | O_NONBLOCK);
  return *tty >= 0;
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
  int reader = -1, tty = -1;
  ASSERT_TRUE(OpenPseudoTerminal(&reader, &tty));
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

// A serial line behind the terminal, carrying kSerialRate bytes a second: its driver reports what
// the link handed less what the line carried since.
constexpr double kSerialRate = 2000;
struct SerialLine {
  double handed = 0;
  double carried = 0;
  int64_t at = 0;
  const TerminalLink* link = nullptr;
  std::vector<long> queued_at_drawing;   // what the line held when each drawing was made
  std::vector<int64_t> pace_at_drawing;  // what the link knew of its pace then
} g_serial;

long SerialQueue(int) {
  const int64_t now = MonotonicNanoseconds();
  if (g_serial.at > 0) {
    g_serial.carried =
        std::min(g_serial.handed,
                 g_serial.carried + static_cast<double>(now - g_serial.at) * kSerialRate / 1e9);
  }
  g_serial.at = now;
  return static_cast<long>(g_serial.handed - g_serial.carried);
}

// The pseudo-terminal in front takes everything: what a drawing hands is what the line gets.
void SerialDrawing(const uint8_t*, size_t count) {
  g_serial.queued_at_drawing.push_back(SerialQueue(0));
  g_serial.pace_at_drawing.push_back(g_serial.link->pace.nanos_per_byte);
  g_serial.handed += static_cast<double>(count);
}

TEST(LinkDraw, OnALineThatReportsItsQueueThePaceIsLearntAndADrawingGoesAtItsLowMark) {
  Fixture f;
  int reader = -1, tty = -1;
  ASSERT_TRUE(OpenPseudoTerminal(&reader, &tty));
  g_serial = {};
  LinkStart(*f.link, tty, SerialDrawing, true, 80, 25);
  g_serial.link = f.link.get();
  // The whole first drawing goes before the line is slow.
  LinkHold(*f.link);
  LinkSend(*f.link, *f.screen);
  g_serial = {};
  g_serial.link = f.link.get();
  f.link->queued = SerialQueue;
  // Four cells of the top row change every millisecond for a second and a half: more than the
  // line carries.
  const int64_t until = MonotonicNanoseconds() + 1500000000;
  for (int round = 0; MonotonicNanoseconds() < until; ++round) {
    for (int k = 0; k < 4; ++k)
      f.screen->cells[(round * 4 + k) % 80] = {static_cast<uint8_t>('A' + round / 20 % 26), 0x07};
    LinkDraw(*f.link, *f.screen, false);
    char chunk[65536];
    while (read(reader, chunk, sizeof chunk) > 0) {
    }
    usleep(1000);
  }
  const double truth = 1e9 / kSerialRate;
  EXPECT_NEAR(static_cast<double>(f.link->pace.nanos_per_byte), truth, truth / 10);
  // Once the pace was known, each drawing went when the line had left no more to carry than it
  // carries in the longest hold.
  int paced = 0;
  for (size_t i = 0; i < g_serial.queued_at_drawing.size(); ++i) {
    if (g_serial.pace_at_drawing[i] == 0) continue;
    ++paced;
    EXPECT_LE(g_serial.queued_at_drawing[i], kSerialRate * 0.016 + 2) << "drawing " << i;
  }
  EXPECT_GE(paced, 5) << g_serial.queued_at_drawing.size() << " drawings, " << g_serial.handed
                      << " bytes";
  close(tty);
  close(reader);
}

// A line that tells when it has carried: the test sets woken where its reader has read all but a
// little; a look takes the wake away, the link's look right after each write too.
bool g_woken = false;
bool LineWoke(int) {
  const bool woken = g_woken;
  g_woken = false;
  return woken;
}

// Everything the reader of the pseudo-terminal has now.
std::string ReadAll(int reader) {
  std::string got;
  char chunk[65536];
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
    got.append(chunk, static_cast<size_t>(n));
  return got;
}

// A clock that moves a tenth of a millisecond at each reading while g_clock_moves, and otherwise
// stands still: a look after a write comes late while it moves.
bool g_clock_moves = false;
int64_t g_clock_now = 0;
int64_t MovingClock() {
  if (g_clock_moves) g_clock_now += 100000;
  return g_clock_now;
}

// A link, gathering or not, on a new pseudo-terminal whose line tells through LineWoke (nothing
// woken yet), its clock MovingClock standing still; the test reads the far end.
struct TellingLine : Fixture {
  explicit TellingLine(bool gathering) {
    opened = OpenPseudoTerminal(&reader, &tty);
    LinkStart(*link, tty, CountDrawing, gathering, 80, 25);
    g_clock_moves = false;
    link->clock = MovingClock;
    link->carry_watch = 0;
    link->carried = LineWoke;
    g_woken = false;
  }
  ~TellingLine() {
    close(tty);
    close(reader);
  }
  // Every cell changed, in round's look, and LinkSend.
  bool Change(int round) {
    ChangeEveryCell(*screen, round);
    LinkHold(*link);
    return LinkSend(*link, *screen);
  }
  int reader = -1;
  int tty = -1;
  bool opened = false;
};

TEST(LinkSend, WhereTheLineTellsADrawingGoesOnlyOnceItHasCarriedTheLast) {
  TellingLine line(true);
  ASSERT_TRUE(line.opened);
  EXPECT_FALSE(line.Change(0));
  std::string shown = ReadAll(line.reader);
  EXPECT_EQ(shown.size(), kPaceFirstWriteBytes) << "the first write is short";

  // Its reader's first read told: the rest goes, and then the line has it to carry.
  g_woken = true;
  EXPECT_TRUE(LinkSend(*line.link, *line.screen));
  const int64_t handed_at = MonotonicNanoseconds();
  shown += ReadAll(line.reader);
  EXPECT_EQ(g_drawings, 1);
  EXPECT_FALSE(line.Change(1));
  // (Unless the machine took so long that the drawing went anyway, as a probe.)
  if (MonotonicNanoseconds() - handed_at < kPaceCarryProbeNanoseconds) {
    EXPECT_EQ(g_drawings, 1) << "a drawing made before the line carried the last";
  }

  g_woken = true;
  EXPECT_TRUE(LinkSend(*line.link, *line.screen));
  EXPECT_EQ(g_drawings, 2);
  shown += ReadAll(line.reader);
  auto terminal = std::make_unique<TerminalEmulator>(80, 25);
  terminal->Feed(shown);
  EXPECT_EQ(CompareWithScreen(*terminal, *line.screen), "");
}

TEST(LinkSend, AWakeBeforeAWriteShowsTheLineTellsThoughTheLookAfterTheLastCameLate) {
  TellingLine line(true);
  ASSERT_TRUE(line.opened);
  g_clock_moves = true;
  line.Change(0);  // the first write, its look too late to tell anything
  g_clock_moves = false;
  g_woken = true;  // the reader's first read
  EXPECT_TRUE(LinkSend(*line.link, *line.screen));
  const int64_t handed_at = MonotonicNanoseconds();
  ReadAll(line.reader);
  EXPECT_FALSE(line.Change(1));
  if (MonotonicNanoseconds() - handed_at < kPaceCarryProbeNanoseconds) {
    EXPECT_EQ(g_drawings, 1) << "the line's wake was lost in the write's own";
  }
}

TEST(LinkSend, ALookAfterAWriteThatComesLateLetsTheNextDrawingGo) {
  TellingLine line(true);
  ASSERT_TRUE(line.opened);
  line.Change(0);
  g_woken = true;  // the line tells
  g_clock_moves = true;
  // The rest, its look late: carried or not, it cannot be told.
  EXPECT_TRUE(LinkSend(*line.link, *line.screen));
  ReadAll(line.reader);
  line.Change(1);
  EXPECT_EQ(g_drawings, 2) << "a drawing held for a wake that may have been lost";
}

TEST(LinkSend, WithoutGatheringNothingWaitsForTheLineToCarry) {
  TellingLine line(false);
  ASSERT_TRUE(line.opened);
  for (int round = 0; round < 3; ++round) {
    g_woken = round == 1;  // told once, never carried after
    EXPECT_TRUE(line.Change(round)) << round;
    ReadAll(line.reader);
  }
  EXPECT_EQ(g_drawings, 3);
}

}  // namespace
}  // namespace kvr
