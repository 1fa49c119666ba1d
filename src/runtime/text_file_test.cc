#include "runtime/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/host_file.h"
#include "runtime/run_result.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::ReadFile;
using kvr::testing::TempDir;
using kvr::testing::WriteFile;

TextFile g_file;

// Appends to *got every byte the non-blocking reader holds now.
void TakeQueued(int reader, std::string* got) {
  char chunk[65536];
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
    got->append(chunk, static_cast<size_t>(n));
}

class TextFileTest : public ::testing::Test {
 protected:
  // TextRewrite overwrites fd without closing the old one, so a file left open by a test must be
  // closed here. For a file already closed or never created, TextClose returns at once. It runs
  // while dir_ still exists.
  void TearDown() override { TextClose(g_file); }
  TempDir dir_;
};

TEST_F(TextFileTest, LinesEndInCrLfAndBytesStayUnchanged) {
  const std::string name = dir_.Path("out.txt");
  WriteFile(name, "old content that must go");
  ASSERT_EQ(TextRewrite(g_file, name.c_str(), {}), IoStatus::kDone);
  // The length is given because the text holds a NUL, which would otherwise end it after the A.
  // The CR LF inside the text is plain content: only TextWriteLineEnd moves the mark of the last
  // whole line.
  EXPECT_EQ(TextWrite(g_file, std::string_view("A\0\x07\r\n\xFF", 6)), IoStatus::kDone);
  EXPECT_EQ(TextWriteLineEnd(g_file), IoStatus::kDone);
  EXPECT_EQ(TextWriteLineEnd(g_file), IoStatus::kDone);
  EXPECT_EQ(TextClose(g_file), IoStatus::kDone);
  EXPECT_EQ(ReadFile(name), std::string("A\0\x07\r\n\xFF\r\n\r\n", 10));
}

TEST_F(TextFileTest, MoreThanOneBufferArrivesWhole) {
  const std::string name = dir_.Path("big.txt");
  TextRewrite(g_file, name.c_str(), {});
  std::string expected;
  // The lines come to 80578 bytes, so the 65536-byte buffer fills once on the way and the close
  // writes the rest.
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(i % 61, 'x');
    TextWrite(g_file, line);
    TextWriteLineEnd(g_file);
    expected += line + "\r\n";
  }
  EXPECT_EQ(TextClose(g_file), IoStatus::kDone);
  EXPECT_EQ(ReadFile(name), expected);
}

TEST_F(TextFileTest, CreationFailuresGiveDosNumbers) {
  WriteFile(dir_.Path("plain"), "x");
  mkdir(dir_.Path("subdir").c_str(), 0755);
  // In turn: a directory that does not exist, a plain file used as a directory, a directory as the
  // output itself, and a name longer than the 255 bytes that common file systems allow.
  struct Case {
    std::string name;
    int error;
  } const cases[] = {
      {dir_.Path("missing/out.txt"), 3},
      {dir_.Path("plain/out.txt"), 3},
      {dir_.Path("subdir"), 5},
      {dir_.Path(std::string(300, 'n')), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextRewrite(g_file, c.name.c_str(), {}), IoStatus::kFailed);
    EXPECT_EQ(g_file.dos_error, c.error);
    EXPECT_EQ(g_file.fd, -1);
  }
}

// Ends the process with the error number of a creation that finds no free file handle.
[[noreturn]] void CreateWithNoFreeHandle(const std::string& name) {
  struct rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  // The limit bounds the descriptor's number, so with 0, 1 and 2 in use the next open fails with
  // EMFILE.
  limit.rlim_cur = 3;
  setrlimit(RLIMIT_NOFILE, &limit);
  for (int fd = 3; fd < 1024; ++fd)
    close(fd);
  TextRewrite(g_file, name.c_str(), {});
  _exit(g_file.dos_error);
}

