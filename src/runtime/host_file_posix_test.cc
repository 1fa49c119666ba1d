#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/host_file.h"
#include "runtime/io_check.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::ReadFile;
using kvr::testing::TempDir;
using kvr::testing::WriteFile;

FileIdentity IdentityOf(const std::string& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

TEST(HostCreateOutput, TruncatesOnlyWhatIsNotKept) {
  TempDir dir;
  const std::string kept = dir.Path("kept"), other = dir.Path("other");
  WriteFile(kept, "conference data");
  WriteFile(other, "old listing");
  const FileIdentity keep[] = {IdentityOf(kept)};
  int error = 0;

  EXPECT_EQ(HostCreateOutput(kept.c_str(), keep, 1, &error), -1);
  EXPECT_EQ(error, kHostErrnoIsInputFile);
  EXPECT_EQ(ReadFile(kept), "conference data");

  const int fd = HostCreateOutput(other.c_str(), keep, 1, &error);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadFile(other), "");
  EXPECT_EQ(HostClose(fd), 0);
}

TEST(HostCreateOutput, GivesTheHostErrno) {
  TempDir dir;
  struct Case {
    std::string name;
    int error;
  } const cases[] = {
      {dir.Path("missing/out"), ENOENT},
      {dir.path, EISDIR},
      {std::string(5000, 'x'), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 60));
    int error = 0;
    EXPECT_EQ(HostCreateOutput(c.name.c_str(), nullptr, 0, &error), -1);
    EXPECT_EQ(error, c.error);
  }
}

TEST(HostCreateOutput, OpensADeviceWithoutTruncatingIt) {
  int error = 0;
  const int fd = HostCreateOutput("/dev/null", nullptr, 0, &error);
  ASSERT_GE(fd, 0);
  const uint8_t byte = 'x';
  EXPECT_EQ(HostWriteAll(fd, &byte, 1), 0);
  EXPECT_EQ(HostClose(fd), 0);
}

TEST(HostWriteAll, FullDiskIsNoSpace) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  const uint8_t bytes[100] = {};
  EXPECT_EQ(HostWriteAll(fd, bytes, sizeof bytes), ENOSPC);
  close(fd);
}

// Writes 20 bytes under a 10-byte file-size limit: the first write takes 10, the next fails.
int WriteAcrossTheFileSizeLimit(const char* name) {
  signal(SIGXFSZ, SIG_IGN);
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 3;
  const struct rlimit limit = {10, 10};
  setrlimit(RLIMIT_FSIZE, &limit);
  const uint8_t bytes[20] = {};
  return HostWriteAll(fd, bytes, sizeof bytes) == EFBIG ? 9 : 4;
}

TEST(HostWriteAllDeathTest, GoesOnAfterAShortWriteAndGivesTheFailureThatStoppedIt) {
  TempDir dir;
  const std::string name = dir.Path("out");
  EXPECT_EXIT(_exit(WriteAcrossTheFileSizeLimit(name.c_str())), ::testing::ExitedWithCode(9), "");
  EXPECT_EQ(ReadFile(name).size(), 10u);
}

}  // namespace
}  // namespace kvr
