/*
 * Records notes and compares the lines they format to, covering duplicates, the limits on number
 * and length, and quoting. The notes live in buffers shared by the whole process, so the fixture
 * clears them before and after each test.
 */
#include "runtime/end_notes.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/host_facts.h"

namespace kvr {
namespace {

class EndNotesTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearEndNotes(); }
  void TearDown() override { ClearEndNotes(); }
  static std::string Line(int i) {
    // Static to keep this large buffer off the stack; the returned string is a copy, so a later
    // call leaves it intact.
    static char out[kEndNoteLineSize];
    return std::string(out, FormatEndNote(i, out));
  }
};

TEST_F(EndNotesTest, OneLinePerSubjectWithTheFirstReasonMet) {
  NoteOnce("a/cnames.@@@", ENOENT);
  NoteOnce("a/cnames.ADD", EMFILE);
  NoteOnce("a/cnames.@@@", EACCES);
  NoteOnce("a/cnames.ADD", kHostErrnoNotRegular);
  ASSERT_EQ(EndNoteCount(), 2);
  EXPECT_EQ(Line(0), "kvr_dmp: a/cnames.@@@: No such file or directory\n");
  EXPECT_EQ(Line(1), "kvr_dmp: a/cnames.ADD: Too many open files\n");
  EXPECT_EQ(Line(2), "");
}

TEST_F(EndNotesTest, KeepsAtMostTheirNumberAndCutsLongSubjects) {
  // Seven different subjects are offered; the first four fill the table.
  for (int i = 0; i < kMaxEndNotes + 3; ++i)
    NoteOnce("file" + std::to_string(i), ENOENT);
  EXPECT_EQ(EndNoteCount(), kMaxEndNotes);
  ClearEndNotes();
  const std::string long_subject(kEndNoteSubjectSize + 50, 'p');
  NoteOnce(long_subject, kHostErrnoNotRegular);
  // The 4250 bytes above were cut to 4200 when stored, so this subject matches them and its ENOENT
  // is dropped.
  NoteOnce(long_subject.substr(0, kEndNoteSubjectSize), ENOENT);  // the same once cut
  ASSERT_EQ(EndNoteCount(), 1);
  EXPECT_EQ(Line(0),
            "kvr_dmp: " + std::string(kEndNoteSubjectSize, 'p') + ": not a regular file\n");
}

TEST_F(EndNotesTest, AFileNameIsQuotedAndALineStandsAsItIs) {
  // The line feed would let the rest of the name pass for a note of its own; quoted, it stays
  // visible within one line.
  NoteFileOnce("a\nkvr_dmp: b/cnames.@@@", ENOENT);
  NoteFileOnce("plain/cnames.ADD", EACCES);
  NoteOnce("write error", ENOSPC);
  NoteLine("Usage: x\nTry it.\n");
  NoteLine("Usage: x\nTry it.\n");  // the same line once
  ASSERT_EQ(EndNoteCount(), 4);
  EXPECT_EQ(Line(0), "kvr_dmp: 'a'$'\\n''kvr_dmp: b/cnames.@@@': No such file or directory\n");
  EXPECT_EQ(Line(1), "kvr_dmp: plain/cnames.ADD: Permission denied\n");
  EXPECT_EQ(Line(2), "kvr_dmp: write error: No space left on device\n");
  EXPECT_EQ(Line(3), "Usage: x\nTry it.\n");
}

TEST_F(EndNotesTest, ALongNameQuotedAtWorstFitsTheLine) {
  const std::string worst(kEndNoteSubjectSize, '\x01');
  NoteFileOnce(worst, kHostErrnoNotRegular);
  const std::string line = Line(0);
  EXPECT_LE(line.size(), kEndNoteLineSize);
  // The last 21 bytes are the whole reason with its line end, so the long name has not pushed them
  // out.
  EXPECT_EQ(line.substr(line.size() - 21), ": not a regular file\n");
}

}  // namespace
}  // namespace kvr
