// The real program in each terminal character set and terminal type: UTF-8 as ever, the frame in
// line drawing under the C locale, each glyph's own byte under CP437, the codeset's bytes under
// Latin-1, and not one byte for a terminal type that draws nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/glyph_encoding.h"
#include "console/glyph_locale.h"
#include "testing/pane_run.h"
#include "testing/program_run.h"
#include "testing/reference_screen.h"
#include "testing/slow_terminal.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::CompareClipped;
using kvr::testing::PaneRun;
using kvr::testing::PaneStart;
using kvr::testing::ReadFile;
using kvr::testing::ScreenAsShownIn;
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;

const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";

GlyphTable TableOf(GlyphMode mode, const int16_t* codeset_byte = nullptr) {
  GlyphTable table;
  BuildGlyphTable(mode, codeset_byte, table);
  return table;
}

class CharacterSets : public ::testing::Test {
 protected:
  // Makes locale (e.g. en_US.IBM437) in the test's directory from the charmap; false when the
  // machine cannot (no localedef or no locale sources).
  bool MakeLocale(const std::string& charmap, const std::string& locale) {
    const std::string command =
        "localedef -f " + charmap + " -i en_US '" + dir_.Path(locale) + "' >/dev/null 2>&1";
    return system(command.c_str()) == 0;
  }

  // The sample's listing run on an 80x25 pseudo-terminal of type screen (whose entry switches the
  // line-drawing set in by SO, after ESC ) 0) with environment settings env (NAME=value
  // each, LOCPATH the test's directory); the output file is out.txt in the test's directory.
  testing::TerminalRun RunOnTerminal(const std::vector<std::string>& env) {
    std::vector<std::string> argv = {"/usr/bin/env", "LOCPATH=" + dir_.path};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {KVR_BINARY, kSample, "1", "40", "A", "out.txt"});
    testing::SlowTerminal terminal;
    terminal.cwd = dir_.path;
    return testing::RunOnSlowTerminal(argv, terminal);
  }

  // What the terminal shows after bytes, up to the line end the give-back ends them with, against
  // the in-memory screen as the character set of glyphs shows it.
  std::string CompareWithSample(const std::string& bytes, const GlyphTable& glyphs,
                                bool single_byte) {
    if (!bytes.ends_with("\r\n")) return "no line end at the give-back";
    auto t = std::make_unique<TerminalEmulator>(80, 25);
    t->single_byte = single_byte;
    t->Feed(bytes.substr(0, bytes.size() - 2));
    static Screen want;
    ScreenAsShownIn(glyphs, single_byte,
                    testing::ReferenceScreen({kSample, "1", "40", "A", dir_.Path("mem.txt")}),
                    want);
    if (!t->unknown.empty()) return "unknown: " + t->unknown;
    return CompareClipped(*t, want);
  }

  std::string Listing() const { return ReadFile(dir_.Path("out.txt")); }
  static std::string Expected() { return ReadFile(kSample + "/expected-listing.txt"); }

  TempDir dir_;
};

