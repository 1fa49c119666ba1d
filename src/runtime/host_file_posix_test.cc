/*
 * Runs HostCreateOutput on real files, directories and symbolic links in temporary directories,
 * and compares the descriptor, the error number and what is left on disk. The guard is filled
 * either with identities from IdentityOf, for files to keep, or by ShadowSetting, with a directory
 * and names for the lookup. Tests that change the working directory or the umask, which belong to
 * the whole process, put them back at their end.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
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

// Follows symbolic links, as stat does. For a path that is not there the result is device 0, inode
// 0, so call it once the file exists.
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
  // The guard holds only a pointer to this array, which must therefore outlive the calls below.
  const FileIdentity keep[] = {IdentityOf(kept)};
  OutputGuard guard;
  guard.keep = keep;
  guard.keep_count = 1;
  int error = 0;

  EXPECT_EQ(HostCreateOutput(kept.c_str(), guard, &error), -1);
  EXPECT_EQ(error, kHostErrnoIsInputFile);
  // The kept file was opened before it was recognised; its contents survive because the open has
  // no O_TRUNC and ftruncate comes after the identity check.
  EXPECT_EQ(ReadFile(kept), "conference data");

  const int fd = HostCreateOutput(other.c_str(), guard, &error);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadFile(other), "");
  EXPECT_EQ(HostClose(fd), 0);
}

// Changing one half of the identity at a time shows that both are compared: with only the inode
// checked, the second case would be refused.
TEST(HostCreateOutput, AKeptFileIsTheSameDeviceAndInode) {
  TempDir dir;
  const std::string file = dir.Path("file");
  WriteFile(file, "data");
  const FileIdentity same = IdentityOf(file);
  struct Case {
    const char* what;
    FileIdentity keep;
    bool refused;
  } const cases[] = {
      {"the same device and inode", same, true},
      {"the same inode on another device", {same.device + 1, same.inode}, false},
      {"another inode on the same device", {same.device, same.inode + 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An accepted open empties the file, so without this the last case would start from an empty
    // file and could not show a truncation.
    WriteFile(file, "data");
    OutputGuard guard;
    guard.keep = &c.keep;
    guard.keep_count = 1;
    int error = 0;
    const int fd = HostCreateOutput(file.c_str(), guard, &error);
    EXPECT_EQ(fd < 0, c.refused);
    // A successful call leaves error alone, so it still holds the 0 set above.
    EXPECT_EQ(error, c.refused ? kHostErrnoIsInputFile : 0);
    EXPECT_EQ(ReadFile(file), c.refused ? "data" : "");
    if (fd >= 0) close(fd);
  }
}

// The empty guard has no directory and keeps no file, so these errors come from open itself. For
// the missing directory the first open gives ENOENT, and the attempt to create gives it again.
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
    EXPECT_EQ(HostCreateOutput(c.name.c_str(), {}, &error), -1);
    EXPECT_EQ(error, c.error);
  }
}

// ftruncate fails on a device, so the open succeeds only because truncation is limited to regular
// files.
TEST(HostCreateOutput, OpensADeviceWithoutTruncatingIt) {
  int error = 0;
  const int fd = HostCreateOutput("/dev/null", {}, &error);
  ASSERT_GE(fd, 0);
  const uint8_t byte = 'x';
  EXPECT_EQ(HostWriteAll(fd, &byte, 1), 0);
  EXPECT_EQ(HostClose(fd), 0);
}

// A guard for dir as the CNAMES directory, with cnames.@@@ in it under another letter case.
struct ShadowSetting {
  // Must stay before dir, whose initialiser calls root.Path: members are initialised in the order
  // they are declared.
  TempDir root;
  std::string dir = root.Path("up");
  OutputGuard guard;
  static constexpr const char* kNames[] = {"cnames.@@@", "cnames.ADD"};
  ShadowSetting() {
    mkdir(dir.c_str(), 0755);
    mkdir(root.Path("elsewhere").c_str(), 0755);
    WriteFile(dir + "/CNAMES.@@@", "names");
    WriteFile(dir + "/CNAMES.ADD", "adds");
    symlink(dir.c_str(), root.Path("link-to-up").c_str());
    // A relative target counts from the directory the link is in. Only CNAMES.ADD exists there, so
    // this link leads to a name that is free.
    symlink("up/cnames.add", root.Path("dangling").c_str());
    symlink("../up/cnames.ADD", root.Path("elsewhere/relative").c_str());
    symlink((dir + "/Cnames.@@@").c_str(), root.Path("absolute").c_str());
    symlink("dangling", root.Path("twice").c_str());
    symlink("up/CNAMES.ADD", root.Path("to-the-file").c_str());
    // Two links in a row: elsewhere/to-the-file becomes elsewhere/../to-the-file, then
    // elsewhere/../up/CNAMES.ADD, as each relative target replaces the last component only.
    symlink("../to-the-file", root.Path("elsewhere/to-the-file").c_str());
    guard.has_directory = true;
    // Needs the mkdir above; the identity would otherwise be zeros and match nothing here.
    guard.directory = IdentityOf(dir);
    guard.names = kNames;
    guard.name_count = 2;
  }
};

TEST(HostCreateOutput, RefusesANameThatWouldComeFirstInTheLookupWithoutCreatingIt) {
  ShadowSetting s;
  struct Case {
    std::string name;     // relative to the root
    // Empty where the name leads to a file that already exists.
    std::string created;  // what must not appear, relative to the root
    // Only links in the last component count: link-to-up/cnames.ADD passes through a linked
    // directory, yet is reported as a plain name.
    int error;            // a name of the lookup's own, or a link to a file or name there
  } const cases[] = {
      {"up/cnames.ADD", "up/cnames.ADD", kHostErrnoHidesInputFile},
      {"up/cnames.add", "up/cnames.add", kHostErrnoHidesInputFile},
      {"up/Cnames.@@@", "up/Cnames.@@@", kHostErrnoHidesInputFile},
      {"up/CNAMES.ADD", "", kHostErrnoHidesInputFile},
      {"link-to-up/cnames.ADD", "up/cnames.ADD", kHostErrnoHidesInputFile},
      {"elsewhere/../up/cnames.@@@", "up/cnames.@@@", kHostErrnoHidesInputFile},
      {"up//cnames.ADD", "up/cnames.ADD", kHostErrnoHidesInputFile},
      {"dangling", "up/cnames.add", kHostErrnoLinksToInputName},
      {"twice", "up/cnames.add", kHostErrnoLinksToInputName},
      {"elsewhere/relative", "up/cnames.ADD", kHostErrnoLinksToInputName},
      {"absolute", "up/Cnames.@@@", kHostErrnoLinksToInputName},
      {"to-the-file", "", kHostErrnoLinksToInputFile},
      {"elsewhere/to-the-file", "", kHostErrnoLinksToInputFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = 0;
    EXPECT_EQ(HostCreateOutput(s.root.Path(c.name).c_str(), s.guard, &error), -1);
    EXPECT_EQ(error, c.error);
    if (!c.created.empty()) {
      EXPECT_FALSE(kvr::testing::FileExists(s.root.Path(c.created)));
    }
  }
  // Several cases lead to these existing files, which must come through with their contents.
  EXPECT_EQ(ReadFile(s.dir + "/CNAMES.ADD"), "adds");
  EXPECT_EQ(ReadFile(s.dir + "/CNAMES.@@@"), "names");
  // Relative to the working directory as well.
  char* const cwd = get_current_dir_name();
  const std::string here = cwd;
  free(cwd);
  // A bare name has no directory part, so the guard check looks at "." instead.
  ASSERT_EQ(chdir(s.dir.c_str()), 0);
  int error = 0;
  EXPECT_EQ(HostCreateOutput("cnames.add", s.guard, &error), -1);
  EXPECT_EQ(error, kHostErrnoHidesInputFile);
  ASSERT_EQ(chdir(here.c_str()), 0);
}

TEST(HostCreateOutput, OtherNamesAndOtherDirectoriesAreCreated) {
  ShadowSetting s;
  // The first three are in the guarded directory but differ from the guarded names as a whole; the
  // others match a name but are in another directory.
  for (const std::string name : {"up/listing.txt", "up/cnames.ADD.txt", "up/cnames.AD",
                                 "elsewhere/cnames.ADD", "elsewhere/CNAMES.@@@", "cnames.add"}) {
    SCOPED_TRACE(name);
    int error = 0;
    const int fd = HostCreateOutput(s.root.Path(name).c_str(), s.guard, &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(HostClose(fd), 0);
  }
}

// A new file's mode is 0666 less the umask: no execute bit, nothing the umask takes away.
TEST(HostCreateOutput, NewFileGetsMode0666LessTheUmask) {
  TempDir dir;
  const mode_t before = umask(0);
  // For example, 0137 leaves 0640 of 0666. With 0666 the file ends up with mode 0, yet the open
  // that creates it still gets its descriptor.
  for (mode_t mask : {0, 02, 022, 027, 077, 0137, 0666}) {
    SCOPED_TRACE(mask);
    const std::string name = dir.Path("new" + std::to_string(mask));
    umask(mask);
    int error = 0;
    const int fd = HostCreateOutput(name.c_str(), {}, &error);
    // Cleared before the assertions, so a failing one does not leave the tested mask in force.
    umask(0);
    ASSERT_GE(fd, 0) << error;
    EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "its writes must never wait unseen";
    EXPECT_EQ(HostClose(fd), 0);
    struct stat st = {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  }
  umask(before);
}

}  // namespace
}  // namespace kvr
