/*
 * Holds drawings to two standards: exact byte strings where the choice of sequence matters, and
 * elsewhere an emulator fed with the bytes, whose cells must then match the screen. Most tests
 * share one screen, one record of what the terminal shows and one output buffer, so a test sets up
 * screen and record afresh before its first drawing, with the record at the emulator's size. From
 * then on the record carries over from drawing to drawing, and the bytes of each must reach the
 * emulator in order. Scroll and bells have to be cleared between drawings, since a drawing leaves
 * them set. The random runs are seeded with fixed values, so a failing step comes back at the same
 * place.
 */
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

// The two palettes count their colour bits in opposite order: in DOS bit 0 is blue and bit 2 red,
// in SGR the reverse. So DOS 1 (blue) gives 34 and DOS 4 (red) gives 31, while 2 (green) keeps its
// place as 32. Bit 3 moves the result from the 30s to the 90s.
TEST(ForegroundSgr, DosColoursMapOntoTheSixteenTerminalColours) {
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(ForegroundSgr(static_cast<uint8_t>(colour)), expected[colour]);
    // With the background and blink bits all set the answer must stay the same, so the high half
    // of the attribute has to be masked off.
    EXPECT_EQ(ForegroundSgr(static_cast<uint8_t>(colour | 0xF0)), expected[colour]);
  }
}

TEST(BackgroundSgr, UsesBitsFourToSix) {
  const int expected[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    // 0x8F sets blink and the whole foreground around the three background bits. For colour 1 the
    // attribute is 0x9F, and still only the 1 may count, giving 44.
    EXPECT_EQ(BackgroundSgr(static_cast<uint8_t>(colour << 4 | 0x8F)), expected[colour]);
  }
}

TEST(SameLook, BlanksDifferOnlyByBackground) {
  // A blank shows no foreground, so grey and bright white on black are the same to the eye and
  // cost no bytes.
  EXPECT_TRUE(SameLook({' ', 0x07}, {' ', 0x0F}));
  // NUL and space are both blanks, and blink does not show on a blank either: 0x87 and 0x0C share
  // background 0.
  EXPECT_TRUE(SameLook({0, 0x87}, {' ', 0x0C}));
  EXPECT_FALSE(SameLook({' ', 0x17}, {' ', 0x07}));
  EXPECT_FALSE(SameLook({'A', 0x07}, {'A', 0x0F}));
  EXPECT_FALSE(SameLook({'A', 0x07}, {'B', 0x07}));
  EXPECT_FALSE(SameLook({'A', 0x07}, {' ', 0x07}));
}

TEST(OnFreshLine, OnlyAtTheStartOfARowOfBlanksOnBlack) {
  struct Case {
    const char* what;
    const char* written;
    uint8_t attr;
    bool fresh;
  } const cases[] = {
      {"after a line and its end", "Unknown request!\r\n", 0x0C, true},
      {"after a line end and a blank line", "text\r\n\r\n", 0x07, true},
      {"after text on the row", "text", 0x07, false},
      {"back at the start of a written row", "text\r", 0x07, false},
      {"at the start of a row of blanks in colour", "\r", 0x17, false},
  };
  static Screen s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's attribute also colours the blanks the screen starts with. That is why 0x17 is not
    // fresh though its cursor stands in column 1 of an empty row, while 0x0C, red on black, still
    // counts as black.
    ScreenInit(s, 80, 25, c.attr);
    ScreenWrite(s, c.written);
    EXPECT_EQ(OnFreshLine(s), c.fresh);
  }
}

// With no erase in colour, no character erase and no repeat declared, each changed cell has to be
// written out, which makes the expected strings below easy to work out by hand.
const TerminalTraits kPlain = Ecma48Traits(false, false, false);

GlyphTable TableOf(GlyphMode mode, const int16_t* codeset_byte = nullptr) {
  GlyphTable table;
  BuildGlyphTable(mode, codeset_byte, table);
  return table;
}

const GlyphTable& Utf8Glyphs() {
  static const GlyphTable table = TableOf(GlyphMode::kUtf8);
  return table;
}

