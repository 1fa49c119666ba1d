/*
 * Runs whole program ends in death-test children and checks the exit status or signal together
 * with what reached standard error.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "runtime/end_notes.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

// Writes no line feed, so the first note follows directly, as "clean-up rankvr_dmp:" in the
// patterns below.
void SayBye() {
  (void)!write(2, "clean-up ran", 12);
}

TEST(EndProgramDeathTest, RunsCleanUpsThenExitsWithStatus) {
  EXPECT_EXIT(
      {
        RegisterExitProc(SayBye);
        EndProgram(101);
      },
      testing::ExitedWithCode(101), "clean-up ran");
  // The clean-up above was registered in the child only, so this end has none to run.
  EXPECT_EXIT(EndProgram(kExitBreak), testing::ExitedWithCode(255), "");
}

TEST(EndProgramDeathTest, NotesFollowTheCleanUpsAndComeBeforeTheReportsLine) {
  EXPECT_EXIT(
      {
        RegisterExitProc(SayBye);
        NoteOnce("dir/cnames.@@@", ENOENT);
        NoteOnce("dir/cnames.ADD", EACCES);
        EndReport report;
        report.standard_error[0] = "kvr_dmp: out: failed\n";
        EndProgramWithReport(3, report);
      },
      testing::ExitedWithCode(3),
      "^clean-up rankvr_dmp: dir/cnames.@@@: No such file or directory\n"
      "kvr_dmp: dir/cnames.ADD: Permission denied\n"
      "kvr_dmp: out: failed\n$");
}

// The handler only records SIGHUP, so EndProgram still runs the clean-up and writes the note
// before the signal ends the process in place of status 0.
TEST(EndProgramDeathTest, AnEndingSignalThatCameEndsTheProcessByItAfterAll) {
  EXPECT_EXIT(
      {
        InstallSignalHandling();
        RegisterExitProc(SayBye);
        NoteOnce("dir/cnames.@@@", ENOENT);
        raise(SIGHUP);
        EndProgram(0);
      },
      testing::KilledBySignal(SIGHUP),
      "^clean-up rankvr_dmp: dir/cnames.@@@: No such file or directory\n$");
}

}  // namespace
}  // namespace kvr