TEST_F(CharacterSets, Utf8LocaleSendsTheGlyphsInUtf8) {
  const testing::TerminalRun run = RunOnTerminal({"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.bytes.find("\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80"), std::string::npos);  // ┌──
  EXPECT_EQ(run.bytes.find("\x0e"), std::string::npos);
  EXPECT_EQ(CompareWithSample(run.bytes, TableOf(GlyphMode::kUtf8), false), "");
  EXPECT_EQ(Listing(), Expected());
}

TEST_F(CharacterSets, Cp437LocaleSendsEachGlyphsOwnByte) {
  if (!MakeLocale("IBM437", "en_US.IBM437")) GTEST_SKIP() << "localedef cannot make locales here";
  const testing::TerminalRun run = RunOnTerminal({"LC_ALL=en_US.IBM437"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.bytes.find("\xDA\xC4\xC4\xC4"), std::string::npos);
  EXPECT_NE(run.bytes.find("\xAE KVR Online Services \xAF"), std::string::npos);
  EXPECT_EQ(run.bytes.find("\x0e"), std::string::npos);
  EXPECT_EQ(run.bytes.find("\xE2\x94"), std::string::npos);
  EXPECT_EQ(CompareWithSample(run.bytes, TableOf(GlyphMode::kCp437), true), "");
  EXPECT_EQ(Listing(), Expected());
}

TEST_F(CharacterSets, Latin1LocaleSendsItsOwnBytesAndTheFrameInLineDrawing) {
  if (!MakeLocale("ISO-8859-1", "en_US.ISO-8859-1"))
    GTEST_SKIP() << "localedef cannot make locales here";
  const testing::TerminalRun run = RunOnTerminal({"LC_ALL=en_US.ISO-8859-1"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.bytes.find("\x0elqqq"), std::string::npos);
  EXPECT_NE(run.bytes.find("\xAB KVR Online Services \xBB"), std::string::npos);
  int16_t latin1[256];
  ASSERT_EQ(CodesetBytes("ISO-8859-1", latin1), GlyphMode::kEightBit);
  EXPECT_EQ(CompareWithSample(run.bytes, TableOf(GlyphMode::kEightBit, latin1), true), "");
  EXPECT_EQ(Listing(), Expected());
}

// A terminal in an 8-bit codeset may take bytes 0x80-0x9F as C1 controls (IND, NEL, CSI, DCS,
// OSC...): KOI8-R has its box glyphs there, and none of them may go out as such.
TEST_F(CharacterSets, Koi8rLocaleSendsNoByteOfTheC1Range) {
  if (!MakeLocale("KOI8-R", "ru_RU.KOI8-R")) GTEST_SKIP() << "localedef cannot make locales here";
  const testing::TerminalRun run = RunOnTerminal({"LC_ALL=ru_RU.KOI8-R"});
  EXPECT_EQ(run.exit_status, 0);
  size_t c1 = 0;
  for (char c : run.bytes)
    c1 += static_cast<uint8_t>(c) >= 0x80 && static_cast<uint8_t>(c) <= 0x9F;
  EXPECT_EQ(c1, 0u);
  EXPECT_NE(run.bytes.find("\x0elqqq"), std::string::npos) << "the frame in line drawing";
  int16_t koi8r[256];
  ASSERT_EQ(CodesetBytes("KOI8-R", koi8r), GlyphMode::kEightBit);
  EXPECT_EQ(CompareWithSample(run.bytes, TableOf(GlyphMode::kEightBit, koi8r), true), "");
  EXPECT_EQ(Listing(), Expected());
}

TEST_F(CharacterSets, CLocaleSendsAsciiAndTheFrameInLineDrawing) {
  const testing::TerminalRun run = RunOnTerminal({"LC_ALL=C"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.bytes.find("\x0elqqq"), std::string::npos);
  EXPECT_NE(run.bytes.find("< KVR Online Services >"), std::string::npos);
  for (char c : run.bytes)
    ASSERT_LT(static_cast<uint8_t>(c), 0x80);
  EXPECT_EQ(CompareWithSample(run.bytes, TableOf(GlyphMode::kAscii), false), "");
  EXPECT_EQ(Listing(), Expected());
}

TEST_F(CharacterSets, TerminalTypesThatDrawNothingGetNoByteAndTheHeadlessRun) {
  // A run that leaves notes on standard error: one CNAMES file missing.
  testing::WriteFile(dir_.Path("cnames.@@@"), ReadFile(kSample + "/cnames.@@@"));
  const testing::BinaryRun headless =
      testing::RunProgram({{dir_.path, "1", "40", "A", "out.txt"}, dir_.path});
  const std::string headless_listing = Listing();
  ASSERT_FALSE(headless.err.empty());
  for (const char* term : {"TERM=dumb", "TERM=", "-uTERM"}) {
    SCOPED_TRACE(term);
    unlink(dir_.Path("out.txt").c_str());
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "exec env " + std::string(term) + " '" KVR_BINARY "' '" +
                                         dir_.path + "' 1 40 A out.txt 2>err"};
    testing::SlowTerminal terminal;
    terminal.cwd = dir_.path;
    const testing::TerminalRun run = testing::RunOnSlowTerminal(argv, terminal);
    EXPECT_EQ(run.bytes, "");
    EXPECT_EQ(run.exit_status, headless.exit_status);
    EXPECT_EQ(ReadFile(dir_.Path("err")), headless.err);
    EXPECT_EQ(Listing(), headless_listing);
  }
}

class CharacterSetsInTmux : public CharacterSets {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // The sample's listing in an 80x25 pane with LC_ALL=locale, to its end.
  std::unique_ptr<PaneRun> RunInPane(const std::string& locale) {
    PaneStart start{{kSample, "1", "40", "A", "out.txt"}, dir_.path, 80, 25, ">stdout 2>stderr"};
    start.setup = "export LC_ALL=" + locale;
    auto pane = std::make_unique<PaneRun>(start);
    EXPECT_TRUE(pane->WaitForEnd());
    EXPECT_EQ(pane->ExitStatus(), 0);
    return pane;
  }

  // The pane as the program left it, against the in-memory screen as glyphs shows it.
  std::string CompareWithSample(const PaneRun& pane, const GlyphTable& glyphs) {
    const TerminalEmulator t = pane.CaptureAsLeft();
    static Screen want;
    ScreenAsShownIn(glyphs, false,
                    testing::ReferenceScreen({kSample, "1", "40", "A", dir_.Path("mem.txt")}),
                    want);
    if (!t.unknown.empty()) return "unknown: " + t.unknown;
    return CompareClipped(t, want);
  }
};

TEST_F(CharacterSetsInTmux, Utf8LocaleScreenIsTheConsolesCellForCell) {
  auto pane = RunInPane("C.UTF-8");
  EXPECT_EQ(pane->Pane().Tmux("capture-pane -p -e -N -t t").find('\x0e'), std::string::npos);
  EXPECT_EQ(CompareWithSample(*pane, TableOf(GlyphMode::kUtf8)), "");
}

TEST_F(CharacterSetsInTmux, CLocaleFrameIsTheTerminalsLineDrawing) {
  auto pane = RunInPane("C");
  // capture-pane marks the line-drawing set's cells with SO and SI.
  const std::string cells = pane->Pane().Tmux("capture-pane -p -e -N -t t");
  EXPECT_NE(cells.find("\x0elqqq"), std::string::npos) << cells;
  EXPECT_EQ(CompareWithSample(*pane, TableOf(GlyphMode::kAscii)), "");
}

}  // namespace
}  // namespace kvr
