// The drawing on each terminal type it was tried on, judged by a terminal that knows only what the
// type's entry declares (and the base set): random screens and scrolls drawn without a terminal,
// and the real program's runs on a pseudo-terminal, every final screen exact and nothing
// rejected; and by an independent emulator (pyte), whose final screen of a run's bytes is tmux's.
#include "console/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/glyph_encoding.h"
#include "console/terminal_draw.h"
#include "testing/cnames_fixture.h"
#include "testing/pane_run.h"
#include "testing/reference_screen.h"
#include "testing/slow_terminal.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::CompareClipped;
using kvr::testing::ScreenAsShownIn;
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;

// The entries the drawing was tried on (README).
constexpr const char* kTriedTypes[] = {
    "linux",          "vt100",  "vt102",           "vt220",         "ansi",         "xterm",
    "xterm-256color", "screen", "screen-256color", "tmux-256color", "rxvt-unicode", "putty"};

// A strict terminal of the type: it knows only what the entry declares.
std::unique_ptr<TerminalEmulator> StrictTerminal(const TerminalTraits& traits, int cols, int rows) {
  auto t = std::make_unique<TerminalEmulator>(cols, rows);
  t->Strict(traits);
  return t;
}

// The glyphs of a terminal of those traits under locale mode (UTF-8 or ASCII).
GlyphTable GlyphsFor(GlyphMode mode, const TerminalTraits& traits) {
  GlyphTable table;
  BuildGlyphTable(mode, nullptr, table);
  if (!traits.line_drawing) DropLineDrawing(table);
  return table;
}

// One random console operation, mostly lines written into a window, so that it scrolls: one
// row, a few, or more than a drawing can keep track of.
void RandomStep(Screen& s, std::mt19937& random) {
  switch (random() % 10) {
    case 0:
      ScreenClearWindow(s);
      break;
    case 1: {
      const int top = 1 + static_cast<int>(random() % s.rows);
      ScreenSetWindow(s, 1, top, s.cols, top + static_cast<int>(random() % (s.rows - top + 1)));
      break;
    }
    case 2:
      ScreenSetTextColor(s, static_cast<uint8_t>(random()));
      break;
    case 3:
      ScreenSetTextBackground(s, static_cast<uint8_t>(random()));
      break;
    case 4: {
      uint8_t cells[2 * 80 * 2];
      for (uint8_t& b : cells)
        b = static_cast<uint8_t>(random());
      ScreenPutCells(s, cells, sizeof cells);
      break;
    }
    default: {
      for (int lines = static_cast<int>(random() % 4); lines >= 0; --lines) {
        std::string text(random() % 60, ' ');
        for (char& c : text) {
          const unsigned r = random() % 20;
          c = r < 6 ? ' ' : r == 6 ? '=' : r == 7 ? '\a' : static_cast<char>(32 + random() % 224);
        }
        ScreenWrite(s, text + "\r\n");
      }
    }
  }
}

Screen g_screen;
Shown g_shown;
uint8_t g_out[kMaxDrawBytes];

TEST(EveryTriedEntry, RandomScreensAndScrollsEndExactWithNothingUndeclared) {
  struct Size {
    int cols, rows;  // the terminal's; the screen is 80x25
  } const sizes[] = {{80, 25}, {100, 30}, {70, 20}};
  static Screen shown_as;
  for (const char* type : kTriedTypes) {
    const TerminalTraits traits = ReadTerminalTraits(type);
    ASSERT_TRUE(traits.draws) << type << " is not in this machine's terminal database";
    for (const GlyphMode mode : {GlyphMode::kUtf8, GlyphMode::kAscii}) {
      const GlyphTable glyphs = GlyphsFor(mode, traits);
      for (const Size size : sizes) {
        SCOPED_TRACE(::testing::Message() << type << (mode == GlyphMode::kAscii ? " ASCII " : " ")
                                          << size.cols << "x" << size.rows);
        auto t = StrictTerminal(traits, size.cols, size.rows);
        ScreenInit(g_screen, 80, 25, 0x07);
        ShownInit(g_shown, size.cols, size.rows);
        std::mt19937 random(static_cast<unsigned>(size.cols * 31 + size.rows));
        for (int step = 0; step < 300; ++step) {
          for (int k = static_cast<int>(random() % 3); k >= 0; --k)
            RandomStep(g_screen, random);
          const size_t n = DrawChanges(g_screen, traits, glyphs, g_shown, g_out);
          t->Feed(std::string(reinterpret_cast<char*>(g_out), n));
          g_screen.scroll = {};
          g_screen.bells = 0;
          ScreenAsShownIn(glyphs, false, g_screen, shown_as);
          ASSERT_EQ(CompareClipped(*t, shown_as), "") << "step " << step;
        }
        // Both ways of giving the terminal back are the entry's too.
        for (const bool cut : {false, true}) {
          uint8_t give_back[kMaxGiveBackBytes];
          const size_t n = GiveBackBytes(&g_screen, traits, cut, size.rows, give_back);
          t->Feed(std::string(reinterpret_cast<char*>(give_back), n));
          EXPECT_EQ(t->unknown, "") << (cut ? "cut" : "whole");
          EXPECT_FALSE(t->line_drawing);
          EXPECT_EQ(t->top, 1);
          EXPECT_EQ(t->bottom, size.rows);
        }
      }
    }
  }
}

