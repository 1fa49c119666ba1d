// Runs a program on an 80x25 pseudo-terminal of a terminal type (TERM) whose reader takes at most
// RATE bytes a second (0: all at once) and prints the seconds to its exit, the seconds until the
// reader had everything, the seconds until the screen the reader had was the final one, the bytes
// sent, a digest of the screen they leave (cells and cursor) on a terminal that fills erases as
// the type's entry declares, so runs can be held against each other, and the exit status.
//
// Usage: slow_line TERM RATE PROGRAM [ARG...]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/terminfo.h"
#include "testing/slow_terminal.h"
#include "testing/terminal_emulator.h"

namespace {

unsigned long long Digest(const kvr::testing::TerminalEmulator& screen) {
  unsigned long long digest = 1469598103934665603ull;
  auto mix = [&digest](unsigned value) { digest = (digest ^ value) * 1099511628211ull; };
  for (size_t i = 0; i < screen.cells.size(); ++i) {
    const bool blank = screen.cells[i].ch == ' ' || screen.cells[i].ch == 0;
    mix(blank ? ' ' : screen.cells[i].ch);
    mix(blank ? screen.cells[i].attr & 0x70 : screen.cells[i].attr);
    mix(screen.own_background[i]);
  }
  mix(static_cast<unsigned>(screen.x));
  mix(static_cast<unsigned>(screen.y));
  return digest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  kvr::testing::SlowTerminal terminal;
  terminal.term = argv[1];
  terminal.bytes_per_second = std::atol(argv[2]);
  const std::vector<std::string> program(argv + 3, argv + argc);
  const kvr::testing::TerminalRun run = kvr::testing::RunOnSlowTerminal(program, terminal);
  const kvr::TerminalTraits traits = kvr::ReadTerminalTraits(terminal.term);
  auto screen = std::make_unique<kvr::testing::TerminalEmulator>(terminal.cols, terminal.rows);
  screen->background_colour_erase = traits.bce;
  screen->erases_characters = traits.Has(kvr::kEch);
  screen->repeats = traits.Has(kvr::kRep);
  screen->Feed(run.bytes);
  const unsigned long long final_digest = Digest(*screen);
  // The moment the reader's screen became the final one: the read after the last one that left
  // it otherwise.
  double complete_seconds = 0;
  auto replay = std::make_unique<kvr::testing::TerminalEmulator>(terminal.cols, terminal.rows);
  replay->background_colour_erase = traits.bce;
  replay->erases_characters = traits.Has(kvr::kEch);
  replay->repeats = traits.Has(kvr::kRep);
  size_t fed = 0;
  for (const kvr::testing::TimedRead& read : run.reads) {
    replay->Feed(run.bytes.substr(fed, read.end - fed));
    fed = read.end;
    const bool final = Digest(*replay) == final_digest;
    if (final && complete_seconds == 0) complete_seconds = read.seconds;
    if (!final) complete_seconds = 0;
  }
  std::printf("%.3f %.3f %.3f %zu %016llx %d\n", run.exit_seconds, run.taken_seconds,
              complete_seconds, run.bytes.size(), final_digest, run.exit_status);
  return 0;
}
