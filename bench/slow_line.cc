// Runs a program on an 80x25 pseudo-terminal whose reader takes at most RATE bytes a second (0:
// all at once) and prints the seconds to its exit, the seconds until the reader had everything,
// the bytes sent, and a digest of the screen they leave (cells and cursor), so runs can be held
// against each other.
//
// Usage: slow_line RATE PROGRAM [ARG...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/slow_terminal.h"
#include "testing/terminal_emulator.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  kvr::testing::SlowTerminal terminal;
  terminal.bytes_per_second = std::atol(argv[1]);
  const std::vector<std::string> program(argv + 2, argv + argc);
  const kvr::testing::TerminalRun run = kvr::testing::RunOnSlowTerminal(program, terminal);
  kvr::testing::TerminalEmulator screen(terminal.cols, terminal.rows);
  screen.background_colour_erase = false;
  screen.Feed(run.bytes);
  unsigned long long digest = 1469598103934665603ull;
  auto mix = [&digest](unsigned value) { digest = (digest ^ value) * 1099511628211ull; };
  for (size_t i = 0; i < screen.cells.size(); ++i) {
    mix(screen.cells[i].ch == 0 ? ' ' : screen.cells[i].ch);
    mix(screen.cells[i].ch == ' ' || screen.cells[i].ch == 0 ? screen.cells[i].attr & 0x70
                                                             : screen.cells[i].attr);
    mix(screen.own_background[i]);
  }
  mix(static_cast<unsigned>(screen.x));
  mix(static_cast<unsigned>(screen.y));
  std::printf("%.3f %.3f %zu %016llx %d\n", run.exit_seconds, run.taken_seconds, run.bytes.size(),
              digest, run.exit_status);
  return 0;
}
