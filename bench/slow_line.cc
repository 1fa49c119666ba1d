// Runs a program on a COLSxROWS pseudo-terminal of a terminal type (TERM) whose reader takes at
// most RATE bytes a second (0: all at once) and prints the seconds to its exit, the seconds until
// the reader had everything, the seconds until the screen the reader had was the final one, the
// bytes sent, a digest of the screen they leave (cells and cursor) on a terminal that fills erases
// as the type's entry declares, so runs can be held against each other, the exit status, the
// floor (the bytes of one drawing of that final screen onto a blank terminal, colours changed only
// where they change, a row's blank end erased in its colour where the type declares bce, every
// cell written where it does not), and
// whether the terminal was given back last (1: the bytes end with the give-back, the terminal in
// its own colours and inside no sequence).
//
// Usage: slow_line TERM RATE COLSxROWS PROGRAM [ARG...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/terminal_draw.h"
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

// The SGR bytes that change the colours in force from attr to to, as few as a drawing could send.
size_t SgrBytes(int from, uint8_t to) {
  const bool fg = from < 0 || (from & 0x0F) != (to & 0x0F);
  const bool bg = from < 0 || (from & 0x70) != (to & 0x70);
  const bool blink = from < 0 || (from & 0x80) != (to & 0x80);
  size_t params = (fg ? 2 : 0) + (bg ? 2 : 0) + (blink ? 1 : 0);
  const int count = fg + bg + blink;
  if (count == 0) return 0;
  return 3 + params + static_cast<size_t>(count - 1);
}

size_t Digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// The floor. Where the type has bce, the erase floor: each row from its first cell that is not a
// blank on black, a cursor move, the glyphs (UTF-8 for what lies above ASCII) with colours changed
// where they change, and its blank end left to the terminal where it is on black, or erased in its
// colour. Without bce, the cell floor: an erase fills with the terminal's own background, which
// need not be black, so every cell is written, a cursor move for each row.
size_t Floor(const kvr::testing::TerminalEmulator& t, bool bce) {
  size_t bytes = 0;
  int attr = -1;
  auto blank = [&t](int x, int y) { return t.At(x, y).ch == ' ' || t.At(x, y).ch == 0; };
  for (int y = 1; y <= t.rows; ++y) {
    int first = 1;
    while (bce && first <= t.cols && blank(first, y) && (t.At(first, y).attr & 0x70) == 0)
      ++first;
    if (first > t.cols) continue;
    int last = t.cols;
    while (bce && last > first && blank(last, y) && (t.At(last, y).attr & 0x70) == 0)
      --last;
    // A blank end in a colour: one erase where the type fills it in that colour.
    int end = last;
    if (bce) {
      while (end > first && blank(end, y) && blank(end - 1, y) &&
             (t.At(end - 1, y).attr & 0x70) == (t.At(last, y).attr & 0x70))
        --end;
      if (end < last || blank(last, y)) {
        bytes += SgrBytes(attr, t.At(last, y).attr) + 3;  // CSI K in the colour
        if (SgrBytes(attr, t.At(last, y).attr) > 0) attr = t.At(last, y).attr;
        last = end - 1;
      }
    }
    bytes += 2 + Digits(y) + (first > 1 ? 1 + Digits(first) : 0) + 1;  // CSI y;x H
    for (int x = first; x <= last; ++x) {
      const kvr::Cell c = t.At(x, y);
      const uint8_t look =
          blank(x, y) ? static_cast<uint8_t>((attr < 0 ? 0x07 : attr & 0x0F) | (c.attr & 0x70))
                      : c.attr;
      bytes += SgrBytes(attr, look);
      attr = look;
      bytes += c.ch < 0x80 ? 1 : 3;
    }
  }
  return bytes;
}

// Whether the bytes end with the terminal's give-back, after a drawing or after a cut.
bool GivenBackLast(const std::string& bytes, const kvr::TerminalTraits& traits, int rows,
                   const kvr::testing::TerminalEmulator& t) {
  if (!t.partial.empty() || t.attr != 0x07 || !t.attr_own_background) return false;
  for (const bool cut : {false, true}) {
    uint8_t out[kvr::kMaxGiveBackBytes];
    const size_t n = kvr::GiveBackBytes(nullptr, traits, cut, rows, out);
    const std::string whole(reinterpret_cast<const char*>(out), n);
    const size_t line = std::strlen(traits.text[kvr::kCr]) + std::strlen(traits.text[kvr::kInd]);
    // The terminal's line discipline sends a line feed as CR LF (ONLCR, as a new terminal has).
    std::string translated;
    for (const char c : whole)
      translated += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& tail : {whole, whole.substr(0, n - line), translated}) {
      if (bytes.size() >= tail.size() &&
          bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int cols = 0;
  int rows = 0;
  if (argc < 5 || std::sscanf(argv[3], "%dx%d", &cols, &rows) != 2) return 2;
  kvr::testing::SlowTerminal terminal;
  terminal.term = argv[1];
  terminal.bytes_per_second = std::atol(argv[2]);
  terminal.cols = cols;
  terminal.rows = rows;
  const std::vector<std::string> program(argv + 4, argv + argc);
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
  std::printf("%.3f %.3f %.3f %zu %016llx %d %zu %d\n", run.exit_seconds, run.taken_seconds,
              complete_seconds, run.bytes.size(), final_digest, run.exit_status,
              Floor(*screen, traits.bce), GivenBackLast(run.bytes, traits, rows, *screen) ? 1 : 0);
  return 0;
}
