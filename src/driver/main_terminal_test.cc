// The real program on real terminals: resized during a run, in GNU screen (no background colour
// erase), and with an output file that makes it wait (a FIFO).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "console/terminal_draw.h"
#include "reports/full_dump.h"
#include "reports/report_range.h"
#include "reports/type_listing.h"
#include "runtime/text_file.h"
#include "testing/cnames_fixture.h"
#include "testing/program_arguments.h"
#include "testing/screen_pane.h"
#include "testing/temp_dir.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::CompareClipped;
using kvr::testing::FixtureCnames;
using kvr::testing::ReadFile;
using kvr::testing::TempDir;
using kvr::testing::TerminalEmulator;
using kvr::testing::TmuxPane;

const std::string kSample = std::string(KVR_SOURCE_DIR) + "/sample";

// The console's cells after a run of the program's own reports, in memory: the banner, then the
// listing or the dump, as the binary runs them with these arguments.
const Screen& ConsoleCellsOf(const std::vector<std::string>& args) {
  // Kept until the next call: the program reads its arguments for as long as it runs.
  static std::unique_ptr<testing::ProgramArguments> arguments;
  arguments = std::make_unique<testing::ProgramArguments>(args);
  const std::vector<std::string>& texts = arguments->texts;
  ConsoleStartInMemory(80, 25, nullptr);
  ShowBanner();
  StartNo = static_cast<ConferenceNo>(std::stoi(args[1]));
  StopNo = static_cast<ConferenceNo>(std::stoi(args[2]));
  if (args[3] == "D") {
    DumpConferences(texts[5].c_str());
  } else {
    ListConferences(texts[5].c_str(), 9);
  }
  return ConsoleScreen();
}

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // The shell command that runs the program with args in the test's directory, notes its exit
  // status in rc and leaves the screen as the program left it.
  std::string Command(const std::string& args) const {
    return "cd '" + dir_.path + "' && '" KVR_BINARY "' " + args +
           " >stdout 2>stderr; echo $? >rc.new; mv rc.new rc; exec sleep 600";
  }
  bool WaitForEnd() { return TmuxPane::WaitForFile(dir_.Path("rc"), 60); }

  // Conferences 1 to 32767, none empty: a run long enough to act on.
  void WriteLongSet() {
    FixtureCnames big;
    for (int n = 1; n <= 32767; ++n)
      big.conferences.push_back({n, "CONF" + std::to_string(n), n % 6, " text"});
    testing::WriteCnames(dir_.path, big);
  }

  // The reading end of a FIFO, opened without waiting for the writer.
  int OpenFifoReader(const std::string& name) {
    const int fd = open(dir_.Path(name).c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) fcntl(fd, F_SETFL, 0);
    return fd;
  }

  // Waits until the FIFO holds much and takes no more, so the program is waiting in a write (a
  // pipe is full by its pages, not its bytes); false on time-out.
  static bool WaitUntilFull(int fd) {
    int before = -1;
    for (int i = 0; i < 300; ++i) {
      int queued = 0;
      ioctl(fd, FIONREAD, &queued);
      if (queued > 32768 && queued == before) return true;
      before = queued;
      usleep(100000);  // also lets the terminal draw what it was sent before the wait
    }
    return false;
  }

  // Starts a dump of the long set into a FIFO in an 80x25 pane and returns once the FIFO, read by
  // *fifo, holds the run in a write: wherever the test wants it.
  std::unique_ptr<TmuxPane> StartHeldDump(int* fifo) {
    WriteLongSet();
    EXPECT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
    auto pane = std::make_unique<TmuxPane>(80, 25, Command(". 32767 0 D fifo"));
    *fifo = OpenFifoReader("fifo");
    EXPECT_GE(*fifo, 0);
    EXPECT_TRUE(*fifo >= 0 && WaitUntilFull(*fifo));
    return pane;
  }

  // Lets the held dump run to its end, *out getting the rest of the file, and checks that it
  // ended well with every line.
  void FinishHeldDump(int fifo, std::string* out) {
    ReadSome(fifo, SIZE_MAX, out);
    close(fifo);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(ReadFile(dir_.Path("rc")), "0\n");
    EXPECT_EQ(std::count(out->begin(), out->end(), '\n'), 32767);
  }

  // Reads count bytes (fewer at the end) from fd into *into.
  static void ReadSome(int fd, size_t count, std::string* into) {
    char buffer[4096];
    while (count > 0) {
      const ssize_t n = read(fd, buffer, std::min(count, sizeof buffer));
      if (n <= 0) return;
      into->append(buffer, static_cast<size_t>(n));
      count -= static_cast<size_t>(n);
    }
  }

  static std::string Row(const TerminalEmulator& t, int y, int from = 1, int to = 80) {
    std::string text;
    for (int x = from; x <= to; ++x)
      text += static_cast<char>(t.At(x, y).ch);
    return text;
  }

  // The banner and row 12 as the console paints them, against the terminal's top-left part, by
  // look and background.
  static std::string CompareBanner(const TerminalEmulator& t) {
    ConsoleStartInMemory(80, 25, nullptr);
    ShowBanner();
    const Screen& s = ConsoleScreen();
    for (int y = 1; y <= std::min(12, t.rows); ++y) {
      for (int x = 1; x <= std::min(80, t.cols); ++x) {
        if (!SameLook(CellAt(s, x, y), t.At(x, y)) || t.OwnBackground(x, y)) {
          return "column " + std::to_string(x) + " row " + std::to_string(y) + ": want " +
                 std::to_string(CellAt(s, x, y).ch) + "/" + std::to_string(CellAt(s, x, y).attr) +
                 ", got " + std::to_string(t.At(x, y).ch) + "/" + std::to_string(t.At(x, y).attr);
        }
      }
    }
    return "";
  }

  TempDir dir_;
};

