#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "cnames/file_handle.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::FileExists;
using kvr::testing::TempDir;
using kvr::testing::WriteFile;

TEST(FileRead, DeliversWhatIsThereAtTheStartOfTheBuffer) {
  TempDir dir;
  WriteFile(dir.Path("f"), "0123456789");
  const FileHandle h = FileOpen(dir.Path("f"), kOpenReadDenyNone);
  ASSERT_GE(h, 0);
  uint8_t buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  FileSeek(h, kSeekFromStart, 7);
  EXPECT_EQ(FileRead(h, buffer, 8), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "789xxxxx");
  EXPECT_EQ(FileRead(h, buffer, 8), 0);  // at the end
  FileSeek(h, kSeekFromStart, 2);
  EXPECT_EQ(FileRead(h, buffer, 2), 2);
  EXPECT_EQ(FileRead(h, buffer + 2, 2), 2);  // the position moved on
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "2345");
  FileSeek(h, kSeekFromStart, -1);
  EXPECT_EQ(FileRead(h, buffer, 2), 0);
  FileClose(h);
}

TEST(FileRead, NoHandleDeliversNothingAndTouchesNothing) {
  uint8_t buffer[4] = {1, 2, 3, 4};
  FileSeek(kNoHandle, kSeekFromStart, 0);
  EXPECT_EQ(FileRead(kNoHandle, buffer, 4), 0);
  FileClose(kNoHandle);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[3], 4);
}

TEST(FileOpen, NeverCreatesAndRefusesWhatIsMissing) {
  TempDir dir;
  EXPECT_EQ(FileOpen(dir.Path("missing"), kOpenReadDenyNone), kNoHandle);
  EXPECT_FALSE(FileExists(dir.Path("missing")));
  WriteFile(dir.Path("f"), "x");
  EXPECT_EQ(FileOpen(dir.Path("f"), 0x42), kNoHandle);  // a mode that asks for writing
}

TEST(FileOpen, FindsUpperAndLowerCaseNamesAndBackslashes) {
  TempDir dir;
  WriteFile(dir.Path("CNAMES.@@@"), "upper");
  WriteFile(dir.Path("cnames.add"), "lower");
  struct Case {
    std::string name;
    std::string content;
  } const cases[] = {
      {dir.path + "\\cnames.@@@", "upper"},
      {dir.path + "\\cnames.ADD", "lower"},
      {dir.path + "\\\\cnames.ADD", "lower"},
      {dir.path + "/Cnames.Add", "lower"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileHandle h = FileOpen(c.name, kOpenReadDenyNone);
    ASSERT_GE(h, 0);
    uint8_t buffer[5];
    EXPECT_EQ(FileRead(h, buffer, 5), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), c.content);
    FileClose(h);
  }
  EXPECT_EQ(FileOpen(dir.Path("CNAMES.@@@/x"), kOpenReadDenyNone), kNoHandle);
}

TEST(FileOpen, PipesAndDirectoriesNeitherBlockNorDeliver) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0755), 0);
  for (const char* name : {"fifo", "sub"}) {
    SCOPED_TRACE(name);
    const FileHandle h = FileOpen(dir.Path(name), kOpenReadDenyNone);
    uint8_t buffer[2];
    EXPECT_EQ(FileRead(h, buffer, 2), 0);
    FileClose(h);
  }
}

TEST(FileIdentify, FollowsTheSameLookup) {
  TempDir dir;
  WriteFile(dir.Path("CNAMES.@@@"), "x");
  FileIdentity by_lookup = {}, direct = {};
  ASSERT_TRUE(FileIdentify(dir.path + "\\cnames.@@@", &by_lookup));
  ASSERT_TRUE(FileIdentify(dir.Path("CNAMES.@@@"), &direct));
  EXPECT_EQ(by_lookup.inode, direct.inode);
  EXPECT_FALSE(FileIdentify(dir.path + "\\cnames.ADD", &by_lookup));
}

}  // namespace
}  // namespace kvr
