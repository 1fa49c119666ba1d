/*
 * Runs the handle operations against real files, FIFOs, directories and file leases, most of them
 * made in a temporary directory. The typical test builds a table of cases, opens a name, checks
 * what the read or identification gives, and closes the handle again. The last open error, the
 * last read error and the host path are shared by the whole program, so a test looks at them right
 * after the call that set them. The lease tests skip themselves where the host grants no lease.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "cnames/file_handle.h"
#include "testing/lease_holder.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::FileExists;
using kvr::testing::TempDir;
using kvr::testing::WriteFile;

// Where the host allows descriptors above 32767 the real binary's refusal is tested too; most
// hosts' limits are lower, so the boundary is held here.
TEST(FitsFileHandle, TakesTheDescriptorsOfASignedSixteenBitHandleOnly) {
  // Past 32767 a signed 16-bit handle would no longer name its descriptor: 32768 would become
  // -32768, 65535 would become -1, and 65536 would become 0, another descriptor altogether.
  struct Case {
    int fd;
    bool fits;
  } const cases[] = {{0, true},      {3, true},      {32766, true},  {32767, true},
                     {32768, false}, {65535, false}, {65536, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fd);
    EXPECT_EQ(FitsFileHandle(c.fd), c.fits);
  }
}

TEST(FileRead, DeliversWhatIsThereAtTheStartOfTheBuffer) {
  TempDir dir;
  WriteFile(dir.Path("f"), "0123456789");
  const FileHandle h = FileOpen(dir.Path("f"), kOpenReadDenyNone);
  ASSERT_GE(h, 0);
  uint8_t buffer[8];
  // The filler is a byte the file does not hold, so anything stored beyond the delivered count
  // would show in the comparison.
  std::memset(buffer, 'x', sizeof buffer);
  // Seven of the ten bytes are skipped, so a request for eight delivers three.
  FileSeek(h, kSeekFromStart, 7);
  EXPECT_EQ(FileRead(h, buffer, 8), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "789xxxxx");
  EXPECT_EQ(FileRead(h, buffer, 8), 0);  // at the end
  FileSeek(h, kSeekFromStart, 2);
  EXPECT_EQ(FileRead(h, buffer, 2), 2);
  EXPECT_EQ(FileRead(h, buffer + 2, 2), 2);  // the position moved on
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "2345");
  // The seek records the negative position as it is; FileRead then returns 0 before it calls
  // pread, which would refuse such an offset.
  FileSeek(h, kSeekFromStart, -1);
  EXPECT_EQ(FileRead(h, buffer, 2), 0);
  FileClose(h);
}

TEST(FileRead, NoHandleDeliversNothingAndTouchesNothing) {
  uint8_t buffer[4] = {1, 2, 3, 4};
  // A negative handle has to be turned away before it indexes the position table or reaches a
  // system call, so seek, read and close each do nothing here.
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
  // The file exists, so only the mode can be the reason for the refusal: 0x42 & 0x07 is 2, not 0,
  // and FileOpen returns before any lookup.
  WriteFile(dir.Path("f"), "x");
  EXPECT_EQ(FileOpen(dir.Path("f"), 0x42), kNoHandle);  // a mode that asks for writing
}

TEST(FileOpen, FindsUpperAndLowerCaseNamesAndBackslashes) {
  TempDir dir;
  WriteFile(dir.Path("CNAMES.@@@"), "upper");
  WriteFile(dir.Path("cnames.add"), "lower");
  // Only the last component changes case. "Cnames.Add" fails as given and as "CNAMES.ADD", then
  // opens as "cnames.add". A doubled backslash becomes "//", which a POSIX path treats as one
  // separator.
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
  // A plain file in the place of a directory gives ENOTDIR rather than ENOENT, which ends the
  // lookup at the first spelling.
  EXPECT_EQ(FileOpen(dir.Path("CNAMES.@@@/x"), kOpenReadDenyNone), kNoHandle);
}

// A blocking read-only open of a FIFO without a writer would hang here; O_NONBLOCK lets it return.
// The reads then fail, since pread cannot work on a FIFO and a directory has no bytes to read, and
// FileRead turns both failures into 0.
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
  // The given spelling, "CNAMES.ADD" and "cnames.add" are all missing, so nothing is identified.
  EXPECT_FALSE(FileIdentify(dir.path + "\\cnames.ADD", &by_lookup));
}

// Makes a single FileRead, so content beyond 64 bytes is cut off, and a failed read looks like an
// empty file.
std::string ReadAll(FileHandle h) {
  uint8_t buffer[64];
  const uint16_t n = FileRead(h, buffer, sizeof buffer);
  return std::string(reinterpret_cast<char*>(buffer), n);
}

// The open never waits for a lease: it says it would (EWOULDBLOCK), and once the holder has given
// the lease up the next try opens and reads.
TEST(FileOpen, WouldWaitWhileAWriteLeaseIsGivenUpThenReads) {
  TempDir dir;
  WriteFile(dir.Path("cnames.@@@"), "conference data");
  kvr::testing::LeaseHolder holder(dir.Path("cnames.@@@"), F_WRLCK);
  if (!holder.Taken()) GTEST_SKIP() << "this host grants no leases";
  // This open is what starts the breaking of the lease. It fails with EWOULDBLOCK, not ENOENT, so
  // no other spelling is tried.
  EXPECT_EQ(FileOpen(dir.path + "\\cnames.@@@", kOpenReadDenyNone), kNoHandle);
  EXPECT_EQ(LastOpenOutcome().host_error, EWOULDBLOCK);
  EXPECT_TRUE(holder.GaveUp(10)) << "the open never broke the lease";
  FileHandle h = kNoHandle;
  // The pause of 1 ms and the limit of 1000 tries make a lease that is never released end in a
  // failed assertion instead of a hang.
  for (int tries = 0; tries < 1000 && h == kNoHandle; ++tries) {
    h = FileOpen(dir.path + "\\cnames.@@@", kOpenReadDenyNone);
    if (h == kNoHandle) usleep(1000);
  }
  ASSERT_GE(h, 0);
  EXPECT_EQ(ReadAll(h), "conference data");
  FileClose(h);
}

TEST(FileOpen, AReadLeaseNeitherWaitsNorIsBroken) {
  TempDir dir;
  WriteFile(dir.Path("f"), "shared");
  // A read lease conflicts only with opening for writing or truncating, so a read-only open leaves
  // it in place.
  kvr::testing::LeaseHolder holder(dir.Path("f"), F_RDLCK);
  if (!holder.Taken()) GTEST_SKIP() << "this host grants no leases";
  const FileHandle h = FileOpen(dir.Path("f"), kOpenReadDenyNone);
  ASSERT_GE(h, 0);
  EXPECT_EQ(ReadAll(h), "shared");
  FileClose(h);
  EXPECT_FALSE(holder.GaveUp(0.2));
}

TEST(LastOpenOutcome, SaysWhyAndWhichSpelling) {
  TempDir dir;
  WriteFile(dir.Path("CNAMES.ADD"), "x");
  // On success the path is the spelling that opened; when every spelling is missing, it is the
  // given one with '/' for each backslash. ENOTDIR stops at the first spelling. The name of 5000
  // bytes does not fit the path buffer, and its empty path here means that the path is not
  // compared.
  struct Case {
    std::string name;
    int error;
    std::string path;
  } const cases[] = {
      {dir.path + "\\cnames.@@@", ENOENT, dir.path + "/cnames.@@@"},
      {dir.path + "\\cnames.ADD", 0, dir.path + "/CNAMES.ADD"},
      {dir.path + "/nowhere\\cnames.ADD", ENOENT, dir.path + "/nowhere/cnames.ADD"},
      {dir.path + "/CNAMES.ADD/x", ENOTDIR, dir.path + "/CNAMES.ADD/x"},
      {std::string(5000, 'n'), ENAMETOOLONG, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 80));
    const FileHandle h = FileOpen(c.name, kOpenReadDenyNone);
    const OpenOutcome outcome = LastOpenOutcome();
    EXPECT_EQ(outcome.host_error, c.error);
    if (!c.path.empty()) {
      EXPECT_EQ(std::string(outcome.host_path), c.path);
    }
    // Cases that opened nothing pass kNoHandle, which FileClose ignores.
    FileClose(h);
  }
}

// As an unprivileged user (root may read anything), a file without read permission.
[[noreturn]] void OpenWithoutPermission(const std::string& path) {
  // The user change cannot be undone, so this has to run in the child process of a death test.
  // Exit code 2 means the change failed, 9 that the open gave EACCES, and 3 any other outcome.
  if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
  const FileHandle h = FileOpen(path, kOpenReadDenyNone);
  _exit(h == kNoHandle && LastOpenOutcome().host_error == EACCES ? 9 : 3);
}

TEST(LastOpenOutcomeDeathTest, NoPermissionIsEacces) {
  TempDir dir;
  // Other users must be able to search the directory, or EACCES could come from it instead of from
  // the file.
  chmod(dir.path.c_str(), 0755);
  WriteFile(dir.Path("secret"), "x");
  chmod(dir.Path("secret").c_str(), 0);
  EXPECT_EXIT(OpenWithoutPermission(dir.Path("secret")), ::testing::ExitedWithCode(9), "");
}

TEST(FileIsRegular, OnlyForPlainFiles) {
  TempDir dir;
  WriteFile(dir.Path("plain"), "x");
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0755), 0);
  // Each of these opens for reading, so it is the file type from fstat that decides. "/dev/null"
  // is a character device.
  struct Case {
    std::string name;
    bool regular;
  } const cases[] = {
      {dir.Path("plain"), true},
      {dir.Path("fifo"), false},
      {dir.Path("sub"), false},
      {"/dev/null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileHandle h = FileOpen(c.name, kOpenReadDenyNone);
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileIsRegular(h), c.regular);
    FileClose(h);
  }
  EXPECT_FALSE(FileIsRegular(kNoHandle));
}

TEST(FileDirectoryIdentify, IsTheDirectoryBeforeTheLastSeparator) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("up").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.Path("up").c_str(), dir.Path("link").c_str()), 0);
  struct stat up = {}, root = {};
  stat(dir.Path("up").c_str(), &up);
  stat("/", &root);
  // None of the named files exists, as only the directory part is looked up. stat follows the
  // link, so it gives the inode of "up". Cutting "up//cnames.ADD" at its last '/' leaves "up/",
  // the same directory.
  struct Case {
    std::string name;
    bool found;
    ino_t inode;
  } const cases[] = {
      {dir.Path("up") + "\\cnames.@@@", true, up.st_ino},
      {dir.Path("link") + "\\cnames.ADD", true, up.st_ino},
      {dir.Path("up") + "\\\\cnames.ADD", true, up.st_ino},
      {"\\cnames.@@@", true, root.st_ino},
      {dir.Path("missing") + "\\cnames.@@@", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileIdentity id = {};
    EXPECT_EQ(FileDirectoryIdentify(c.name, &id), c.found);
    if (c.found) {
      EXPECT_EQ(id.inode, static_cast<uint64_t>(c.inode));
    }
  }
}

}  // namespace
}  // namespace kvr

namespace kvr {
namespace {

TEST(LastReadError, TellsAFailedReadFromTheEndOfTheFile) {
  TempDir dir;
  WriteFile(dir.Path("f"), "abc");
  ASSERT_EQ(mkfifo(dir.Path("p").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.Path("d").c_str(), 0700), 0);
  // A delivered count of 0 is ambiguous by itself; the error tells the end of the file (0) from a
  // failure. Reading at 9 in a file of 3 bytes is still the end, not an error.
  struct Case {
    const char* name;
    int32_t position;
    uint16_t delivered;
    int error;
  } const cases[] = {
      {"f", 0, 3, 0},  // fewer bytes than asked: not a failure
      {"f", 3, 0, 0},  // at the end
      {"f", 9, 0, 0},  // past the end
      {"p", 0, 0, kHostErrnoNotRegular},
      {"d", 0, 0, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " at " << c.position);
    const FileHandle h = FileOpen(dir.Path(c.name), kOpenReadDenyNone);
    ASSERT_GE(h, 0);
    uint8_t buffer[8];
    FileSeek(h, kSeekFromStart, c.position);
    EXPECT_EQ(FileRead(h, buffer, 8), c.delivered);
    EXPECT_EQ(LastReadError(), c.error);
    FileClose(h);
  }
  // The null buffer is never touched, because FileRead clears the error and then returns on the
  // negative handle.
  FileRead(kNoHandle, nullptr, 8);
  EXPECT_EQ(LastReadError(), 0);  // the failure before is not kept
}

TEST(FileHostPath, IsTheSpellingTheLookupFinds) {
  TempDir dir;
  WriteFile(dir.Path("CNAMES.@@@"), "x");
  // The result points into the shared path buffer, which the next lookup overwrites, so it is
  // copied into a string at once.
  EXPECT_EQ(std::string(FileHostPath(dir.path + "\\cnames.@@@")), dir.Path("CNAMES.@@@"));
  // With no spelling present, the given one comes back, its case kept.
  EXPECT_EQ(std::string(FileHostPath(dir.path + "\\cnames.ADD")), dir.Path("cnames.ADD"));
}

}  // namespace
}  // namespace kvr
