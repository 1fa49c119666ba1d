#include "runtime/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "runtime/io_check.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"
#include "testing/background_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::ReadFile;
using kvr::testing::TempDir;
using kvr::testing::WriteFile;

TextFile g_file;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { SetIoResult(0, 0, nullptr); }
  void TearDown() override {
    TextClose(g_file);
    SetIoResult(0, 0, nullptr);
  }
  TempDir dir_;
};

TEST_F(TextFileTest, LinesEndInCrLfAndBytesStayUnchanged) {
  const std::string name = dir_.Path("out.txt");
  WriteFile(name, "old content that must go");
  TextRewrite(g_file, name.c_str(), {});
  ASSERT_EQ(IoResult(), 0);
  TextWrite(g_file, std::string_view("A\0\x07\r\n\xFF", 6));
  TextWriteLineEnd(g_file);
  TextWriteLineEnd(g_file);
  TextClose(g_file);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(ReadFile(name), std::string("A\0\x07\r\n\xFF\r\n\r\n", 10));
}

TEST_F(TextFileTest, MoreThanOneBufferArrivesWhole) {
  const std::string name = dir_.Path("big.txt");
  TextRewrite(g_file, name.c_str(), {});
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(i % 61, 'x');
    TextWrite(g_file, line);
    TextWriteLineEnd(g_file);
    expected += line + "\r\n";
  }
  TextClose(g_file);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(ReadFile(name), expected);
}

TEST_F(TextFileTest, CreationFailuresGiveDosNumbers) {
  WriteFile(dir_.Path("plain"), "x");
  mkdir(dir_.Path("subdir").c_str(), 0755);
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
    SetIoResult(0, 0, nullptr);
    TextRewrite(g_file, c.name.c_str(), {});
    EXPECT_EQ(IoResult(), c.error);
    EXPECT_EQ(g_file.fd, -1);
  }
}

// Ends the process with the error number of a creation that finds no free file handle.
[[noreturn]] void CreateWithNoFreeHandle(const std::string& name) {
  struct rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 3;
  setrlimit(RLIMIT_NOFILE, &limit);
  for (int fd = 3; fd < 1024; ++fd)
    close(fd);
  TextRewrite(g_file, name.c_str(), {});
  _exit(IoResult());
}

TEST_F(TextFileTest, NoFreeFileHandleIsErrorFour) {
  EXPECT_EXIT(CreateWithNoFreeHandle(dir_.Path("out.txt")), ::testing::ExitedWithCode(4), "");
}

TEST_F(TextFileTest, KeptFileIsRefusedAndLeftUntouched) {
  const std::string name = dir_.Path("cnames.@@@");
  WriteFile(name, "precious");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  const FileIdentity keep[] = {
      {1, 1}, {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}};
  OutputGuard guard;
  guard.keep = keep;
  guard.keep_count = 2;
  TextRewrite(g_file, name.c_str(), guard);
  EXPECT_EQ(IoResult(), 5);
  EXPECT_EQ(IoHostErrno(), kHostErrnoIsInputFile);
  EXPECT_EQ(ReadFile(name), "precious");
}

TEST_F(TextFileTest, FullDiskFailsAtTheWriteThatMeetsIt) {
  TextRewrite(g_file, "/dev/full", {});
  ASSERT_EQ(IoResult(), 0);
  TextWrite(g_file, "short");
  EXPECT_EQ(IoResult(), 0);  // still held in the buffer
  TextClose(g_file);
  EXPECT_EQ(IoResult(), 101);

  SetIoResult(0, 0, nullptr);
  TextRewrite(g_file, "/dev/full", {});
  TextWrite(g_file, std::string(kTextBufferSize + 1, 'x'));
  EXPECT_EQ(IoResult(), 101);
}

