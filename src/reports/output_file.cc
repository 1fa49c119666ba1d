// Creates the output file, keeping the conference files safe from a mistyped name: it may neither
// overwrite them nor, under one of their names in another letter case, come before them in their
// lookup.
#include "reports/output_file.h"

#include "cnames/fetch.h"
#include "cnames/record_format.h"

namespace kvr {

TextFile OutputFile;

namespace {

// The CNAMES files' names without their separator.
constexpr const char* kCnamesNames[] = {kNameFileSuffix + 1, kAddFileSuffix + 1};

}  // namespace

void CreateOutputFile(const char* name, CodeLocation where) {
  FileIdentity keep[2];
  OutputGuard guard;
  guard.keep = keep;
  guard.keep_count = CnamesIdentities(keep);
  guard.has_directory = CnamesDirectoryIdentity(&guard.directory);
  guard.names = kCnamesNames;
  guard.name_count = 2;
  TextRewrite(OutputFile, name, guard);
  IoCheck(where);
}

void WriteOutputLine(std::string_view text, CodeLocation where) {
  TextWrite(OutputFile, text);
  TextWriteLineEnd(OutputFile);
  IoCheck(where);
}

void CloseOutputFile(CodeLocation where) {
  TextClose(OutputFile);
  IoCheck(where);
}

}  // namespace kvr
