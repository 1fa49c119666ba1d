#include "reports/output_file.h"

#include <gtest/gtest.h>

#include <string>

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
  TempDir dir_;
  ProgramArguments args_{{dir_.path + "\\", "1", "1", "A", "x"}};
};

TEST_F(CreateOutputFileTest, TruncatesAnOrdinaryFile) {
  testing::WriteFile(dir_.Path("out.txt"), "old lines");
  const std::string name = dir_.Path("out.txt");
  CreateOutputFile(name.c_str(), {1, 1});
  TextClose(OutputFile);
  EXPECT_EQ(ReadFile(name), "");
}

TEST_F(CreateOutputFileTest, RefusesEitherConferenceFileByAnyName) {
  for (const char* name : {"CNAMES.@@@", "cnames.ADD", "./cnames.ADD"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_.Path(name);
    const std::string before = ReadFile(path);
    EXPECT_EXIT(CreateOutputFile(path.c_str(), {0x0041, 0x0010}), ::testing::ExitedWithCode(5),
                "conference file");
    EXPECT_EQ(ReadFile(path), before);
  }
}

}  // namespace
}  // namespace kvr