TEST_F(TextFileTest, NoFreeFileHandleIsErrorFour) {
  EXPECT_EXIT(CreateWithNoFreeHandle(dir_.Path("out.txt")), ::testing::ExitedWithCode(4), "");
}

TEST_F(TextFileTest, KeptFileIsRefusedAndLeftUntouched) {
  const std::string name = dir_.Path("cnames.@@@");
  WriteFile(name, "precious");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  // The match stands second, so a guard that compared only the first entry would let the file be
  // truncated.
  const FileIdentity keep[] = {
      {1, 1}, {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}};
  OutputGuard guard;
  guard.keep = keep;
  guard.keep_count = 2;
  EXPECT_EQ(TextRewrite(g_file, name.c_str(), guard), IoStatus::kFailed);
  EXPECT_EQ(g_file.dos_error, 5);
  EXPECT_EQ(g_file.host_error, kHostErrnoIsInputFile);
  // The old content shows that the refusal came before any truncation.
  EXPECT_EQ(ReadFile(name), "precious");
}

TEST_F(TextFileTest, FullDiskFailsAtTheWriteThatMeetsIt) {
  // /dev/full opens normally and fails each write with ENOSPC, so the error shows up only when the
  // buffer is sent.
  ASSERT_EQ(TextRewrite(g_file, "/dev/full", {}), IoStatus::kDone);
  EXPECT_EQ(TextWrite(g_file, "short"), IoStatus::kDone);  // still held in the buffer
  EXPECT_EQ(TextClose(g_file), IoStatus::kFailed);
  EXPECT_EQ(g_file.dos_error, 101);

  ASSERT_EQ(TextRewrite(g_file, "/dev/full", {}), IoStatus::kDone);
  // The first 65536 bytes just fill the buffer; the one left over forces the write-out that fails.
  EXPECT_EQ(TextWrite(g_file, std::string(kTextBufferSize + 1, 'x')), IoStatus::kFailed);
  EXPECT_EQ(g_file.dos_error, 101);
}

TEST_F(TextFileTest, AFullBufferWritesOutOnlyWholeLines) {
  const std::string name = dir_.Path("lines.txt");
  TextRewrite(g_file, name.c_str(), {});
  std::string expected;
  size_t flushes = 0, last_size = 0;
  for (int i = 0; expected.size() < 3 * kTextBufferSize; ++i) {
    const std::string line = "conference " + std::to_string(i) + std::string(i % 50, '-');
    // Writing the line in two calls lets the buffer fill between or within them; the begun part
    // must stay held either way.
    TextWrite(g_file, line.substr(0, 5));
    TextWrite(g_file, line.substr(5));
    TextWriteLineEnd(g_file);
    expected += line + "\r\n";
    // Reading the file back after each line catches each write-out as a change of size, so its end
    // can be checked before the next one hides it.
    const std::string on_disk = ReadFile(name);
    if (on_disk.size() != last_size) {
      ++flushes;
      last_size = on_disk.size();
      ASSERT_EQ(expected.compare(0, on_disk.size(), on_disk), 0) << i;
      ASSERT_EQ(on_disk.substr(on_disk.size() - 2), "\r\n") << i;
    }
  }
  // At least 3 * 65536 bytes were written and at most 65536 can still be held, so two full
  // buffers' worth or more went out, in pieces no larger than one buffer.
  EXPECT_GE(flushes, 2u);
  TextClose(g_file);
  EXPECT_EQ(ReadFile(name), expected);
}

TEST_F(TextFileTest, ALineLongerThanTheBufferStillArrivesWhole) {
  const std::string name = dir_.Path("long.txt");
  TextRewrite(g_file, name.c_str(), {});
  // With the 7 bytes of "first" and its line end held, 65529 bytes of this line fill the buffer.
  // The 7 go out alone, as they are a whole line; 7 more bytes fill it again, and with no whole
  // line left all 65536 are sent in one part.
  const std::string line(kTextBufferSize * 2 + 7, 'L');
  TextWrite(g_file, "first");
  TextWriteLineEnd(g_file);
  TextWrite(g_file, line);
  TextWriteLineEnd(g_file);
  TextClose(g_file);
  EXPECT_EQ(ReadFile(name), "first\r\n" + line + "\r\n");
}

