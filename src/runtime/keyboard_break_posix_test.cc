/*
 * Drives the signal handling through real signals and failing writes. Every case runs in a
 * death-test child, because it changes signal dispositions or limits, or ends the process, and the
 * test runner must keep its own. The child answers by its exit status or by the signal that killed
 * it, with separate numbers for separate failures.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <initializer_list>

#include "runtime/keyboard_break.h"

namespace kvr {
namespace {

void SayRestored() {
  (void)!write(2, "restored", 8);
}

TEST(KeyboardBreakDeathTest, InterruptOnlyMarksTheBreak) {
  // raise returns only after a handler has run, so the break can be checked at once; by default
  // SIGINT would kill the child.
  EXPECT_EXIT(
      {
        InstallSignalHandling();
        if (BreakPending()) _exit(1);
        raise(SIGINT);
        _exit(BreakPending() ? 7 : 2);
      },
      testing::ExitedWithCode(7), "");
}

TEST(KeyboardBreakDeathTest, EndingSignalsRestoreThenKill) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          InstallSignalHandling();
          SetSignalRestorer(SayRestored);
          raise(sig);
          _exit(0);
        },
        testing::KilledBySignal(sig), "restored");
  }
}

// SIGHUP is ignored before the install, as nohup leaves it; status 6 needs raise to return.
TEST(KeyboardBreakDeathTest, SignalsIgnoredAtStartStayIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        InstallSignalHandling();
        SetSignalRestorer(SayRestored);
        raise(SIGHUP);
        _exit(6);
      },
      testing::ExitedWithCode(6), "");
}

TEST(KeyboardBreakDeathTest, ClosedPipeIsAFailedWriteNotADeath) {
  EXPECT_EXIT(
      {
        InstallSignalHandling();
        int fds[2];
        if (pipe(fds) != 0) _exit(3);
        close(fds[0]);
        _exit(write(fds[1], "x", 1) < 0 ? 9 : 4);
      },
      testing::ExitedWithCode(9), "");
}

// Writes past a 10-byte file-size limit: the first write is cut short, the next one fails.
int WritePastTheFileSizeLimit() {
  char name[] = "/tmp/kvr_fsize_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return 3;
  // The open descriptor keeps the unlinked file usable, so nothing stays in /tmp however the child
  // ends.
  unlink(name);
  const struct rlimit limit = {10, 10};
  setrlimit(RLIMIT_FSIZE, &limit);
  const char bytes[20] = {};
  if (write(fd, bytes, sizeof bytes) != 10) return 4;
  // At offset 10 no byte fits: the host sends SIGXFSZ, which kills by default, so EFBIG is seen
  // only when that signal does not.
  return write(fd, bytes, sizeof bytes) < 0 && errno == EFBIG ? 9 : 5;
}

TEST(KeyboardBreakDeathTest, FileSizeLimitIsAFailedWriteNotADeath) {
  EXPECT_EXIT(
      {
        InstallSignalHandling();
        _exit(WritePastTheFileSizeLimit());
      },
      testing::ExitedWithCode(9), "");
}

}  // namespace
}  // namespace kvr
