/*
 * Exercises the fetch of one conference against real file pairs written to a temporary directory,
 * checking the shared NameRecord and AddRecord buffers after each call. The fixture points program
 * argument 1 at that directory, and each test then writes, cuts, replaces or removes the files
 * before fetching. Many tests fetch a good conference first, because the buffers outlive a call
 * and a failed fetch must wipe them. Notes and leases are tested in child processes, which report
 * through standard error or their exit code.
 */
#include "cnames/fetch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cnames/record_format.h"
#include "runtime/arguments.h"
#include "runtime/end_notes.h"
#include "testing/cnames_fixture.h"
#include "testing/lease_holder.h"
#include "testing/program_arguments.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::FixtureCnames;
using kvr::testing::TempDir;
using kvr::testing::WriteFile;

// SetUp gives the directory a trailing backslash and the fetch appends a suffix that begins with
// its own, so the doubled separator is covered too; a test may call UseDirectory again with a path
// that has none.
class FetchConferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDirectory(dir_.path + "\\"); }

  // The fetch takes its directory from argument 1.
  void UseDirectory(const std::string& directory) {
    directory_ = directory;
    static char prog[] = "kvr_dmp";
    argv_[0] = prog;
    // Points into directory_, so the string has to be assigned first and must not change while the
    // arguments are in use.
    argv_[1] = directory_.data();
    argv_[2] = nullptr;
    SetProgramArguments(2, argv_);
  }

  // Takes all 13 bytes, NULs included, so bytes left behind a short name make the comparison fail;
  // expected values therefore go through Padded.
  std::string Name() const { return std::string(reinterpret_cast<const char*>(NameRecord), 13); }
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(AddRecord + kAddTextOffset), kAddTextSize);
  }
  bool BuffersEmpty() const {
    for (uint8_t b : NameRecord) {
      if (b != 0) return false;
    }
    for (uint8_t b : AddRecord) {
      if (b != 0) return false;
    }
    return true;
  }
  // s must not be longer than n: the subtraction is unsigned and would wrap to a huge length.
  static std::string Padded(const std::string& s, size_t n) {
    return s + std::string(n - s.size(), '\0');
  }

  TempDir dir_;
  std::string directory_;
  char* argv_[3];
};

// Conference 2 is the last record, so cutting bytes off either file's end damages it first while
// conference 1 stays whole.
const FixtureCnames kThree = {
    548, -1, {{0, "ZERO", 0, "first"}, {1, "ONE", 3, "second"}, {2, "TWO", 5, "third"}}};

TEST_F(FetchConferenceTest, ReadsConferenceNFromBothFiles) {
  // 13 is the smallest size that still holds a whole name, 548 the size that exactly fills the
  // buffer. At size 14, conference 1 starts at 1 * 14 + 2 = 16.
  for (int size : {13, 14, 100, 548}) {
    SCOPED_TRACE(size);
    FixtureCnames set = kThree;
    set.record_size = size;
    WriteCnames(dir_.path, set);
    FetchConference(1, NameRecord, AddRecord);
    EXPECT_EQ(Name(), Padded("ONE", 13));
    EXPECT_EQ(AddRecord[kConfTypeOffset], 3);
    EXPECT_EQ(Text(), Padded("second", 48));
    // Going back to a lower number works because each fetch opens the files anew and seeks from
    // the start.
    FetchConference(0, NameRecord, AddRecord);
    EXPECT_EQ(Name(), Padded("ZERO", 13));
  }
}

TEST_F(FetchConferenceTest, LongerRecordsGiveTheirFirst548Bytes) {
  FixtureCnames set = kThree;
  set.record_size = 1000;
  WriteCnames(dir_.path, set);
  FetchConference(2, NameRecord, AddRecord);
  EXPECT_EQ(Name(), Padded("TWO", 13));
  // The buffer's last byte comes from the file, so the read was capped at 548 and not shorter.
  EXPECT_EQ(NameRecord[547], 0xEE);
}

TEST_F(FetchConferenceTest, ShortRecordsLeaveTheRestOfTheNameNul) {
  // Conference 1 starts at 1 * 5 + 2 = 7 and gives the five bytes IJKLM; the fetch clears the 543
  // after them.
  FixtureCnames set = {5, -1, {{0, "ABCDEFGH", 1, "x"}, {1, "IJKLMNOP", 2, "y"}}};
  WriteCnames(dir_.path, set);
  FetchConference(1, NameRecord, AddRecord);
  EXPECT_EQ(Name(), Padded("IJKLM", 13));
  // With size 0 the name read wants no bytes and so counts as complete: the name is empty, yet the
  // add record is still delivered.
  set.record_size = 0;
  WriteCnames(dir_.path, set);
  FetchConference(1, NameRecord, AddRecord);
  EXPECT_EQ(Name(), Padded("", 13));
  EXPECT_EQ(Text(), Padded("y", 48));
}