Screen g_screen;
Shown g_shown;
// As large as the room DrawChanges assumes when it is given none, so the calls here that leave
// room out stay within it.
uint8_t g_out[kMaxDrawBytes];

TEST(DrawChanges, FirstDrawingSetsEveryColourAndLaterOnesOnlyWhatChanged) {
  ScreenInit(g_screen, 4, 2, 0x07);
  ShownInit(g_shown, 4, 2);
  // The drawing is made while the constructor's arguments are evaluated, so g_out is filled before
  // the string copies from it.
  std::string first(reinterpret_cast<char*>(g_out),
                    DrawChanges(g_screen, kPlain, Utf8Glyphs(), g_shown, g_out));
  // Nothing is known at first, so the cursor is placed and the colours start from SGR 0. The
  // second row needs a move of its own, because after the last column the cursor's place is not
  // known.
  EXPECT_EQ(first, "\x1b[1;1H\x1b[0;37;40m    \x1b[2;1H    \x1b[1;1H");
  ScreenWrite(g_screen, "ab");
  g_screen.attr = 0x8E;
  ScreenWrite(g_screen, "c");
  std::string second(reinterpret_cast<char*>(g_out),
                     DrawChanges(g_screen, kPlain, Utf8Glyphs(), g_shown, g_out));
  // The first drawing left the cursor at 1;1 in 37;40, so "ab" goes bare. 0x8E then adds blink (5)
  // and colour 14 (93); its background is still 0, so no 40 is sent.
  EXPECT_EQ(second, "ab\x1b[5;93mc");
  // With the record up to date and the cursor in place, an unchanged screen must cost no bytes at
  // all.
  EXPECT_EQ(DrawChanges(g_screen, kPlain, Utf8Glyphs(), g_shown, g_out), 0u);
}

using kvr::testing::CompareClipped;
using kvr::testing::ScreenAsShownIn;
using kvr::testing::TerminalEmulator;

// Draws s onto t as the console would: the bytes fed, the scroll and bells taken.
std::string DrawOnto(Screen& s, TerminalEmulator& t, const GlyphTable& glyphs = Utf8Glyphs(),
                     const TerminalTraits& traits = kPlain) {
  const std::string bytes(reinterpret_cast<char*>(g_out),
                          DrawChanges(s, traits, glyphs, g_shown, g_out));
  t.Feed(bytes);
  // Left set, the scroll would go out again with the next drawing and shift rows that have already
  // moved.
  s.scroll = {};
  s.bells = 0;
  return bytes;
}

