#include "reports/report_step.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "cnames/record_format.h"
#include "console/console.h"
#include "runtime/signals.h"
#include "testing/cnames_fixture.h"
#include "testing/lease_holder.h"
#include "testing/program_arguments.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::TempDir;

// A holder that keeps its write lease on the name file: the fetch step tries again on the short
// timer until the signal the watcher sends during that wait. 7 when the step then ends as the
// signal's result.
int FetchUntilASignal(const std::string& directory, int sig, RunEnd expected) {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  kvr::testing::LeaseHolder holder(directory + "/cnames.@@@", F_WRLCK, false);
  if (!holder.Taken()) return 7;
  const kvr::testing::ProgramArguments args({directory});
  InstallSignalHandling();
  ConsoleStartInMemory(80, 25, nullptr);
  kvr::testing::SignalWhenInCall(getpid(), kvr::testing::HostCall::kPoll, sig);
  return FetchStep(1).end == expected ? 7 : 3;
}

TEST(FetchStepDeathTest, ABreakOrAnEndingSignalEndsTheWaitForALease) {
  TempDir dir;
  testing::WriteLongSet(dir.path);
  {
    const kvr::testing::LeaseHolder probe(dir.Path("cnames.@@@"), F_WRLCK);
    if (!probe.Taken()) GTEST_SKIP() << "this host grants no leases";
  }
  struct Case {
    int sig;
    RunEnd expected;
  } const cases[] = {{SIGINT, RunEnd::kBreak}, {SIGTERM, RunEnd::kEndingSignal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sig);
    EXPECT_EXIT(_exit(FetchUntilASignal(dir.path, c.sig, c.expected)), ::testing::ExitedWithCode(7),
                "");
  }
}

// Once the holder gives its lease up, the step fetches the conference.
TEST(FetchStep, ALeaseGivenUpIsWaitedOutAndTheConferenceRead) {
  TempDir dir;
  testing::WriteLongSet(dir.path);
  kvr::testing::LeaseHolder holder(dir.Path("cnames.@@@"), F_WRLCK);
  if (!holder.Taken()) GTEST_SKIP() << "this host grants no leases";
  const kvr::testing::ProgramArguments args({dir.path});
  ConsoleStartInMemory(80, 25, nullptr);
  EXPECT_TRUE(FetchStep(7).GoesOn());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(NameRecord), 5), "CONF7");
}

}  // namespace
}  // namespace kvr
