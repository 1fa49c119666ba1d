// Builds CNAMES file pairs for tests from a readable description.
#pragma once

#include <string>
#include <vector>

namespace kvr::testing {

struct FixtureConference {
  int number;
  std::string name;  // ConfName: its first 13 bytes, NUL-padded
  int type;          // ConfType
  std::string text;  // AddText: its first 48 bytes, NUL-padded
};

struct FixtureCnames {
  int record_size = 548;  // NameRecordSize, written in the header
  int records = -1;       // records in each file; -1: one past the highest number given
  std::vector<FixtureConference> conferences;
};

// The bytes of cnames.@@@ and cnames.ADD for the description. Bytes no report reads are filled
// with non-NUL filler so that a fetch taking them for a name or a text shows.
std::string NameFileBytes(const FixtureCnames& set);
std::string AddFileBytes(const FixtureCnames& set);

// Conferences 1 to 32767, none empty, conference n named "CONF<n>" with type n mod 6 and text
// " text": the largest set, for runs long enough to act on.
FixtureCnames LongSet();

// The file a whole dump of LongSet writes: "%6d CONF%d text" and CR LF for each.
const std::string& LongSetDump();

// Writes both files into dir under the given names.
void WriteCnames(const std::string& dir, const FixtureCnames& set,
                 const std::string& name_file = "cnames.@@@",
                 const std::string& add_file = "cnames.ADD");

// Writes LongSet's two files into dir.
void WriteLongSet(const std::string& dir);

}  // namespace kvr::testing