TEST_F(TextFileTest, AFullBufferWritesOutOnlyWholeLines) {
  const std::string name = dir_.Path("lines.txt");
  TextRewrite(g_file, name.c_str(), {});
  std::string expected;
  size_t flushes = 0, last_size = 0;
  for (int i = 0; expected.size() < 3 * kTextBufferSize; ++i) {
    const std::string line = "conference " + std::to_string(i) + std::string(i % 50, '-');
    TextWrite(g_file, line.substr(0, 5));
    TextWrite(g_file, line.substr(5));
    TextWriteLineEnd(g_file);
    expected += line + "\r\n";
    const std::string on_disk = ReadFile(name);
    if (on_disk.size() != last_size) {
      ++flushes;
      last_size = on_disk.size();
      ASSERT_EQ(expected.compare(0, on_disk.size(), on_disk), 0) << i;
      ASSERT_EQ(on_disk.substr(on_disk.size() - 2), "\r\n") << i;
    }
  }
  EXPECT_GE(flushes, 2u);
  TextClose(g_file);
  EXPECT_EQ(ReadFile(name), expected);
}

TEST_F(TextFileTest, ALineLongerThanTheBufferStillArrivesWhole) {
  const std::string name = dir_.Path("long.txt");
  TextRewrite(g_file, name.c_str(), {});
  const std::string line(kTextBufferSize * 2 + 7, 'L');
  TextWrite(g_file, "first");
  TextWriteLineEnd(g_file);
  TextWrite(g_file, line);
  TextWriteLineEnd(g_file);
  TextClose(g_file);
  EXPECT_EQ(ReadFile(name), "first\r\n" + line + "\r\n");
}

// Writes three lines and the start of a fourth, then ends the program as a break would.
[[noreturn]] void EndInTheMiddleOfALine(const std::string& name) {
  TextRewrite(g_file, name.c_str(), {});
  for (const char* line : {"one", "two", "three"}) {
    TextWrite(g_file, line);
    TextWriteLineEnd(g_file);
  }
  TextWrite(g_file, "fou");
  EndProgram(kExitBreak);
}

TEST_F(TextFileTest, ProgramEndWritesTheWholeLinesHeldAndNoPartOfOne) {
  const std::string name = dir_.Path("cut.txt");
  EXPECT_EXIT(EndInTheMiddleOfALine(name), ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(ReadFile(name), "one\r\ntwo\r\nthree\r\n");
}

// A FIFO with no reader: the creation waits until the signal the watcher sends.
[[noreturn]] void CreateOnAFifoWithNoReader(const std::string& fifo, int sig) {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  InstallSignalHandling();
  kvr::testing::SignalWhenInCall(getpid(), SYS_openat, sig);
  TextRewrite(g_file, fifo.c_str(), {});
  _exit(3);
}

TEST_F(TextFileTest, ASignalEndsTheWaitOfTheCreation) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EXIT(CreateOnAFifoWithNoReader(fifo, SIGINT), ::testing::ExitedWithCode(255), "");
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(CreateOnAFifoWithNoReader(fifo, sig), ::testing::KilledBySignal(sig), "");
  }
}

// A FIFO whose reader never reads: lines are written until the write waits on the full pipe, and
// the signal the watcher sends then ends the run. The pipe is left holding what it took.
[[noreturn]] void WriteToAReaderThatNeverReads(const std::string& fifo, int sig, bool closing) {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  InstallSignalHandling();
  TextRewrite(g_file, fifo.c_str(), {});
  kvr::testing::SignalWhenInCall(getpid(), SYS_write, sig);
  for (int i = 0; i < 100000; ++i) {
    TextWrite(g_file, "line " + std::to_string(i));
    TextWriteLineEnd(g_file);
    // Less than a buffer is held then, and more than the pipe takes: only the close writes.
    if (closing && i == 1000) TextClose(g_file);
  }
  _exit(3);
}

TEST_F(TextFileTest, ASignalEndsTheWaitOfAWriteOrTheCloseWithWholeLinesInThePipe) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    int sig;
    bool closing;
  } const cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, true}, {SIGINT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sig) + (c.closing ? " at the close" : " at a write"));
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    if (c.sig == SIGINT) {
      EXPECT_EXIT(WriteToAReaderThatNeverReads(fifo, c.sig, c.closing),
                  ::testing::ExitedWithCode(255), "");
    } else {
      EXPECT_EXIT(WriteToAReaderThatNeverReads(fifo, c.sig, c.closing),
                  ::testing::KilledBySignal(c.sig), "");
    }
    std::string got;
    char chunk[65536];
    ssize_t n;
    while ((n = read(reader, chunk, sizeof chunk)) > 0)
      got.append(chunk, static_cast<size_t>(n));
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
