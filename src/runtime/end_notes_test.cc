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
  for (int i = 0; i < kMaxEndNotes + 3; ++i)
    NoteOnce("file" + std::to_string(i), ENOENT);
  EXPECT_EQ(EndNoteCount(), kMaxEndNotes);
  ClearEndNotes();
  const std::string long_subject(kEndNoteSubjectSize + 50, 'p');
  NoteOnce(long_subject, kHostErrnoNotRegular);
  NoteOnce(long_subject.substr(0, kEndNoteSubjectSize), ENOENT);  // the same once cut
  ASSERT_EQ(EndNoteCount(), 1);
  EXPECT_EQ(Line(0),
            "kvr_dmp: " + std::string(kEndNoteSubjectSize, 'p') + ": not a regular file\n");
}

}  // namespace
}  // namespace kvr
