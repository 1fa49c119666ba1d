#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "runtime/host_facts.h"
#include "runtime/host_io.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::ReadFile;
using kvr::testing::TempDir;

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

TEST(HostErrorText, NamesTheHostLayersOwnNumbersAndTheHostsErrnoValues) {
  EXPECT_STREQ(HostErrorText(ENOSPC), "No space left on device");
  EXPECT_STREQ(HostErrorText(kHostErrnoShortWrite), "the disk took fewer bytes than were written");
  EXPECT_STREQ(HostErrorText(kHostErrnoIsInputFile),
               "is a conference file this run reads; left untouched");
}

}  // namespace
}  // namespace kvr