TEST_F(RealTerminal, ResizedDuringADumpEndsOnTheUndisturbedScreen) {
  int fifo = -1;
  const auto held = StartHeldDump(&fifo);
  ASSERT_FALSE(HasFailure());
  const TmuxPane& pane = *held;
  std::string out;
  // The terminal is resized while the FIFO holds the run.
  pane.Tmux("resize-window -t t -x 60 -y 20");
  ReadSome(fifo, 200000, &out);
  ASSERT_TRUE(WaitUntilFull(fifo));
  TerminalEmulator small = pane.Capture();
  EXPECT_EQ(small.cols, 60);
  EXPECT_EQ(CompareBanner(small), "") << "the banner's top-left part at 60x20";
  pane.Tmux("resize-window -t t -x 90 -y 30");
  pane.Tmux("resize-window -t t -x 80 -y 25");
  ReadSome(fifo, 100000, &out);
  ASSERT_TRUE(WaitUntilFull(fifo)) << "the run must still be going";
  FinishHeldDump(fifo, &out);
  const TerminalEmulator resized = pane.Capture();

  unlink(dir_.Path("rc").c_str());
  TmuxPane undisturbed(80, 25, Command(". 32767 0 D out.txt"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(testing::CompareEmulators(resized, undisturbed.Capture()), "");
}

TEST_F(RealTerminal, AResizeWhileStoppedIsDrawnAtTheContinue) {
  int fifo = -1;
  const auto held = StartHeldDump(&fifo);
  ASSERT_FALSE(HasFailure());
  const TmuxPane& pane = *held;
  std::string out;
  const pid_t program = pane.ShellChild();
  ASSERT_GT(program, 0);
  // Stopped while held in its write. SIGSTOP rather than Ctrl-Z: the pane's shell has no job
  // control, so the kernel would drop a SIGTSTP for the orphaned process group.
  kill(program, SIGSTOP);
  bool stopped = false;
  for (int i = 0; i < 500 && !stopped; ++i) {
    const std::string stat = ReadFile("/proc/" + std::to_string(program) + "/stat");
    stopped = stat.find(") T ") != std::string::npos;
    if (!stopped) usleep(10000);
  }
  ASSERT_TRUE(stopped);
  pane.Tmux("resize-window -t t -x 60 -y 20");
  usleep(200000);
  kill(program, SIGCONT);
  ReadSome(fifo, 200000, &out);
  ASSERT_TRUE(WaitUntilFull(fifo)) << "the run must still be going";
  const TerminalEmulator small = pane.Capture();
  EXPECT_EQ(small.cols, 60);
  EXPECT_EQ(CompareBanner(small), "") << "the banner's top-left part at 60x20";
  FinishHeldDump(fifo, &out);
  EXPECT_EQ(CompareClipped(pane.CaptureAsLeft(),
                           ConsoleCellsOf({dir_.path, "32767", "0", "D", dir_.Path("mem.txt")})),
            "");
}

TEST_F(RealTerminal, InGnuScreenEveryCellHasTheConsolesBackground) {
  if (!testing::GnuScreenAvailable()) GTEST_SKIP() << "GNU screen is not installed";
  const std::vector<std::string> runs[] = {{kSample, "1", "40", "A", "out.txt"},
                                           {kSample, "36", "0", "D", "out.txt"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[3]);
    unlink(dir_.Path("rc").c_str());
    std::string joined;
    for (const std::string& a : args)
      joined += " '" + a + "'";
    testing::ScreenPane screen(80, 25, Command(joined));
    ASSERT_TRUE(WaitForEnd());
    usleep(200000);  // GNU screen passes the last drawing on to its own terminal
    const TerminalEmulator seen = screen.Capture();
    const Screen& want = ConsoleCellsOf({kSample, args[1], args[2], args[3], dir_.Path("mem.txt")});
    EXPECT_EQ(testing::CompareEmulators(seen, testing::ShownAfterGiveBack(want, 80, 25)), "");
  }
}

TEST_F(RealTerminal, BeforeTheOutputFileOpensTheBannerIsShown) {
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
  TmuxPane pane(80, 25, Command("'" + kSample + "' 1 40 A fifo"));
  // Nobody reads the FIFO yet: the program waits in its creation.
  std::string banner = "not shown";
  for (int i = 0; i < 500 && !banner.empty(); ++i) {
    usleep(10000);
    banner = CompareBanner(pane.Capture());
  }
  EXPECT_EQ(banner, "");
  EXPECT_FALSE(TmuxPane::WaitForFile(dir_.Path("rc"), 0));
  const int fifo = OpenFifoReader("fifo");
  std::string out;
  ReadSome(fifo, SIZE_MAX, &out);
  close(fifo);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(out, ReadFile(kSample + "/expected-listing.txt"));
}

TEST_F(RealTerminal, WhileTheOutputFileWaitsTheLinesWrittenAreShown) {
  WriteLongSet();
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
  std::string dump;
  for (int n = 1; n <= 32767; ++n) {
    char line[64];
    snprintf(line, sizeof line, "%6d CONF%d text\r\n", n, n);
    dump += line;
  }
  TmuxPane pane(80, 25, Command(". 32767 0 D fifo"));
  const int fifo = OpenFifoReader("fifo");
  ASSERT_GE(fifo, 0);
  std::string out;
  // A reader that takes a little now and then: each time the program waits in a write, the last
  // line on the screen is the one it was writing when the file made it wait.
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(WaitUntilFull(fifo));
    const TerminalEmulator t = pane.Capture();
    int queued = 0;
    ioctl(fifo, FIONREAD, &queued);
    const size_t written = out.size() + static_cast<size_t>(queued);  // taken by the FIFO so far
    const long shown = std::stol(Row(t, 24, 1, 6));
    // Everything the file took is shown, and at most the output file's buffer more.
    const long first =
        std::count(dump.begin(), dump.begin() + static_cast<long>(written) - 1, '\n') + 1;
    const long last =
        std::count(dump.begin(), dump.begin() + static_cast<long>(written + kTextBufferSize),
                   '\n') +
        1;
    EXPECT_GE(shown, first);
    EXPECT_LE(shown, last);
    ReadSome(fifo, 20000, &out);
  }
  ReadSome(fifo, SIZE_MAX, &out);
  close(fifo);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(out, dump);
}

}  // namespace
}  // namespace kvr