// Scrolls of the window go by the way the entry has that costs the fewest bytes: a scroll region
// (csr) with indn or ind, deleting and inserting rows (dl, il), or a repaint of the rows.
TEST(EveryTriedEntry, AWindowScrollsByTheEntrysShortestWay) {
  struct Case {
    const char* type;
    int top;  // the window's; it ends on the bottom row, or the row above (ends_above)
    bool ends_above;
    const char* want;  // in the scroll's bytes
  } const cases[] = {
      {"linux", 13, false, "\x1b[13;1H\x1b[M"},
      {"linux", 13, true, "\x1b[13;1H\x1b[M\x1b[24;1H\x1b[L"},
      {"vt100", 13, false, "\x1b[13;25r\x1b[25;1H\n\x1b[1;25r"},
      {"vt102", 13, true, "\x1b[13;1H\x1b[M\x1b[24;1H\x1b[L"},
      {"vt220", 13, false, "\x1b[13;1H\x1b[M"},
      {"ansi", 1, false, "\x1b[25;1H\n"},
      {"xterm", 13, false, "\x1b[13;1H\x1b[M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " from row " << c.top);
    const TerminalTraits traits = ReadTerminalTraits(c.type);
    const GlyphTable glyphs = GlyphsFor(GlyphMode::kUtf8, traits);
    auto t = StrictTerminal(traits, 80, 25);
    ScreenInit(g_screen, 80, 25, 0x07);
    ShownInit(g_shown, 80, 25);
    const int bottom = c.ends_above ? 24 : 25;
    ScreenSetWindow(g_screen, 1, c.top, 80, bottom);
    for (int i = c.top; i <= bottom; ++i)
      ScreenWrite(g_screen, "filler\r\n");
    t->Feed(std::string(reinterpret_cast<char*>(g_out),
                        DrawChanges(g_screen, traits, glyphs, g_shown, g_out)));
    g_screen.scroll = {};
    ScreenWrite(g_screen, "one more\r\n");
    const std::string bytes(reinterpret_cast<char*>(g_out),
                            DrawChanges(g_screen, traits, glyphs, g_shown, g_out));
    t->Feed(bytes);
    g_screen.scroll = {};
    EXPECT_NE(bytes.find(c.want), std::string::npos) << bytes;
    EXPECT_EQ(CompareClipped(*t, g_screen), "");
  }
}

// The real program's runs: the sample listing, a typed listing, and a sparse dump whose drawings
// each scroll the window a few rows.
struct ProgramRun {
  const char* what;
  std::vector<std::string> args;  // after the program's name; the output file last
};

class OnEveryTriedEntry : public ::testing::Test {
 protected:
  // 32,767 conferences, every 500th with a line of its own: a dump's drawings each scroll the
  // window a few rows.
  void SetUp() override {
    testing::FixtureCnames set;
    set.records = 32768;
    for (int n = 500; n <= 32767; n += 500) {
      const std::string run(static_cast<size_t>(n / 500 % 30), n / 500 % 2 ? '=' : ' ');
      set.conferences.push_back({n, "CONF" + std::to_string(n), n / 500 % 6, run + "end" + run});
    }
    testing::WriteCnames(dir_.path, set);
  }

  std::vector<ProgramRun> Runs() const {
    const std::string sample = std::string(KVR_SOURCE_DIR) + "/sample";
    return {{"the sample listing", {sample, "1", "40", "A", dir_.Path("out.txt")}},
            {"a typed listing", {dir_.path, "1", "32767", "3", dir_.Path("out.txt")}},
            {"a sparse dump", {dir_.path, "32767", "0", "D", dir_.Path("out.txt")}}};
  }

  static const Screen& Reference(const ProgramRun& run, const std::string& mem) {
    std::vector<std::string> args = run.args;
    args.back() = mem;
    return testing::ReferenceScreen(args);
  }

  TempDir dir_;
};

// One tried entry a test.
class OnATriedEntry : public OnEveryTriedEntry,
                      public ::testing::WithParamInterface<const char*> {};

TEST_P(OnATriedEntry, TheProgramSendsOnlyWhatTheEntryDeclaresAndEndsOnItsScreen) {
  static Screen shown_as;
  {
    const char* type = GetParam();
    const TerminalTraits traits = ReadTerminalTraits(type);
    ASSERT_TRUE(traits.draws) << type << " is not in this machine's terminal database";
    for (const char* locale : {"C.UTF-8", "C"}) {
      for (const ProgramRun& run : Runs()) {
        SCOPED_TRACE(::testing::Message() << type << " " << locale << ": " << run.what);
        testing::SlowTerminal terminal;
        terminal.term = type;
        std::vector<std::string> argv = {"/usr/bin/env", std::string("LC_ALL=") + locale,
                                         KVR_BINARY};
        argv.insert(argv.end(), run.args.begin(), run.args.end());
        const testing::TerminalRun ran = RunOnSlowTerminal(argv, terminal);
        ASSERT_EQ(ran.exit_status, 0);
        auto t = StrictTerminal(traits, 80, 25);
        t->Feed(ran.bytes);
        EXPECT_EQ(t->unknown, "");
        const GlyphTable glyphs =
            GlyphsFor(std::string(locale) == "C" ? GlyphMode::kAscii : GlyphMode::kUtf8, traits);
        ScreenAsShownIn(glyphs, false, Reference(run, dir_.Path("mem.txt")), shown_as);
        EXPECT_EQ(testing::CompareEmulators(*t, testing::ShownAfterGiveBack(shown_as, 80, 25)), "");
      }
    }
  }
}

// The rows of a screen's text, one line each, without trailing blanks, rows rows.
std::vector<std::string> Rows(const std::string& text, int rows) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (static_cast<int>(out.size()) < rows && std::getline(lines, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    out.push_back(line);
  }
  out.resize(static_cast<size_t>(rows));
  return out;
}

// The first row where two screens' texts differ, both ways; empty when none does.
std::string FirstDifference(const std::string& a, const std::string& b, int rows) {
  const std::vector<std::string> x = Rows(a, rows), y = Rows(b, rows);
  for (int row = 0; row < rows; ++row) {
    if (x[row] != y[row]) {
      return "row " + std::to_string(row + 1) + ": '" + x[row] + "' against '" + y[row] + "'";
    }
  }
  return "";
}

// The distribution's own python3, where pyte is installed as a package of the system.
constexpr char kPython[] = "/usr/bin/python3";

bool PyteAvailable() {
  const std::string command = std::string(kPython) + " -c 'import pyte' >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// The same runs' bytes played into pyte (tests/pyte_screen.py, taught only SU and REP, and those
// only where the entry declares them) end on the screen text the same runs end on in tmux.
TEST_P(OnATriedEntry, AnIndependentEmulatorEndsOnTheTextTmuxShows) {
  if (!PyteAvailable()) GTEST_SKIP() << "pyte is not installed for " << kPython;
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const char* type = GetParam();
  for (const ProgramRun& run : Runs()) {
    SCOPED_TRACE(::testing::Message() << type << ": " << run.what);
    testing::SlowTerminal terminal;
    terminal.term = type;
    std::vector<std::string> argv = {"/usr/bin/env", "LC_ALL=C.UTF-8", KVR_BINARY};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    const testing::TerminalRun ran = RunOnSlowTerminal(argv, terminal);
    ASSERT_EQ(ran.exit_status, 0);
    std::ofstream(dir_.Path("bytes")) << ran.bytes;
    const std::string command = std::string(kPython) + " " KVR_SOURCE_DIR "/tests/pyte_screen.py " +
                                type + " 80 25 " + dir_.Path("bytes") + " >" + dir_.Path("pyte");
    ASSERT_EQ(system(command.c_str()), 0);
    testing::PaneStart start{run.args, dir_.path, 80, 25, ">stdout 2>stderr"};
    start.before = std::string("export TERM=") + type + " LC_ALL=C.UTF-8";
    testing::PaneRun pane(start);
    ASSERT_TRUE(pane.WaitForEnd());
    EXPECT_EQ(pane.ExitStatus(), 0);
    EXPECT_EQ(FirstDifference(testing::ReadFile(dir_.Path("pyte")), pane.Text(), 25), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Types, OnATriedEntry, ::testing::ValuesIn(kTriedTypes),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// A type whose entry cannot address the cursor gets no screen, as TERM=dumb: not one byte.
TEST_F(OnEveryTriedEntry, ATypeThatCannotAddressTheCursorGetsNoByte) {
  if (!ReadTerminalTraits("vt100").draws) GTEST_SKIP() << "no terminal database";
  const ProgramRun run = Runs()[0];
  for (const char* type : {"glasstty", "dumb"}) {
    SCOPED_TRACE(type);
    testing::SlowTerminal terminal;
    terminal.term = type;
    std::vector<std::string> argv = {KVR_BINARY};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    const testing::TerminalRun ran = RunOnSlowTerminal(argv, terminal);
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.bytes, "");
  }
}

}  // namespace
}  // namespace kvr
