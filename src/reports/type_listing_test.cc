/*
 * Checks the colour and selection rules on their own, then runs the whole listing against CNAMES
 * files in a temporary directory and an in-memory console. Each run is judged by the screen cells,
 * the bytes in the output file and the way it ended. The range and OutputFile are globals shared
 * by the tests, so Run sets both ends of the range each time, and a test that ends with the file
 * open closes it or runs in a child process.
 */
#include "reports/type_listing.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "reports/output_file.h"
#include "runtime/signals.h"
#include "testing/cnames_fixture.h"
#include "testing/program_arguments.h"
#include "testing/screen_text.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::FixtureCnames;
using kvr::testing::ProgramArguments;
using kvr::testing::ReadFile;
using kvr::testing::RowText;
using kvr::testing::RowTrimmed;
using kvr::testing::TempDir;
using kvr::testing::WriteCnames;

// The sum is cut to 8 bits; its low four bits give the colour, and 16 or more sets the blink bit
// 0x80. Type 7 gives 16, so 0x80; type 246 gives 255, so 0x8F. Type 250 gives 259, cut to 3, and
// no longer blinks.
TEST(ListingColor, IsTypePlusNineAsSetTextColorTakesIt) {
  struct Case {
    int type;
    uint8_t attr_after;  // SetTextColor on black from 0x07
  } const cases[] = {{0, 0x09}, {1, 0x0A}, {2, 0x0B},   {3, 0x0C},   {4, 0x0D},   {5, 0x0E},
                     {6, 0x0F}, {7, 0x80}, {250, 0x03}, {246, 0x8F}, {247, 0x00}, {255, 0x08}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ConsoleStartInMemory(80, 25, nullptr);
    SetTextColor(ListingColor(static_cast<uint8_t>(c.type)));
    EXPECT_EQ(ConsoleScreen().attr, c.attr_after);
  }
}

// The value 9 is a wildcard as a filter, not as a conference's type: type 9 under filter 0 is
// refused.
TEST(IsListed, NeedsALineAndAMatchingTypeUnlessAllTypes) {
  ListingLine empty{};
  ListingLine some{};
  some.length = 1;
  some.text[0] = 'x';
  EXPECT_TRUE(IsListed(some, 3, 3));
  EXPECT_FALSE(IsListed(some, 4, 3));
  EXPECT_TRUE(IsListed(some, 250, AllTypes));
  EXPECT_FALSE(IsListed(some, 9, 0));
  for (int filter : {0, 3, 5, static_cast<int>(AllTypes)}) {
    SCOPED_TRACE(filter);
    // Type and filter are equal here, so the empty line alone causes the refusal.
    EXPECT_FALSE(IsListed(empty, static_cast<uint8_t>(filter), static_cast<uint8_t>(filter)));
  }
}

class ListConferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleStartInMemory(80, 25, nullptr);
    WriteCnames(dir_.path, kSet);
  }
  // The loop takes its range from StartNo and StopNo and its file and filter as parameters; the
  // "x" arguments play no part in it.
  RunResult Run(int start, int stop, uint8_t filter) {
    ProgramArguments args({dir_.path, "x", "x", "x", out_});
    StartNo = static_cast<ConferenceNo>(start);
    StopNo = static_cast<ConferenceNo>(stop);
    return ListConferences(out_.c_str(), filter);
  }
  // Conference 3 has the type 3 but a name of NULs and no text, so its line is empty and it is
  // passed over even when its type is asked for. Its name is built with a length because a plain
  // literal would end at the first NUL.
  const FixtureCnames kSet = {548,
                              8,
                              {{1, "ONE", 3, "moderated"},
                               {2, "TWO", 4, "open"},
                               {3, std::string("\0\0", 2), 3, ""},
                               {5, "FIVE", 7, "blinks"},
                               {6, "SIX", 250, " cyan"}}};
  TempDir dir_;
  // Must stay declared after dir_: members are initialised in that order, and this one uses the
  // directory's path.
  std::string out_ = dir_.Path("out.txt");
};

// The counter for 0 stands on row 1 until conference 1 overwrites it. The number and the space
// after it, columns 1 to 7, are white; the line from column 8 has colour 3 + 9 = 12, 0x0C.
TEST_F(ListConferencesTest, OneTypeListsItsLinesAndCountsTheRest) {
  EXPECT_EQ(Run(0, 7, 3).end, RunEnd::kDone);
  EXPECT_EQ(ReadFile(out_), "ONEmoderated\r\n");
  const Screen& s = ConsoleScreen();
  EXPECT_EQ(RowTrimmed(s, 1), "     1 ONEmoderated");
  EXPECT_EQ(CellAt(s, 1, 1).attr, 0x0F);
  EXPECT_EQ(CellAt(s, 7, 1).attr, 0x0F);
  EXPECT_EQ(CellAt(s, 8, 1).attr, 0x0C);
  EXPECT_EQ(RowTrimmed(s, 2), "     7");  // the counter of the last number passed over
  EXPECT_EQ(CellAt(s, 6, 2).attr, 0x0B);
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 2);
}

