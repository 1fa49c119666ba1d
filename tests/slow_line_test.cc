// Runs on slow lines: a pseudo-terminal whose queue is full at the end gets the final screen and
// the give-back last, one read at a fixed rate is never more than a drawing behind, and one that
// tells when it has carried gets little more than the newest screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_pace.h"
#include "console/terminal_draw.h"
#include "console/terminfo.h"
#include "testing/cnames_fixture.h"
#include "testing/slow_terminal.h"
#include "testing/temp_dir.h"
#include "testing/terminal_emulator.h"

namespace kvr {
namespace {

using kvr::testing::SlowTerminal;
using kvr::testing::TerminalEmulator;
using kvr::testing::TerminalRun;

// A type that does not erase in colour: drawings write every cell.
constexpr const char* kTerm = "screen";

// The terminal cols x rows of kTerm after bytes.
std::unique_ptr<TerminalEmulator> Shown(const std::string& bytes, int cols, int rows) {
  const TerminalTraits traits = ReadTerminalTraits(kTerm);
  auto t = std::make_unique<TerminalEmulator>(cols, rows);
  t->background_colour_erase = traits.bce;
  t->erases_characters = traits.Has(kEch);
  t->repeats = traits.Has(kRep);
  t->Feed(bytes);
  return t;
}

// Whether bytes end with kTerm's give-back after a drawing (with or without its line end).
bool EndsWithTheGiveBack(const std::string& bytes, int rows) {
  const TerminalTraits traits = ReadTerminalTraits(kTerm);
  uint8_t out[kMaxGiveBackBytes];
  const size_t n = GiveBackBytes(nullptr, traits, false, rows, out);
  const std::string whole(reinterpret_cast<const char*>(out), n);
  const size_t line = std::strlen(traits.text[kCr]) + std::strlen(traits.text[kInd]);
  for (const std::string& tail : {whole, whole.substr(0, n - line)}) {
    if (bytes.size() >= tail.size() &&
        bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
  }
  return false;
}

class SlowLine : public ::testing::Test {
 protected:
  void SetUp() override { kvr::testing::WriteLongSet(dir_.path); }

  // A dump of the long set on a 200x40 terminal: its drawings, every cell written, fill the queue
  // within the run, and one whole drawing still fits in it.
  TerminalRun Dump(SlowTerminal terminal) {
    terminal.cwd = dir_.path;
    terminal.term = kTerm;
    terminal.cols = 200;
    terminal.rows = 40;
    const TerminalRun run =
        RunOnSlowTerminal({KVR_BINARY, ".", "32767", "0", "D", "out.txt"}, terminal);
    EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
    return run;
  }

  kvr::testing::TempDir dir_;
};

TEST_F(SlowLine, TheEndOnAFullQueueQueuesTheFinalScreenWholeAndTheGiveBackLast) {
  const TerminalRun at_once = Dump(SlowTerminal());
  ASSERT_FALSE(HasFailure());
  SlowTerminal stalled;
  stalled.stall_seconds = 4;  // past the end's give-up: the end can only queue, never wait
  const TerminalRun run = Dump(stalled);
  EXPECT_EQ(
      kvr::testing::CompareEmulators(*Shown(run.bytes, 200, 40), *Shown(at_once.bytes, 200, 40)),
      "")
      << "the final screen";
  EXPECT_TRUE(EndsWithTheGiveBack(run.bytes, 40)) << "the give-back last and whole";
  const std::unique_ptr<TerminalEmulator> t = Shown(run.bytes, 200, 40);
  EXPECT_EQ(t->partial, "");
  EXPECT_EQ(t->attr, 0x07);
}

TEST_F(SlowLine, AShortRunSendsALineThatTellsWhenItHasCarriedLittleMoreThanTheNewestScreen) {
#ifndef KVR_HAVE_EPOLL
  GTEST_SKIP() << "a build without epoll cannot see the line tell";
#endif
  SlowTerminal line;
  line.cwd = dir_.path;
  line.term = kTerm;
  const std::vector<std::string> listing = {KVR_BINARY, ".", "1", "32767", "A", "out.txt"};
  const TerminalRun at_once = RunOnSlowTerminal(listing, line);
  ASSERT_EQ(at_once.exit_status, 0);
  // 2400 baud: the run is over long before the line has carried its first drawing.
  line.bytes_per_second = 240;
  line.rest_at_once = true;
  const TerminalRun run = RunOnSlowTerminal(listing, line);
  ASSERT_EQ(run.exit_status, 0) << "signal " << run.signal;
  EXPECT_EQ(
      kvr::testing::CompareEmulators(*Shown(run.bytes, 80, 25), *Shown(at_once.bytes, 80, 25)), "")
      << "the final screen";
  EXPECT_TRUE(EndsWithTheGiveBack(run.bytes, 25)) << "the give-back last and whole";
  // The first drawing (the cleared screen) and the final one, 80x25 cells at most each, and one
  // more for each probe the run lasted long enough for (a busy machine's run takes a second); a
  // line handed every drawing gets as much as a reader at full speed (9 KB in 0.2 s).
  size_t probes = 0;
  for (int64_t at = kPaceCarryProbeNanoseconds, wait = at; at < run.exit_seconds * 1e9;
       at += wait) {
    ++probes;
    wait = std::min(wait * 2, kPaceCarryProbeLongestNanoseconds);
  }
  EXPECT_LE(run.bytes.size(), 4096u + 3072u * (1 + probes))
      << "of " << at_once.bytes.size() << " drawn at full speed, in " << run.exit_seconds << " s";
}

// In the child: lines written for four seconds, coloured, as fast as the console takes them; then
// it ends without an end of its own, so the line carries on only what it held.
int WriteForFourSeconds() {
  ConsoleStart();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    SetTextColor(static_cast<uint8_t>(i % 15 + 1));
    ConsoleWriteLine("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 60), '='));
  }
  return 0;
}

TEST(SlowLineAtAFixedRate, OnceItsPaceIsKnownADrawingGoesOnlyWhenTheLineHasCarriedTheLast) {
  SlowTerminal line;
  line.term = kTerm;
  // Slow enough that a reader late by a busy machine's scheduling holds little more than its
  // pace says (at 9600 B/s a loaded 2-core run held 12 KB), yet a queue behind the drawings
  // still fills within the run.
  line.bytes_per_second = 4800;
  const TerminalRun run = RunFunctionOnSlowTerminal(WriteForFourSeconds, line);
  ASSERT_EQ(run.exit_status, 0) << "signal " << run.signal;
  // What the reader still had to take when the program was gone: what the line held then.
  size_t read_by_exit = 0;
  for (const kvr::testing::TimedRead& read : run.reads) {
    if (read.seconds <= run.exit_seconds) read_by_exit = read.end;
  }
  const size_t held = run.bytes.size() - read_by_exit;
  // The reading side's 4 KB and a drawing or two; a line that queued behind the last drawings
  // would hold all its queue (14 KB or more).
  EXPECT_LE(held, 4096u + 6144u) << "of " << run.bytes.size() << " bytes";
}

}  // namespace
}  // namespace kvr