// Three lines and the start of a fourth are held when the run ends.
TEST_F(TextFileTest, TheEndWritesTheWholeLinesHeldAndNoPartOfOne) {
  const std::string name = dir_.Path("cut.txt");
  ASSERT_EQ(TextRewrite(g_file, name.c_str(), {}), IoStatus::kDone);
  for (const char* line : {"one", "two", "three"}) {
    TextWrite(g_file, line);
    TextWriteLineEnd(g_file);
  }
  TextWrite(g_file, "fou");
  size_t taken = 0;
  EXPECT_EQ(TextFlushWholeLines(g_file, &taken), IoStatus::kDone);
  EXPECT_EQ(taken, 17u);
  EXPECT_EQ(ReadFile(name), "one\r\ntwo\r\nthree\r\n");
}

// Under a file-size limit the first write-out fails; the limit is then lifted, so the device
// would take every later write. 0 when the file still holds only what it took before the failure.
int FailOnceThenGoOn(const std::string& name) {
  signal(SIGXFSZ, SIG_IGN);
  if (TextRewrite(g_file, name.c_str(), {}) != IoStatus::kDone) return 2;
  struct rlimit limit = {};
  getrlimit(RLIMIT_FSIZE, &limit);
  const struct rlimit tight = {100, limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &tight);
  IoStatus status = IoStatus::kDone;
  for (int i = 0; status == IoStatus::kDone; ++i) {
    status = TextWrite(g_file, "line " + std::to_string(i));
    if (status == IoStatus::kDone) status = TextWriteLineEnd(g_file);
  }
  if (status != IoStatus::kFailed || g_file.dos_error != 101) return 3;
  setrlimit(RLIMIT_FSIZE, &limit);
  const size_t size_at_the_failure = ReadFile(name).size();
  if (size_at_the_failure != 100) return 4;
  if (TextWrite(g_file, "after") != IoStatus::kFailed) return 5;
  if (TextWriteLineEnd(g_file) != IoStatus::kFailed) return 6;
  size_t taken = 0;
  if (TextFlushWholeLines(g_file, &taken) != IoStatus::kDone || taken != 0) return 9;
  if (TextClose(g_file) != IoStatus::kFailed) return 7;
  return ReadFile(name).size() == size_at_the_failure ? 0 : 8;
}

TEST_F(TextFileTest, AfterAFailedWriteTheFileReceivesNothingMoreNotEvenAtTheEnd) {
  const std::string name = dir_.Path("once.txt");
  EXPECT_EXIT(_exit(FailOnceThenGoOn(name)), ::testing::ExitedWithCode(0), "");
}

// A FIFO whose reader takes a pipe's worth now and then: every write or close that would wait says
// so and keeps what it was given, and given again once the reader took more it goes on, so the
// reader gets every line, in order, whole.
TEST_F(TextFileTest, AWriteOrCloseThatWouldWaitSaysSoAndLosesNothing) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  ASSERT_EQ(TextRewrite(g_file, fifo.c_str(), {}), IoStatus::kDone);
  std::string got, expected;
  int waits = 0;
  auto take = [&] {
    ++waits;
    TakeQueued(reader, &got);
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i);
    IoStatus status;
    while ((status = TextWrite(g_file, line)) == IoStatus::kWouldWait)
      take();
    ASSERT_EQ(status, IoStatus::kDone);
    while ((status = TextWriteLineEnd(g_file)) == IoStatus::kWouldWait)
      take();
    ASSERT_EQ(status, IoStatus::kDone);
    expected += line + "\r\n";
  }
  IoStatus closed;
  while ((closed = TextClose(g_file)) == IoStatus::kWouldWait)
    take();
  EXPECT_EQ(closed, IoStatus::kDone);
  take();
  close(reader);
  EXPECT_GT(waits, 10);
  EXPECT_TRUE(got == expected) << got.size() << " bytes of " << expected.size();
}