TEST_F(FetchConferenceTest, LastRecordCutShortLeavesBuffersEmpty) {
  const std::string name = NameFileBytes(kThree), add = AddFileBytes(kThree);
  for (size_t cut = 1; cut <= 548; ++cut) {
    SCOPED_TRACE(cut);
    WriteFile(dir_.Path("cnames.@@@"), name.substr(0, name.size() - cut));
    WriteFile(dir_.Path("cnames.ADD"), add);
    FetchConference(1, NameRecord, AddRecord);  // a whole record first: nothing stale may stay
    FetchConference(2, NameRecord, AddRecord);
    ASSERT_TRUE(BuffersEmpty());
  }
  // Here the name record has already been read in full when the add record falls short, so the
  // fetch must wipe both.
  for (size_t cut = 1; cut <= 256; ++cut) {
    SCOPED_TRACE(cut);
    WriteFile(dir_.Path("cnames.@@@"), name);
    WriteFile(dir_.Path("cnames.ADD"), add.substr(0, add.size() - cut));
    FetchConference(1, NameRecord, AddRecord);
    FetchConference(2, NameRecord, AddRecord);
    ASSERT_TRUE(BuffersEmpty());
  }
}

TEST_F(FetchConferenceTest, WhatCannotBeReadIsAnEmptyConference) {
  const std::string name = NameFileBytes(kThree), add = AddFileBytes(kThree);
  // Conference 3 would start at 3 * 548 + 2 = 1646, just where the name file ends; -1 gives -546,
  // which is refused before any seek.
  struct Case {
    const char* what;
    std::string name_file, add_file;
    int n;
  } const cases[] = {
      {"past the end", name, add, 3},
      {"far past the end", name, add, 32767},
      {"negative", name, add, -1},
      {"most negative", name, add, -32768},
      {"empty name file", "", add, 0},
      {"one-byte header", name.substr(0, 1), add, 0},
      {"header alone", name.substr(0, 2), add, 0},
      {"empty add file", name, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_.Path("cnames.@@@"), c.name_file);
    WriteFile(dir_.Path("cnames.ADD"), c.add_file);
    // With whole files this fills both buffers, so the check below also proves that the failing
    // fetch clears them.
    FetchConference(0, NameRecord, AddRecord);
    FetchConference(static_cast<ConferenceNo>(c.n), NameRecord, AddRecord);
    EXPECT_TRUE(BuffersEmpty());
  }
  WriteCnames(dir_.path, kThree);
  unlink(dir_.Path("cnames.ADD").c_str());
  FetchConference(0, NameRecord, AddRecord);
  EXPECT_TRUE(BuffersEmpty());
  UseDirectory(dir_.Path("nowhere"));
  FetchConference(0, NameRecord, AddRecord);
  EXPECT_TRUE(BuffersEmpty());
}

TEST_F(FetchConferenceTest, ReplacedFileIsReadWithItsNewRecordSize) {
  WriteCnames(dir_.path, kThree);
  FetchConference(2, NameRecord, AddRecord);
  EXPECT_EQ(Name(), Padded("TWO", 13));
  FixtureCnames smaller = kThree;
  // The header is read at every fetch, so conference 2 moves from offset 1098 to 2 * 20 + 2 = 42.
  smaller.record_size = 20;
  smaller.conferences[2].name = "NEW TWO";
  WriteCnames(dir_.path, smaller);
  FetchConference(2, NameRecord, AddRecord);
  EXPECT_EQ(Name(), Padded("NEW TWO", 13));
}

TEST_F(FetchConferenceTest, UpperCaseFilesFromDosMediaAreFound) {
  WriteCnames(dir_.path, kThree, "CNAMES.@@@", "CNAMES.ADD");
  FetchConference(1, NameRecord, AddRecord);
  EXPECT_EQ(Name(), Padded("ONE", 13));
}

