/*
 * Calls CreateOutputFile on real files in a temporary directory that the fixture first fills with
 * both conference files. The tests cover both outcomes: an ordinary name is created or emptied, a
 * guarded one is refused with the disk unchanged. OutputFile is one object shared by the tests, so
 * those that open it close it again.
 */
#include "reports/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/output_guard.h"
#include "testing/cnames_fixture.h"
#include "testing/program_arguments.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::ProgramArguments;
using kvr::testing::ReadFile;
using kvr::testing::TempDir;

class CreateOutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteCnames(dir_.path, {548, -1, {{1, "ONE", 1, "one"}}}, "CNAMES.@@@", "cnames.ADD");
  }
  // Must stay ahead of args_, whose initializer reads dir_.path.
  TempDir dir_;
  ProgramArguments args_{{dir_.path + "\\", "1", "1", "A", "x"}};
};

TEST_F(CreateOutputFileTest, TruncatesAnOrdinaryFile) {
  testing::WriteFile(dir_.Path("out.txt"), "old lines");
  const std::string name = dir_.Path("out.txt");
  EXPECT_TRUE(CreateOutputFile(name.c_str(), {1, 1}).GoesOn());
  TextClose(OutputFile);
  EXPECT_EQ(ReadFile(name), "");
}

TEST_F(CreateOutputFileTest, RefusesEitherConferenceFileByAnyName) {
  // The third spelling reaches the same file by another path text, so comparing path strings would
  // miss it.
  for (const char* name : {"CNAMES.@@@", "cnames.ADD", "./cnames.ADD"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_.Path(name);
    const std::string before = ReadFile(path);
    const RunResult refused = CreateOutputFile(path.c_str(), {0x0041, 0x0010});
    EXPECT_EQ(refused.end, RunEnd::kIoError);
    EXPECT_EQ(refused.dos_error, 5);
    // These names are both an input file and a guarded name in its directory, so either refusal is
    // right.
    EXPECT_TRUE(refused.host_error == kHostErrnoIsInputFile ||
                refused.host_error == kHostErrnoHidesInputFile);
    EXPECT_EQ(refused.where.offset, 0x0010);
    EXPECT_EQ(ReadFile(path), before);
  }
}

TEST_F(CreateOutputFileTest, RefusesANameTheLookupWouldFindFirstAndCreatesNothing) {
  ASSERT_EQ(symlink(dir_.path.c_str(), (dir_.path + "-link").c_str()), 0);
  // Each name differs in letter case from the file present, so only the check of directory and
  // name can refuse it. The last two reach that directory through the link and through "..".
  for (const std::string& name :
       {dir_.Path("cnames.@@@"), dir_.Path("cnames.add"), dir_.Path("CNAMES.add"),
        dir_.path + "-link/Cnames.@@@",
        dir_.path + "/../" + std::string(LastComponent(dir_.path)) + "/CNAMES.ADD"}) {
    SCOPED_TRACE(name);
    const RunResult refused = CreateOutputFile(name.c_str(), {0x0041, 0x0010});
    EXPECT_EQ(refused.end, RunEnd::kIoError);
    EXPECT_EQ(refused.dos_error, 5);
    EXPECT_EQ(refused.host_error, kHostErrnoHidesInputFile);
    EXPECT_FALSE(testing::FileExists(name)) << "created";
  }
  // The link stands beside dir_, not in it, so it is removed separately.
  unlink((dir_.path + "-link").c_str());
}

TEST_F(CreateOutputFileTest, OtherNamesThereAndTheSameNamesElsewhereAreCreated) {
  TempDir elsewhere;
  // A guarded name counts only as the whole name and only in the conference directory.
  for (const std::string& name : {dir_.Path("listing.txt"), dir_.Path("cnames.@@@.txt"),
                                  elsewhere.Path("cnames.ADD"), elsewhere.Path("CNAMES.@@@")}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CreateOutputFile(name.c_str(), {0x0041, 0x0010}).GoesOn());
    TextClose(OutputFile);
    EXPECT_TRUE(testing::FileExists(name));
  }
}

}  // namespace
}  // namespace kvr
