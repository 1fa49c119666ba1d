#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "runtime/process.h"

namespace kvr {
namespace {

// With 0, 1 and 2 closed: 7 when each is open afterwards, a later open gets none of them, and a
// write to standard output or error still fails as on a closed descriptor.
int OpenWhatIsClosed() {
  close(0);
  close(1);
  close(2);
  OpenMissingStandardDescriptors();
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) return 2;
  }
  if (open("/dev/null", O_WRONLY) < 3) return 3;
  if (write(1, "x", 1) >= 0 || errno != EBADF) return 4;
  if (write(2, "x", 1) >= 0 || errno != EBADF) return 5;
  return 7;
}

TEST(OpenMissingStandardDescriptorsDeathTest, NoLaterFileBecomesOneOfThem) {
  EXPECT_EXIT(_exit(OpenWhatIsClosed()), ::testing::ExitedWithCode(7), "");
}

// An open descriptor is left as it is.
TEST(OpenMissingStandardDescriptorsDeathTest, LeavesOpenOnesAlone) {
  EXPECT_EXIT(
      {
        OpenMissingStandardDescriptors();
        _exit(write(2, "still here", 10) == 10 ? 7 : 3);
      },
      ::testing::ExitedWithCode(7), "still here");
}

TEST(EndProcessDeathTest, ByTheEndingSignalOrWithTheStatus) {
  EXPECT_EXIT(EndProcess(162, 0), ::testing::ExitedWithCode(162), "");
  EXPECT_EXIT(EndProcess(256 + 3, 0), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        // Caught and blocked, as an ending signal is when the run ends by it.
        signal(SIGTERM, [](int) {});
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        EndProcess(0, SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace kvr