// Conferences 3 and 4 show in the counter on row 3, which conference 5 then overwrites, so the
// rows have no gaps.
TEST_F(ListConferencesTest, AllTypesListsEveryNonEmptyLineInItsColour) {
  Run(1, 6, AllTypes);
  EXPECT_EQ(ReadFile(out_), "ONEmoderated\r\nTWOopen\r\nFIVEblinks\r\nSIX cyan\r\n");
  const Screen& s = ConsoleScreen();
  EXPECT_EQ(RowTrimmed(s, 2), "     2 TWOopen");
  EXPECT_EQ(CellAt(s, 8, 2).attr, 0x0D);
  EXPECT_EQ(RowTrimmed(s, 3), "     5 FIVEblinks");
  EXPECT_EQ(CellAt(s, 8, 3).attr, 0x80);
  EXPECT_EQ(CellAt(s, 8, 4).attr, 0x03);
  EXPECT_EQ(RowTrimmed(s, 5), "");  // 6 was listed last: the cursor is below it
  EXPECT_EQ(s.attr, 0x03);
}

TEST_F(ListConferencesTest, NegativeStartWalksTheNegativeNumbers) {
  Run(-3, -3, AllTypes);
  EXPECT_EQ(RowText(ConsoleScreen(), 1, 1, 6), "    -3");
  EXPECT_EQ(ReadFile(out_), "");
}

// The top of the 16-bit range: the loop must stop on the number itself, since the next one does
// not fit a ConferenceNo.
TEST_F(ListConferencesTest, LastNumber32767EndsTheLoop) {
  EXPECT_EQ(Run(32765, 32767, AllTypes).end, RunEnd::kDone);
  EXPECT_EQ(RowText(ConsoleScreen(), 1, 1, 6), " 32767");
  EXPECT_EQ(ReadFile(out_), "");
}

// Only NULs are dropped when a line is built, so the record's own line feed stands in the file
// before the CR LF that ends the line.
TEST_F(ListConferencesTest, ControlBytesReachTheFileUnchanged) {
  WriteCnames(dir_.path, {548, -1, {{1, "A\rB", 1, "\a\b\n"}}});
  Run(1, 1, 1);
  EXPECT_EQ(ReadFile(out_), "A\rB\a\b\n\r\n");
  EXPECT_EQ(ConsoleScreen().bells, 0);  // sounded and cleared by the drawing
}

// Brings a break about while the console draws conference 2's line (its name, TWO, goes by).
void BreakWhileTwoIsDrawn(const uint8_t* bytes, size_t count) {
  // The number goes out in an earlier write, so TWO first appears with the line itself.
  if (std::string_view(reinterpret_cast<const char*>(bytes), count).find("TWO") !=
      std::string_view::npos)
    raise(SIGINT);
}

// A break during the console write of a listed line ends the listing there: the line is on the
// screen, and neither written to the file nor held for it.
TEST_F(ListConferencesTest, ABreakDuringALinesConsoleWriteLeavesItOnlyOnTheScreen) {
  // Runs in a child process, which keeps the signal handling and the open file out of the other
  // tests. Exit codes 2, 3 and 4 tell a wrong ending, a wrong row and wrong output apart. The
  // file's contents and the bytes still buffered are joined, so conference 2's line would be found
  // in either place.
  EXPECT_EXIT(
      {
        InstallSignalHandling();
        ConsoleStartInMemory(80, 25, BreakWhileTwoIsDrawn);
        if (Run(0, 7, AllTypes).end != RunEnd::kBreak) _exit(2);
        if (RowTrimmed(ConsoleScreen(), 2) != "     2 TWOopen") _exit(3);
        const std::string held(reinterpret_cast<const char*>(OutputFile.buffer), OutputFile.used);
        _exit(ReadFile(out_) + held == "ONEmoderated\r\n" ? 7 : 4);
      },
      ::testing::ExitedWithCode(7), "");
}

// The old contents show that the file is truncated before the range is tested. That return leaves
// OutputFile open, so the test closes it.
TEST_F(ListConferencesTest, StartAboveStopIsAnEmptyRangeAndAnEmptyFile) {
  testing::WriteFile(out_, "old");
  EXPECT_EQ(Run(5, 4, AllTypes).end, RunEnd::kEmptyRange);
  EXPECT_EQ(ReadFile(out_), "");
  TextClose(OutputFile);
}

}  // namespace
}  // namespace kvr
