#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/host_file.h"
#include "runtime/host_io.h"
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

// A new file's mode is 0666 less the umask: no execute bit, nothing the umask takes away.
TEST(HostCreateOutput, NewFileGetsMode0666LessTheUmask) {
  TempDir dir;
  const mode_t before = umask(0);
  for (mode_t mask : {0, 02, 022, 027, 077, 0137, 0666}) {
    SCOPED_TRACE(mask);
    const std::string name = dir.Path("new" + std::to_string(mask));
    umask(mask);
    int error = 0;
    const int fd = HostCreateOutput(name.c_str(), nullptr, 0, &error);
    umask(0);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(HostClose(fd), 0);
    struct stat st = {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  }
  umask(before);
}

}  // namespace
}  // namespace kvr
