#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/host_facts.h"
#include "runtime/host_io.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::ReadFile;
using kvr::testing::TempDir;

// Writes to /dev/full fail with ENOSPC, which stands in for a full disk.
TEST(HostWriteAll, FullDiskIsNoSpace) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  const uint8_t bytes[100] = {};
  EXPECT_EQ(HostWriteAll(fd, bytes, sizeof bytes), ENOSPC);
  close(fd);
}

// Writes 20 bytes under a 10-byte file-size limit: the first write takes 10, the next fails.
int WriteAcrossTheFileSizeLimit(const char* name) {
  // By default SIGXFSZ would kill the process at the limit; ignored, it lets write fail with
  // EFBIG.
  signal(SIGXFSZ, SIG_IGN);
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 3;
  const struct rlimit limit = {10, 10};
  setrlimit(RLIMIT_FSIZE, &limit);
  const uint8_t bytes[20] = {};
  // Exit code 9 means the expected error, 4 another result, and 3 above that the file could not be
  // opened.
  return HostWriteAll(fd, bytes, sizeof bytes) == EFBIG ? 9 : 4;
}

TEST(HostWriteAllDeathTest, GoesOnAfterAShortWriteAndGivesTheFailureThatStoppedIt) {
  TempDir dir;
  const std::string name = dir.Path("out");
  EXPECT_EXIT(_exit(WriteAcrossTheFileSizeLimit(name.c_str())), ::testing::ExitedWithCode(9), "");
  // Ten bytes show that the short write was kept and the loop went on to the call that failed.
  EXPECT_EQ(ReadFile(name).size(), 10u);
}

