#include "runtime/run_result.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "runtime/signals.h"

namespace kvr {
namespace {

TEST(RunResult, NothingPendingGoesOn) {
  // The test process arms no handling: nothing is ever pending here.
  EXPECT_TRUE(PendingSignalResult().GoesOn());
  EXPECT_TRUE(BetweenConferences().GoesOn());
  EXPECT_TRUE(AfterConsoleWrite().GoesOn());
}

// The checks with the given signals pending, as a number: break check, ending check, the signal
// a cut wait stands for (RunEnd values, one decimal digit each).
int ChecksWith(std::initializer_list<int> signals) {
  InstallSignalHandling();
  for (int sig : signals)
    raise(sig);
  return static_cast<int>(AfterConsoleWrite().end) * 100 +
         static_cast<int>(BetweenConferences().end) * 10 +
         static_cast<int>(PendingSignalResult().end);
}

TEST(RunResultDeathTest, ABreakEndsAtAConsoleWriteAndAnEndingSignalBetweenConferences) {
  constexpr int kGoOn = static_cast<int>(RunEnd::kGoOn);
  constexpr int kBreak = static_cast<int>(RunEnd::kBreak);
  constexpr int kEnding = static_cast<int>(RunEnd::kEndingSignal);
  struct Case {
    std::initializer_list<int> signals;
    int checks;
  } const cases[] = {
      {{SIGINT}, kBreak * 100 + kGoOn * 10 + kBreak},
      {{SIGTERM}, kGoOn * 100 + kEnding * 10 + kEnding},
      // Both: the console write shows the break; a cut wait stands for the ending signal.
      {{SIGINT, SIGQUIT}, kBreak * 100 + kEnding * 10 + kEnding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    // Exit statuses hold one byte: the checks are compared in the child.
    EXPECT_EXIT(_exit(ChecksWith(c.signals) == c.checks ? 7 : 3), ::testing::ExitedWithCode(7), "");
  }
}

}  // namespace
}  // namespace kvr
