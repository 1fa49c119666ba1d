/*
 * Hands made-up argv arrays to SetProgramArguments and reads them back by number. The arrays are
 * local and writable because the call compacts them in place and keeps pointers into them.
 */
#include "runtime/arguments.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(SetProgramArguments, TakesEachElementWholeAndDropsEmptyOnes) {
  char prog[] = "kvr_dmp", a[] = "C:\\My Host", empty[] = "", b[] = " 1\t", c[] = "\"x y\"";
  char* argv[] = {prog, a, empty, b, empty, c, nullptr};
  // The count of 6 leaves out the closing null; dropping the two empty elements makes b argument 2
  // and c argument 3.
  SetProgramArguments(6, argv);
  ASSERT_EQ(ArgumentCount(), 3);
  EXPECT_EQ(ArgumentText(1), "C:\\My Host");
  EXPECT_EQ(ArgumentText(2), " 1\t");
  EXPECT_EQ(ArgumentText(3), "\"x y\"");
}

TEST(ArgumentText, OutOfRangeIsEmpty) {
  char prog[] = "kvr_dmp", a[] = "x";
  char* argv[] = {prog, a, nullptr};
  SetProgramArguments(2, argv);
  EXPECT_EQ(ArgumentText(0), "");
  EXPECT_EQ(ArgumentText(2), "");
  EXPECT_EQ(ArgumentText(-1), "");
  // A second call replaces the first: the count falls from 1 to 0.
  SetProgramArguments(1, argv);
  EXPECT_EQ(ArgumentCount(), 0);
  EXPECT_EQ(ArgumentText(1), "");
}

TEST(ArgumentText, LongArgumentIsNotCut) {
  std::string long_path(10000, 'p');
  char prog[] = "kvr_dmp";
  char* argv[] = {prog, long_path.data(), nullptr};
  SetProgramArguments(2, argv);
  EXPECT_EQ(ArgumentText(1).size(), 10000u);
}

}  // namespace
}  // namespace kvr