// A pipe of its smallest size whose reader never reads, both ends non-blocking.
struct StuckPipe {
  StuckPipe() {
    // A failed pipe2 leaves -1 in both ends, which a test can check for, as a constructor cannot
    // assert.
    if (pipe2(fds, O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
  }
  ~StuckPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  // FIONREAD counts the unread bytes without taking them out of the pipe.
  int Available() const {
    int available = 0;
    ioctl(fds[0], FIONREAD, &available);
    return available;
  }
  int fds[2];
};

TEST(HostWriteNow, TakesWhatAFullPipeTakesInWholeLinesAndNeverWaits) {
  StuckPipe stuck;
  ASSERT_GE(stuck.fds[1], 0);
  // Far more than the pipe holds, so the loop must end with EAGAIN. Lines are 64 bytes long,
  // newline included, so with a PIPE_BUF of 4096 a piece is exactly 64 lines.
  static uint8_t lines[1 << 20];
  for (size_t i = 0; i < sizeof lines; ++i)
    lines[i] = i % 64 == 63 ? '\n' : 'x';
  for (WritePieces pieces : {WritePieces::kWholeLines, WritePieces::kAny}) {
    SCOPED_TRACE(pieces == WritePieces::kWholeLines ? "whole lines" : "any");
    char drain[65536];
    // Empties what the previous round left. The read end is non-blocking, so an empty pipe ends
    // the loop with -1 instead of waiting.
    while (read(stuck.fds[0], drain, sizeof drain) > 0) {
    }
    size_t taken = 0;
    EXPECT_EQ(HostWriteNow(stuck.fds[1], lines, sizeof lines, pieces, &taken), EAGAIN);
    ASSERT_GT(taken, 0u);
    EXPECT_EQ(static_cast<size_t>(stuck.Available()), taken);
    if (pieces == WritePieces::kWholeLines) {
      // Whatever the pipe took must end at a line end, so the last byte taken is a newline.
      EXPECT_EQ(lines[taken - 1], '\n');
    }
  }
}

// Each piece to a pipe ends at the last line end within PIPE_BUF: a pipe in packet mode hands
// each write to its reader as one read, so with lines of 1,500 bytes the reads are of 3,000 bytes
// and the rest comes whole.
TEST(HostWriteNow, EachPieceToAPipeEndsAtItsLastLineEnd) {
#ifndef O_DIRECT
  GTEST_SKIP() << "no pipes in packet mode here";
#else
  if (PIPE_BUF != 4096) GTEST_SKIP() << "PIPE_BUF is " << PIPE_BUF;
  int fds[2];
  if (pipe2(fds, O_DIRECT) != 0) GTEST_SKIP() << "no pipes in packet mode here";
  std::string lines(20000, 'x');
  for (size_t i = 1499; i < lines.size(); i += 1500)
    lines[i] = '\n';
  size_t taken = 0;
  EXPECT_EQ(HostWriteNow(fds[1], reinterpret_cast<const uint8_t*>(lines.data()), lines.size(),
                         WritePieces::kWholeLines, &taken),
            0);
  EXPECT_EQ(taken, lines.size());
  close(fds[1]);
  std::vector<ssize_t> reads;
  char packet[65536];
  for (ssize_t n; (n = read(fds[0], packet, sizeof packet)) > 0;)
    reads.push_back(n);
  close(fds[0]);
  EXPECT_EQ(reads, (std::vector<ssize_t>{3000, 3000, 3000, 3000, 3000, 3000, 2000}));
#endif
}

TEST(HostWriteNow, AllToAFileAndTheFailureThatStopsIt) {
  TempDir dir;
  const std::string name = dir.Path("out");
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK, 0644);
  ASSERT_GE(fd, 0);
  // Has no line end and is longer than PIPE_BUF, yet goes out whole, since a regular file is not
  // cut into pieces.
  const std::string text(100000, 'y');
  size_t taken = 0;
  EXPECT_EQ(HostWriteNow(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                         WritePieces::kWholeLines, &taken),
            0);
  EXPECT_EQ(taken, text.size());
  close(fd);
  EXPECT_EQ(ReadFile(name), text);
  const int full = open("/dev/full", O_WRONLY | O_NONBLOCK);
  ASSERT_GE(full, 0);
  EXPECT_EQ(HostWriteNow(full, reinterpret_cast<const uint8_t*>(text.data()), 10, WritePieces::kAny,
                         &taken),
            ENOSPC);
  // The count still held 100000 from the write before, so 0 shows that HostWriteNow resets it even
  // when it fails.
  EXPECT_EQ(taken, 0u);
  close(full);
}

// Fills fd's pipe until it takes nothing more.
void Fill(int fd) {
  static const uint8_t bytes[4096] = {};
  size_t taken = 0;
  while (HostWriteNow(fd, bytes, sizeof bytes, WritePieces::kAny, &taken) == 0) {
  }
}

// Waits on a file that never takes more, beside a terminal that takes bytes or not; a run that
// outlives its alarm is killed by it, so a wait that never ends fails the test.
[[noreturn]] void WaitBeside(bool terminal_takes, bool signal_comes) {
  StuckPipe file, terminal;
  Fill(file.fds[1]);
  if (!terminal_takes) Fill(terminal.fds[1]);
  struct sigaction on_alarm = {};
  on_alarm.sa_handler = [](int) {};
  sigaction(SIGUSR1, &on_alarm, nullptr);  // no restart
  if (signal_comes)
    kvr::testing::SignalWhenInCall(getpid(), kvr::testing::HostCall::kPoll, SIGUSR1);
  alarm(10);
  HostWaitWritable(file.fds[1], terminal.fds[1], -1);
  _exit(file.Available() == 4096 ? 0 : 3);
}

TEST(HostWaitWritableDeathTest, EndsWhenTheOtherDescriptorTakesBytesOrASignalComes) {
  EXPECT_EXIT(WaitBeside(true, false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(WaitBeside(false, true), ::testing::ExitedWithCode(0), "");
}

// What the wait tells of a terminal, a pipe whose reader is gone and a descriptor that is no
// longer open: each would take a write (whose result then says why), and the wait ends at once.
TEST(HostWaitWritable, TellsATerminalAFailedPipeAndAClosedDescriptorWritable) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  int closed_fds[2];
  ASSERT_EQ(pipe(closed_fds), 0);
  close(closed_fds[0]);
  close(closed_fds[1]);
  struct Case {
    const char* what;
    int fd, also_fd, found;
  } const cases[] = {
      {"a terminal", terminal, -1, kFirstWritable},
      {"a terminal beside", -1, terminal, kSecondWritable},
      {"a pipe whose reader is gone", pipe_fds[1], -1, kFirstWritable},
      {"a closed descriptor", closed_fds[1], -1, kFirstWritable},
      {"a terminal and a pipe", terminal, pipe_fds[1], kFirstWritable | kSecondWritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HostWaitWritable(c.fd, c.also_fd, 10000), c.found);
  }
  EXPECT_EQ(HostWaitWritable(-1, -1, 1), 0) << "nothing to wait on is a pause";
  close(pipe_fds[1]);
  close(terminal);
  close(master);
}

TEST(HostErrorText, NamesTheHostLayersOwnNumbersAndTheHostsErrnoValues) {
  // A positive number goes to strerror, and the host layer's own negative ones to its fixed texts.
  EXPECT_STREQ(HostErrorText(ENOSPC), "No space left on device");
  EXPECT_STREQ(HostErrorText(kHostErrnoShortWrite), "the disk took fewer bytes than were written");
  EXPECT_STREQ(HostErrorText(kHostErrnoIsInputFile),
               "is a conference file this run reads; left untouched");
}

}  // namespace
}  // namespace kvr