TEST_F(FetchConferenceTest, HighestNumberWithLargestRecordsReadsAtTheExactOffset) {
  // 32767 * 65535 + 2 = 2,147,385,347: a sparse file reaching just past it.
  const int fd = open(dir_.Path("cnames.@@@").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const uint8_t header[2] = {0xFF, 0xFF};
  ASSERT_EQ(pwrite(fd, header, 2, 0), 2);
  std::string record(548, 'N');
  // Only 548 bytes are needed although the header declares 65535, since the fetch reads no more
  // than the buffer holds.
  ASSERT_EQ(pwrite(fd, record.data(), record.size(), 2147385347), 548);
  close(fd);
  FixtureCnames add_only = {548, 32768, {{32767, "", 4, "last"}}};
  WriteFile(dir_.Path("cnames.ADD"), AddFileBytes(add_only));
  FetchConference(32767, NameRecord, AddRecord);
  EXPECT_EQ(Name(), std::string(13, 'N'));
  EXPECT_EQ(Text(), Padded("last", 48));
}

// Fetches conferences 0 to 2 from a directory set up by prepare, then writes the notes recorded
// to standard error, each once.
template <typename Prepare>
[[noreturn]] void FetchAndSayNotes(const std::string& dir, Prepare prepare) {
  // The child normally starts as a fork of the test process, so notes recorded there earlier have
  // to go first.
  ClearEndNotes();
  prepare(dir);
  static std::string directory = dir;
  static char prog[] = "kvr_dmp";
  static char* argv[] = {prog, directory.data(), nullptr};
  SetProgramArguments(2, argv);
  // Three fetches meet the same missing files, so a note repeated per fetch would show in the
  // output.
  for (ConferenceNo n = 0; n < 3; ++n)
    FetchConference(n, NameRecord, AddRecord);
  static char line[kEndNoteLineSize];
  for (int i = 0; i < EndNoteCount(); ++i)
    (void)!write(2, line, FormatEndNote(i, line));
  _exit(0);
}

TEST(FetchConferenceDeathTest, NamesEachFileThatCannotBeOpenedOnceWithTheFirstReason) {
  // Whether a file is a regular one is looked at once per run; the real program's tests see that.
  TempDir dir;
  const std::string d = dir.path;
  // The anchors make the pattern cover the whole output: an extra, missing or reordered note
  // fails.
  EXPECT_EXIT(FetchAndSayNotes(d + "/nowhere", [](const std::string&) {}),
              ::testing::ExitedWithCode(0),
              "^kvr_dmp: " + d +
                  "/nowhere/cnames.@@@: No such file or directory\n"
                  "kvr_dmp: " +
                  d + "/nowhere/cnames.ADD: No such file or directory\n$");
  EXPECT_EXIT(FetchAndSayNotes(d + "/half",
                               [](const std::string& at) {
                                 mkdir(at.c_str(), 0755);
                                 // The upper-case name file is found by the fallback lookup and
                                 // earns no note, which leaves only the add file to be named.
                                 WriteCnames(at, kThree, "CNAMES.@@@", "cnames.ADD");
                                 unlink((at + "/cnames.ADD").c_str());
                               }),
              ::testing::ExitedWithCode(0),
              "^kvr_dmp: " + d + "/half/cnames.ADD: No such file or directory\n$");
  EXPECT_EXIT(FetchAndSayNotes(d + "/whole",
                               [](const std::string& at) {
                                 mkdir(at.c_str(), 0755);
                                 WriteCnames(at, kThree);
                               }),
              ::testing::ExitedWithCode(0), "^$");
}

// A holder that keeps its write lease on the name file: the fetch's open would wait. 7 when the
// fetch then gives kWouldWait, an empty conference and no note.
int FetchAgainstAHolderThatKeepsItsLease(const std::string& directory) {
  kvr::testing::LeaseHolder holder(directory + "/cnames.@@@", F_WRLCK, false);
  // A lease that was not granted gives the success code as well, since there is nothing to test
  // then.
  if (!holder.Taken()) return 7;
  const kvr::testing::ProgramArguments args({directory});
  // Codes 3, 4 and 5 tell a wrong status, leftover bytes and an unwanted note apart.
  if (FetchConference(1, NameRecord, AddRecord) != IoStatus::kWouldWait) return 3;
  for (uint8_t byte : AddRecord) {
    if (byte != 0) return 4;
  }
  return EndNoteCount() == 0 ? 7 : 5;
}

TEST(FetchConferenceDeathTest, ALeaseBeingGivenUpWouldWaitWithAnEmptyConferenceAndNoNote) {
  TempDir dir;
  WriteCnames(dir.path, kThree);
  {
    // The inner block ends the probe before the child takes its own lease on the same file.
    const kvr::testing::LeaseHolder probe(dir.Path("cnames.@@@"), F_WRLCK);
    if (!probe.Taken()) GTEST_SKIP() << "this host grants no leases";
  }
  EXPECT_EXIT(_exit(FetchAgainstAHolderThatKeepsItsLease(dir.path)), ::testing::ExitedWithCode(7),
              "");
}

TEST(ToConferenceNo, KeepsTheLow16Bits) {
  struct Case {
    int32_t value;
    // Values from 32768 to 65535 come out 65536 lower, so 65535 gives -1; INT32_MIN has only its
    // top bit set, so its low half is 0.
    int n;
  } const cases[] = {{65537, 1},      {40000, -25536}, {-1, -1}, {65535, -1},
                     {32768, -32768}, {INT32_MIN, 0},  {-5, -5}, {0x7FFF, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ToConferenceNo(c.value), c.n);
  }
}

}  // namespace
}  // namespace kvr
