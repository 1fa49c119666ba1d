// The real program on terminals of both kinds: those that declare background colour erase and
// repeats (xterm, linux: erases and repeats in colour) and those that do not (tmux, GNU screen:
// every cell written). Each ends on exactly the console's cells.
#include "console/terminfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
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
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;

const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";

// Runs that scroll the window, overwrite the counter, fill rows and leave blank row ends.
struct ProgramRun {
  const char* what;
  std::vector<std::string> args;  // after the program's name; the output file last
};

std::vector<ProgramRun> Runs(const TempDir& dir) {
  return {{"the sample listing", {kSample, "1", "40", "A", dir.Path("out.txt")}},
          {"a dump of 300", {dir.path, "300", "0", "D", dir.Path("out.txt")}}};
}

class OnEveryKindOfTerminal : public ::testing::Test {
 protected:
  // 300 conferences of lines of every length, runs of one glyph among them, every seventh empty.
  void SetUp() override {
    testing::FixtureCnames set;
    for (int n = 1; n <= 300; ++n) {
      if (n % 7 == 0) continue;
      const std::string run(static_cast<size_t>(n % 30), n % 2 ? '=' : ' ');
      set.conferences.push_back({n, "CONF" + std::to_string(n), n % 6, run + "end" + run});
    }
    testing::WriteCnames(dir_.path, set);
  }

  const Screen& Reference(const ProgramRun& run) {
    std::vector<std::string> args = run.args;
    args.back() = dir_.Path("mem.txt");
    return testing::ReferenceScreen(args);
  }

  TempDir dir_;
};

TEST_F(OnEveryKindOfTerminal, AnEmulatorOfTheTypeEndsOnTheConsolesCells) {
  // The terminal's fills as its entry declares them: in colour for xterm and linux.
  for (const char* type : {"xterm", "linux", "screen", "tmux", "no-such-terminal-type"}) {
    for (const ProgramRun& run : Runs(dir_)) {
      SCOPED_TRACE(::testing::Message() << type << ": " << run.what);
      testing::SlowTerminal terminal;
      terminal.term = type;
      std::vector<std::string> argv = {KVR_BINARY};
      argv.insert(argv.end(), run.args.begin(), run.args.end());
      const testing::TerminalRun ran = RunOnSlowTerminal(argv, terminal);
      ASSERT_EQ(ran.exit_status, 0);
      // Up to the line end the give-back ends with (none when the cursor was already at the
      // start of an empty row): the screen as the program left it.
      const Screen& want = Reference(run);
      const size_t line = OnFreshLine(want) ? 0 : 2;
      ASSERT_TRUE(line == 0 || ran.bytes.ends_with("\r\n"));
      const TerminalTraits traits = ReadTerminalTraits(type);
      auto t = std::make_unique<TerminalEmulator>(80, 25);
      t->background_colour_erase = traits.bce;
      t->erases_characters = traits.ech;
      t->repeats = traits.rep;
      t->Feed(ran.bytes.substr(0, ran.bytes.size() - line));
      EXPECT_EQ(CompareClipped(*t, want), "");
    }
  }
}

TEST_F(OnEveryKindOfTerminal, TmuxAndGnuScreenEndOnTheConsolesCells) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  struct Kind {
    const char* what;
    testing::PaneTerminal terminal;
    const char* before;  // what the program is told its terminal is
  } const kinds[] = {
      {"tmux as itself", testing::PaneTerminal::kTmux, ""},
      // tmux fills erases with the background in force and repeats: the program may use both.
      {"tmux as xterm", testing::PaneTerminal::kTmux, "export TERM=xterm"},
      {"GNU screen", testing::PaneTerminal::kGnuScreen, ""},
  };
  for (const Kind& kind : kinds) {
    if (kind.terminal == testing::PaneTerminal::kGnuScreen && !testing::GnuScreenAvailable())
      continue;
    for (const ProgramRun& run : Runs(dir_)) {
      SCOPED_TRACE(::testing::Message() << kind.what << ": " << run.what);
      testing::PaneStart start{run.args};
      start.terminal = kind.terminal;
      start.before = kind.before;
      testing::PaneRun pane(start);
      ASSERT_TRUE(pane.WaitForEnd());
      EXPECT_EQ(pane.ExitStatus(), 0);
      EXPECT_EQ(testing::CompareEmulators(pane.CaptureAttached(),
                                          testing::ShownAfterGiveBack(Reference(run), 80, 25)),
                "");
    }
  }
}

}  // namespace
}  // namespace kvr
