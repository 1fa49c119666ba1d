/*
 * Runs the full dump against a small set of CNAMES files in a temporary directory and compares
 * both outputs, the file's bytes and the in-memory screen. The fixture starts the console, sets a
 * colour and writes the records; Run then sets the program-wide StartNo and StopNo that the dump
 * depends on. BuildDumpLine is also checked alone, without files or console.
 */
#include "reports/full_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "runtime/parse_number.h"
#include "testing/cnames_fixture.h"
#include "testing/program_arguments.h"
#include "testing/screen_text.h"
#include "testing/temp_dir.h"

namespace kvr {
namespace {

using kvr::testing::FixtureCnames;
using kvr::testing::ProgramArguments;
using kvr::testing::ReadFile;
using kvr::testing::RowTrimmed;
using kvr::testing::TempDir;
using kvr::testing::WriteCnames;

TEST(BuildDumpLine, NumberSpaceAndLine) {
  ListingLine line{};
  line.length = 7;
  std::memcpy(line.text, "ABCChat", 7);
  char out[kMaxDumpLine];
  EXPECT_EQ(std::string(out, BuildDumpLine(12, line, out)), "    12 ABCChat");
  line.length = kMaxListingLine;
  // The longest dump line: 6 for the counter field, 1 space and 61 for the listing line.
  EXPECT_EQ(BuildDumpLine(32767, line, out), 68u);
}

class DumpConferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleStartInMemory(80, 25, nullptr);
    SetTextColor(12);
    // Record 2 has neither name nor text, so its line is empty, and no record 5 is given. These
    // are the two numbers that go to the counter instead of the file.
    WriteCnames(dir_.path, {548,
                            6,
                            {{0, "ZERO", 0, "never"},
                             {1, "ONE", 9, "x"},
                             {2, "", 0, ""},
                             {3, "THREE", 255, "y"},
                             {4, "FOUR", 1, "z"}}});
  }
  RunResult Run(const std::string& start, const std::string& stop = "1") {
    ProgramArguments args({dir_.path, start, stop, "D", out_});
    // Takes the same low 16 bits, signed, that the messages report, so "40000" becomes -25536
    // here.
    StartNo = ToConferenceNo(ParseNumber(start));
    StopNo = ToConferenceNo(ParseNumber(stop));
    return DumpConferences(out_.c_str());
  }
  // Must stay declared before out_, whose initializer uses it; members are initialized in order of
  // declaration.
  TempDir dir_;
  std::string out_ = dir_.Path("dump.txt");
};

// Start 3 with stop -7 still dumps 1 to 3. Number 0 is left out because the loop begins at 1, and
// 4 because it is above start.
TEST_F(DumpConferencesTest, DumpsOneToStartWhateverStopAndType) {
  EXPECT_EQ(Run("3", "-7").end, RunEnd::kDone);
  EXPECT_EQ(ReadFile(out_), "     1 ONEx\r\n     3 THREEy\r\n");
  const Screen& s = ConsoleScreen();
  EXPECT_EQ(RowTrimmed(s, 1), "     1 ONEx");
  EXPECT_EQ(RowTrimmed(s, 2), "     3 THREEy");
  // 13 columns are the full length of "     3 THREEy": 6 + 1 + 6.
  for (int x = 1; x <= 13; ++x)
    EXPECT_EQ(CellAt(s, x, 2).attr, 0x0C);  // in the colour set before
  EXPECT_EQ(s.attr, 0x0C);
}

// ONE takes row 1. Counter 2 appears on row 2 and is overwritten there by THREE, FOUR takes row 3,
// and counter 5 stays on row 4 with the cursor back in column 1.
TEST_F(DumpConferencesTest, CounterShowsTheEmptyNumbers) {
  Run("5");
  EXPECT_EQ(RowTrimmed(ConsoleScreen(), 4), "     5");
  EXPECT_EQ(ConsoleScreen().y, 4);
  EXPECT_EQ(ConsoleScreen().x, 1);
}

TEST_F(DumpConferencesTest, NoCountGivesAnEmptyFile) {
  for (const char* start : {"0", "-5", "x", "40000", "+"}) {
    SCOPED_TRACE(start);
    // Old content makes the empty result meaningful: it shows that creating the file discards what
    // was there, even when no line follows.
    testing::WriteFile(out_, "old");
    ConsoleStartInMemory(80, 25, nullptr);
    EXPECT_EQ(Run(start).end, RunEnd::kDone);
    EXPECT_EQ(ReadFile(out_), "");
    EXPECT_EQ(RowTrimmed(ConsoleScreen(), 1), "");
  }
}

}  // namespace
}  // namespace kvr
