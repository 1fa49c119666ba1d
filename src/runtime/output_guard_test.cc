/*
 * Checks the two steps of the name rule separately: cutting a path at its last slash, and
 * comparing a component with a guard's names.
 */
#include "runtime/output_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

TEST(PathParts, SplitAtTheLastSlash) {
  // In each row directory followed by last gives path again, so the cut loses no byte.
  struct Case {
    std::string path, directory, last;
  } const cases[] = {
      {"out.txt", "", "out.txt"},
      {"up/cnames.ADD", "up/", "cnames.ADD"},
      {"/cnames.@@@", "/", "cnames.@@@"},
      {"a//b", "a//", "b"},
      {"dir/", "dir/", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryPart(c.path), c.directory);
    EXPECT_EQ(LastComponent(c.path), c.last);
  }
}

TEST(IsGuardedName, MatchesTheNamesInAnyLetterCaseOnly) {
  static const char* const kNames[] = {"cnames.@@@", "cnames.ADD"};
  OutputGuard guard;
  guard.names = kNames;
  guard.name_count = 2;
  // The literal with \xC1 is split because A and D are hexadecimal digits and would otherwise join
  // the escape.
  struct Case {
    std::string component;
    bool guarded;
  } const cases[] = {
      {"cnames.@@@", true},
      {"CNAMES.@@@", true},
      {"cnames.ADD", true},
      {"cnames.add", true},
      {"CnAmEs.AdD", true},
      {"cnames.ad", false},
      {"cnames.ADD ", false},
      {"xcnames.ADD", false},
      {"cnames.@@@.txt", false},
      {"", false},
      {"cnames", false},
      {"cnames\xC1"
       "ADD",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    EXPECT_EQ(IsGuardedName(guard, c.component), c.guarded);
  }
  // A guard without names matches nothing.
  EXPECT_FALSE(IsGuardedName(OutputGuard{}, "cnames.ADD"));
}

}  // namespace
}  // namespace kvr