// A reader that never reads: a line whose write would wait is kept whole, with what it took and
// its line end, beyond the full buffer; the end then writes it out after the lines before it.
TEST_F(TextFileTest, ALineWhoseWriteWasCutIsKeptWholeForTheEnd) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (bool text_taken : {false, true}) {
    SCOPED_TRACE(text_taken ? "at the line end" : "in the text");
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    ASSERT_EQ(TextRewrite(g_file, fifo.c_str(), {}), IoStatus::kDone);
    std::string expected;
    IoStatus status = IoStatus::kDone;
    std::string line;
    for (int i = 0; status == IoStatus::kDone; ++i) {
      // With the line end cut, the text is one that just fills the buffer.
      line = "line " + std::to_string(i);
      if (text_taken && g_file.used + line.size() > kTextBufferSize - 40)
        line = std::string(kTextBufferSize - g_file.used, 'x');
      status = TextWrite(g_file, line);
      if (status == IoStatus::kDone) {
        status = TextWriteLineEnd(g_file);
        if (status != IoStatus::kDone) break;
        expected += line + "\r\n";
      } else if (text_taken) {
        FAIL() << "the text did not fit";
      }
    }
    EXPECT_EQ(status, IoStatus::kWouldWait);
    EXPECT_TRUE(TextKeepLine(g_file, line, text_taken));
    expected += line + "\r\n";
    std::string got;
    for (size_t taken = 0; TextFlushWholeLines(g_file, &taken) == IoStatus::kWouldWait;)
      TakeQueued(reader, &got);
    TakeQueued(reader, &got);
    HostClose(g_file.fd);
    g_file.fd = -1;
    close(reader);
    EXPECT_TRUE(got == expected) << got.size() << " bytes of " << expected.size();
  }
}

// A FIFO with no reader yet: the creation would wait, nothing is opened; once a reader comes it
// opens.
TEST_F(TextFileTest, ACreationOnAFifoWithNoReaderYetWouldWait) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(TextRewrite(g_file, fifo.c_str(), {}), IoStatus::kWouldWait);
  EXPECT_LT(g_file.fd, 0);
  EXPECT_FALSE(g_file.failed);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(TextRewrite(g_file, fifo.c_str(), {}), IoStatus::kDone);
  EXPECT_EQ(TextClose(g_file), IoStatus::kDone);
  close(reader);
}

// A FIFO whose reader never reads: lines are written until a write (or the close) would wait; the
// end then writes out what the pipe takes, whole lines only.
TEST_F(TextFileTest, AFullPipeAtTheEndGetsWholeLinesOnly) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "at the close" : "at a write");
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    ASSERT_EQ(TextRewrite(g_file, fifo.c_str(), {}), IoStatus::kDone);
    IoStatus status = IoStatus::kDone;
    for (int i = 0; i < 100000 && status == IoStatus::kDone; ++i) {
      status = TextWrite(g_file, "line " + std::to_string(i));
      if (status == IoStatus::kDone) status = TextWriteLineEnd(g_file);
      // Less than a buffer is held then, and more than the pipe takes: only the close writes.
      if (closing && i == 1000 && status == IoStatus::kDone) status = TextClose(g_file);
    }
    EXPECT_EQ(status, IoStatus::kWouldWait);
    size_t taken = 0;
    EXPECT_EQ(TextFlushWholeLines(g_file, &taken), IoStatus::kWouldWait);
    std::string got;
    TakeQueued(reader, &got);
    HostClose(g_file.fd);
    close(reader);
    ASSERT_FALSE(got.empty());
    std::string expected;
    for (int i = 0; expected.size() < got.size(); ++i)
      expected += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(got, expected.substr(0, got.size()));
    EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
  }
}

}  // namespace
}  // namespace kvr