// One random console operation on s.
void RandomStep(Screen& s, std::mt19937& random) {
  // Three values of the eight fall to default, so writing text is the commonest step and window
  // scrolls come up often.
  switch (random() % 8) {
    case 0:
      ScreenClearWindow(s);
      break;
    case 1:
      // The left edge is 1 to 3 and the right edge at most two columns short, so even on the
      // 20-column screen the window is at least 16 wide. The full width comes up one time in nine;
      // the other windows leave cells beside them that must not move.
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
      // These 640 bytes make 320 cells of glyph and attribute: four rows of an 80-column screen,
      // and more than the whole 20x5 one holds.
      uint8_t cells[2 * 80 * 4];
      for (uint8_t& b : cells)
        b = static_cast<uint8_t>(random());
      ScreenPutCells(s, cells, sizeof cells);
      break;
    }
    default: {
      // Up to 119 characters, so a text can run past the end of an 80-column row.
      std::string text(random() % 120, ' ');
      for (char& c : text) {
        const unsigned r = random() % 30;
        // Of 30 draws one is a line feed, one a carriage return, ten are spaces and eighteen any
        // byte from 32 to 255. The many spaces make runs of blanks for the erases and repeats to
        // work on; no other control byte, bell included, comes up.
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
    // Set on the emulator alone: the drawing goes by kPlain in every case. A terminal that erases
    // in colour without its traits saying so must still end up exact.
    t->background_colour_erase = c.colour_erase;
    ScreenInit(g_screen, c.cols, c.rows, 0x17);
    ShownInit(g_shown, c.cols, c.rows);
    std::mt19937 random(c.cols * 100 + c.rows);
    for (int step = 0; step < 2000; ++step) {
      // One to four steps go into each drawing, so several scrolls, clears and writes have to
      // merge into one difference.
      for (int k = static_cast<int>(random() % 4); k >= 0; --k)
        RandomStep(g_screen, random);
      DrawOnto(g_screen, *t);
      // Ends the test at the first mismatch, as later drawings would build on a terminal that is
      // already wrong.
      ASSERT_EQ(CompareClipped(*t, g_screen), "") << "step " << step;
    }
  }
}

TEST(DrawChanges, ClipsToASmallerTerminalAndBlanksWhatLiesBeyondALargerOne) {
  struct Size {
    int cols, rows;
  } const sizes[] = {{60, 20}, {80, 25}, {79, 25}, {100, 30}, {80, 40}, {300, 270}, {1, 1}};
  for (const Size size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.cols << "x" << size.rows);
    ScreenInit(g_screen, 80, 25, 0x07);
    std::mt19937 random(size.cols + size.rows);
    // Nothing is drawn in between, so the first drawing meets a window, a scroll and colours left
    // by forty steps on a terminal it knows nothing about.
    for (int k = 0; k < 40; ++k)
      RandomStep(g_screen, random);
    auto t = std::make_unique<TerminalEmulator>(size.cols, size.rows);
    t->background_colour_erase = false;
    // Whatever a resized terminal keeps of its old content is not the drawing's business.
    for (Cell& cell : t->cells)
      cell = {'#', 0x5A};
    // Leaves blue in force on the terminal without the record knowing, so a cell written before
    // the drawing sets its own colours would show it.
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

// An emulator of a terminal with those traits, of cols x rows.
std::unique_ptr<TerminalEmulator> EmulatorOf(const TerminalTraits& traits, int cols, int rows) {
  // Takes the abilities from the same traits the drawing reads, so both sides agree on what an
  // erase fills cells with.
  auto t = std::make_unique<TerminalEmulator>(cols, rows);
  t->background_colour_erase = traits.bce;
  t->erases_characters = traits.Has(kEch);
  t->repeats = traits.Has(kRep);
  return t;
}

// Unlike DrawOnto it neither feeds the emulator nor clears scroll and bells; a caller that draws
// the same screen again must do both.
std::string Draw(const TerminalTraits& traits) {
  return std::string(reinterpret_cast<char*>(g_out),
                     DrawChanges(g_screen, traits, Utf8Glyphs(), g_shown, g_out));
}

TEST(DrawChanges, EveryScreenIsExactOnATerminalOfWhateverTraits) {
  struct Case {
    TerminalTraits traits;
    int cols, rows;  // the terminal's; the screen is 80x25
  } const cases[] = {
      {Ecma48Traits(false, false, false), 80, 25}, {Ecma48Traits(true, false, false), 80, 25},
      {Ecma48Traits(true, true, false), 80, 25},   {Ecma48Traits(true, true, true), 80, 25},
      {Ecma48Traits(false, false, true), 80, 25},  {Ecma48Traits(true, true, true), 100, 30},
      {Ecma48Traits(true, false, true), 100, 30},  {Ecma48Traits(true, true, true), 60, 20},
      {Ecma48Traits(true, false, false), 79, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "bce " << c.traits.bce << " ech " << c.traits.Has(kEch) << " rep "
                 << c.traits.Has(kRep) << " on " << c.cols << "x" << c.rows);
    auto t = EmulatorOf(c.traits, c.cols, c.rows);
    ScreenInit(g_screen, 80, 25, 0x17);
    ShownInit(g_shown, c.cols, c.rows);
    // Character erase has no part in the seed, so cases that differ in that alone run the same
    // steps.
    std::mt19937 random(c.cols * 1000 + c.rows * 10 + c.traits.bce + 2 * c.traits.Has(kRep));
    for (int step = 0; step < 1500; ++step) {
      for (int k = static_cast<int>(random() % 4); k >= 0; --k)
        RandomStep(g_screen, random);
      const std::string bytes(reinterpret_cast<char*>(g_out),
                              DrawChanges(g_screen, c.traits, Utf8Glyphs(), g_shown, g_out));
      ASSERT_LE(bytes.size(), kMaxDrawBytes);
      t->Feed(bytes);
      g_screen.scroll = {};
      g_screen.bells = 0;
      ASSERT_EQ(CompareClipped(*t, g_screen), "") << "step " << step;
    }
  }
}

// One change of the screen and what it sends on terminals of different traits.
TEST(DrawChanges, UsesTheErasesAndRepeatsTheTerminalDeclares) {
  const TerminalTraits kBce = Ecma48Traits(true, true, false);
  const TerminalTraits kAll = Ecma48Traits(true, true, true);
  // Hides the capability of the same name for the rest of this test. EmulatorOf, defined outside,
  // still asks for the capability.
  const TerminalTraits kRep = Ecma48Traits(false, false, true);
  // These lambdas capture nothing, which lets them convert to the plain function pointer in Case;
  // they reach the screen because it is a global.
  auto blank_blue = [] { ScreenInit(g_screen, 10, 3, 0x17); };
  // The text leaves the cursor at column 3 of row 1, just where the erase has to start and where
  // the screen's cursor is. An erase does not move the cursor, so no move follows it.
  auto text_and_blue_end = [] {
    ScreenInit(g_screen, 10, 3, 0x17);
    ScreenWrite(g_screen, "ab");
  };
  // In row 1 one blank is written and repeated 8 times, filling columns 2 to 10. The eight bars in
  // row 2 take three bytes each in UTF-8 and are written out. 0x0E and 0x07 share a background, so
  // 93 is the one colour change, and the blanks after the bars go in it as they are.
  auto run_of_bars = [] {
    ScreenInit(g_screen, 10, 3, 0x07);
    g_screen.cells[0] = {'=', 0x07};
    for (int x = 1; x <= 8; ++x)
      CellAt(g_screen, x, 2) = {0xCD, 0x0E};  // a double bar
  };
  struct Case {
    const char* what;
    void (*screen)();
    TerminalTraits traits;
    // The terminal's size; the screen is 10x3. On 12 columns, ECH blanks ten cells without moving
    // the cursor, so CUF has to step over them. Then SGR 0 comes before the erase of columns 11
    // and 12, which would otherwise turn blue.
    int cols, rows;
    const char* want;
  } const cases[] = {
      {"a blank screen: one erase to the end", blank_blue, kBce, 10, 3,
       "\x1b[1;1H\x1b[0;37;44m\x1b[J"},
      {"a blank screen without bce: every cell", blank_blue, kPlain, 10, 3,
       "\x1b[1;1H\x1b[0;37;44m          \x1b[2;1H          \x1b[3;1H          \x1b[1;1H"},
      {"text, then the rest erased", text_and_blue_end, kBce, 10, 3,
       "\x1b[1;1H\x1b[0;37;44mab\x1b[J"},
      {"on a wider terminal: ECH for the screen's cells, its own colours beyond", blank_blue, kBce,
       12, 3,
       "\x1b[1;1H\x1b[0;37;44m\x1b[10X\x1b[10C\x1b[0m\x1b[K\x1b[2;1H\x1b[0;37;44m\x1b[10X"
       "\x1b[10C\x1b[0m\x1b[K\x1b[3;1H\x1b[0;37;44m\x1b[10X\x1b[10C\x1b[0m\x1b[K\x1b[1;1H"},
      {"a run of one ASCII glyph repeated, of another written out", run_of_bars, kRep, 10, 3,
       "\x1b[1;1H\x1b[0;37;40m= "
       "\x1b[8b\x1b[2;1H\x1b[93m\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90"
       "\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90  \x1b[3;1H \x1b[9b\x1b[1;1H"},
      {"repeats and erases together", run_of_bars, kAll, 10, 3,
       "\x1b[1;1H\x1b[0;37;40m=\x1b[K\x1b[2;1H\x1b["
       "93m\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90"
       "\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\x1b[J\x1b[1;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.screen();
    ShownInit(g_shown, c.cols, c.rows);
    const std::string bytes = Draw(c.traits);
    EXPECT_EQ(bytes, c.want);
    // Replaying the bytes also tests the expected string itself: one that matched but drew the
    // wrong cells would fail here.
    auto t = EmulatorOf(c.traits, c.cols, c.rows);
    t->Feed(bytes);
    EXPECT_EQ(CompareClipped(*t, g_screen), "");
  }
}

// A window of rows 13 to 25 in its own background scrolls a row: the scroll, then the line written
// into the row it left. A terminal that fills scrolled-in rows in colour is left to; any other has
// the new row written in full in its background.
TEST(DrawChanges, ScrolledInRowsAreFilledInTheWindowsBackground) {
  struct Case {
    const char* what;
    TerminalTraits traits;
    std::string want;
  } const cases[] = {
      {"plain", kPlain,
       "\x1b[13;1H\x1b[M\x1b[24;1Hone more\x1b[25;1H" + std::string(80, ' ') + "\r"},
      {"erasing in colour", Ecma48Traits(true, true, false),
       "\x1b[44m\x1b[13;1H\x1b[M\x1b[24;1Hone more\x1b[25;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = EmulatorOf(c.traits, 80, 25);
    ScreenInit(g_screen, 80, 25, 0x07);
    ShownInit(g_shown, 80, 25);
    ScreenSetWindow(g_screen, 1, 13, 80, 25);
    g_screen.attr = 0x1E;
    // Thirteen line ends bring the cursor to the bottom of the thirteen-row window, so the next
    // line end has to scroll it.
    for (int i = 0; i < 13; ++i)
      ScreenWrite(g_screen, "filler\r\n");
    t->Feed(Draw(c.traits));
    // The first drawing has spent this scroll; kept, it would add to the single deleted line that
    // the expected strings hold.
    g_screen.scroll = {};
    // The text lands on row 25 and its line end scrolls it to row 24, leaving row 25 new. Plain
    // traits write that row's 80 blanks, after which the cursor's column is not known, and one
    // carriage return puts it back in column 1.
    ScreenWrite(g_screen, "one more\r\n");
    const std::string bytes = Draw(c.traits);
    t->Feed(bytes);
    EXPECT_EQ(bytes, c.want);
    EXPECT_EQ(CompareClipped(*t, g_screen), "");
  }
}

TEST(DrawChanges, AScrollRegionTheTerminalCannotHoldIsRepainted) {
  ScreenInit(g_screen, 80, 25, 0x07);
  ScreenSetWindow(g_screen, 1, 13, 80, 25);
  // The window reaches down to row 25 but the terminal ends at row 20, so the window's scroll
  // cannot be done as a terminal scroll.
  auto t = std::make_unique<TerminalEmulator>(80, 20);
  ShownInit(g_shown, 80, 20);
  DrawOnto(g_screen, *t);
  for (int i = 0; i < 15; ++i)
    ScreenWrite(g_screen, ("line " + std::to_string(i) + "\r\n").c_str());
  const std::string bytes = DrawOnto(g_screen, *t);
  // The lines written hold no capital S, so one in the bytes could come only from a control
  // sequence.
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
    TerminalTraits traits;
  } const cases[] = {
      {"more bells than the buffer holds", 80, static_cast<int>(kMaxDrawBytes) + 1, kPlain},
      {"the costliest screen and bells", kMaxScreenSide, static_cast<int>(kMaxDrawBytes) + 1,
       kPlain},
      {"the same with erases and repeats", kMaxScreenSide, static_cast<int>(kMaxDrawBytes) + 1,
       Ecma48Traits(true, true, true)},
  };
  // Room beyond the buffer's size, so that a drawing too long shows as a count, not as damage.
  std::vector<uint8_t> out(2 * kMaxDrawBytes + 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = std::make_unique<Screen>();
    auto shown = std::make_unique<Shown>();
    ScreenInit(*s, c.side, c.side, 0x07);
    // The attributes alternate between blinking white on black and black on grey, so each step
    // along a row changes foreground, background and blink. The glyphs cycle through three, so no
    // two neighbours are alike and a repeat finds no run.
    for (int i = 0; i < c.side * c.side; ++i)
      s->cells[i] = {static_cast<uint8_t>(0xB0 + i % 3), static_cast<uint8_t>(i % 2 ? 0x8F : 0x70)};
    // One bell more than the buffer has bytes, so sounding them all would overflow it even with no
    // cells drawn.
    s->bells = c.bells;
    ShownInit(*shown, c.side, c.side);
    const size_t n = DrawChanges(*s, c.traits, Utf8Glyphs(), *shown, out.data());
    EXPECT_LE(n, kMaxDrawBytes);
    // Neither UTF-8's multi-byte glyphs nor the colour and cursor sequences contain the byte 7, so
    // the count is of bells alone.
    const auto bells = std::count(out.begin(), out.begin() + static_cast<long>(n), '\a');
    EXPECT_GE(bells, 1);
    EXPECT_LE(bells, kMaxBellsPerDrawing);
  }
}

TEST(DrawChanges, ADrawingCutForWantOfRoomEndsItsSequenceAndTheNextIsWhole) {
  // A screen of 2000 glyphs, none blank, needs at least 2000 bytes, so every one of these rooms
  // cuts the drawing.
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
    const size_t n = DrawChanges(*s, kPlain, Utf8Glyphs(), g_shown, g_out, room);
    ASSERT_LE(n, room);
    // CAN must be the last byte even when the room is a single one, or the next drawing's first
    // bytes would be read as part of the cut sequence.
    EXPECT_EQ(g_out[n - 1], 0x18);
    t->Feed(std::string(reinterpret_cast<char*>(g_out), n));
    // The cut left the record not knowing the terminal, so this drawing has to cover every cell;
    // one it skipped would still show the '#' put there above.
    DrawOnto(*s, *t);
    EXPECT_EQ(CompareClipped(*t, *s), "");
  }
}

// Whether the switches of set in bytes alternate, in first and out last; the first wrong one.
std::string SwitchesBalanced(const std::string& bytes) {
  bool in = false;
  for (size_t at = bytes.find("\x1b("); at != std::string::npos; at = bytes.find("\x1b(", at + 1)) {
    const bool on = bytes.compare(at, 3, kLineDrawingOn) == 0;
    // A switch to the set already in force is an error too: switching out at the start, or in
    // twice running, is reported with its offset.
    if (on == in) return "switch " + std::string(on ? "in" : "out") + " at " + std::to_string(at);
    in = on;
  }
  return in ? "left switched in" : "";
}

TEST(DrawChanges, EveryCharacterSetShowsEachGlyphInItsOneCell) {
  int16_t eight_bit[256];
  // Codes below 0x80 stand for themselves and 0xE0 to 0xFF become bytes 0x80 to 0x9F. The codes
  // between, line-drawing glyphs among them, have no byte, so the table has to show them some
  // other way.
  for (int code = 0; code < 256; ++code)
    eight_bit[code] = code < 0x80 ? code : code >= 0xE0 ? code - 0x60 : kNoByte;
  // Code 0 is a blank on the screen, so it goes out as a space and not as a NUL byte.
  eight_bit[0] = ' ';
  struct Case {
    const char* name;
    GlyphTable glyphs;
    // Whether the emulator takes each byte for a glyph instead of decoding UTF-8. The ASCII case
    // can leave it off, since plain ASCII bytes read the same both ways.
    bool single_byte;
  } const cases[] = {
      {"UTF-8", TableOf(GlyphMode::kUtf8), false},
      {"CP437", TableOf(GlyphMode::kCp437), true},
      {"8-bit", TableOf(GlyphMode::kEightBit, eight_bit), true},
      {"ASCII", TableOf(GlyphMode::kAscii), false},
  };
  static Screen shown;
  for (const Case& c : cases) {
    for (const TerminalTraits& traits : {kPlain, Ecma48Traits(true, true, true)}) {
      SCOPED_TRACE(::testing::Message()
                   << c.name << (traits.Has(kRep) ? " with erases and repeats" : ""));
      auto t = EmulatorOf(traits, 80, 25);
      t->single_byte = c.single_byte;
      ScreenInit(g_screen, 80, 25, 0x07);
      ShownInit(g_shown, 80, 25);
      // The same seed for every set and traits, so all eight runs go through the same steps and
      // differ only in how they are drawn.
      std::mt19937 random(7);
      for (int step = 0; step < 1000; ++step) {
        for (int k = static_cast<int>(random() % 4); k >= 0; --k)
          RandomStep(g_screen, random);
        const std::string bytes = DrawOnto(g_screen, *t, c.glyphs, traits);
        // Checked for each drawing on its own, because each must end with the line-drawing set out
        // for the next to start from.
        ASSERT_EQ(SwitchesBalanced(bytes), "") << "step " << step;
        // A table may show a glyph by a substitute, so the emulator is compared with the screen as
        // this table shows it and not with the screen itself.
        ScreenAsShownIn(c.glyphs, c.single_byte, g_screen, shown);
        ASSERT_EQ(CompareClipped(*t, shown), "") << "step " << step;
        ASSERT_EQ(t->unknown, "") << "step " << step;
      }
    }
  }
}

// The costliest drawings in the line-drawing set: a switch in or out at every cell, each cell in
// colours unlike its neighbour's, first on a terminal whose content is not known, then with every
// other cell changed (a move each).
TEST(DrawChanges, ASwitchOfSetAtEveryCellStaysWithinTheBuffer) {
  const GlyphTable ascii = TableOf(GlyphMode::kAscii);
  // Room beyond the buffer's size, so that a drawing too long shows as a count, not as a cut.
  std::vector<uint8_t> out(2 * kMaxDrawBytes + 16);
  auto s = std::make_unique<Screen>();
  auto shown = std::make_unique<Shown>();
  ScreenInit(*s, kMaxScreenSide, kMaxScreenSide, 0x07);
  ShownInit(*shown, kMaxScreenSide, kMaxScreenSide);
  for (int y = 1; y <= kMaxScreenSide; ++y) {
    // A chequerboard: where x + y is odd stands a line glyph, which ASCII reaches only through the
    // line-drawing set, elsewhere an 'A'. Set and colours thus both change at each step along a
    // row.
    for (int x = 1; x <= kMaxScreenSide; ++x)
      CellAt(*s, x, y) = {(x + y) % 2 ? uint8_t{0xC4} : uint8_t{'A'},
                          (x + y) % 2 ? uint8_t{0x8F} : uint8_t{0x70}};
  }
  const size_t first = DrawChanges(*s, kPlain, ascii, *shown, out.data(), out.size());
  EXPECT_LE(first, kMaxDrawBytes);
  EXPECT_EQ(SwitchesBalanced(std::string(out.begin(), out.begin() + static_cast<long>(first))), "");
  for (int y = 1; y <= kMaxScreenSide; ++y) {
    // Picks the cells where x + y is odd, such as (2,1), (4,1) and (1,2): the ones that held 0xC4.
    // An unchanged 'A' lies between any two of them in a row, so each needs a cursor move.
    for (int x = 1 + y % 2; x <= kMaxScreenSide; x += 2)
      CellAt(*s, x, y) = {uint8_t{0xB3}, uint8_t{0x8E}};
  }
  // Drawn against the record the first drawing left, so it is a difference and not a whole screen.
  const size_t second = DrawChanges(*s, kPlain, ascii, *shown, out.data(), out.size());
  EXPECT_LE(second, kMaxDrawBytes);
  EXPECT_EQ(SwitchesBalanced(std::string(out.begin(), out.begin() + static_cast<long>(second))),
            "");
}

}  // namespace
}  // namespace kvr
