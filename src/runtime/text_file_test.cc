#include "runtime/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/io_check.h"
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
  TextRewrite(g_file, name.c_str(), nullptr, 0);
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
  TextRewrite(g_file, name.c_str(), nullptr, 0);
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
    TextRewrite(g_file, c.name.c_str(), nullptr, 0);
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
  TextRewrite(g_file, name.c_str(), nullptr, 0);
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
  TextRewrite(g_file, name.c_str(), keep, 2);
  EXPECT_EQ(IoResult(), 5);
  EXPECT_EQ(IoHostErrno(), kHostErrnoIsInputFile);
  EXPECT_EQ(ReadFile(name), "precious");
}

TEST_F(TextFileTest, FullDiskFailsAtTheWriteThatMeetsIt) {
  TextRewrite(g_file, "/dev/full", nullptr, 0);
  ASSERT_EQ(IoResult(), 0);
  TextWrite(g_file, "short");
  EXPECT_EQ(IoResult(), 0);  // still held in the buffer
  TextClose(g_file);
  EXPECT_EQ(IoResult(), 101);

  SetIoResult(0, 0, nullptr);
  TextRewrite(g_file, "/dev/full", nullptr, 0);
  TextWrite(g_file, std::string(kTextBufferSize + 1, 'x'));
  EXPECT_EQ(IoResult(), 101);
}

}  // namespace
}  // namespace kvr
