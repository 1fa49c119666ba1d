// Creates the output file, keeping the conference files safe from a mistyped name: it may neither
// overwrite them nor, under one of their names in another letter case, come before them in their
// lookup.
#include "reports/output_file.h"

#include "cnames/fetch.h"
#include "cnames/record_format.h"
#include "runtime/io_check.h"

namespace kvr {

TextFile OutputFile;

namespace {

// The CNAMES files' names without their separator.
constexpr const char* kCnamesNames[] = {kNameFileSuffix + 1, kAddFileSuffix + 1};

}  // namespace

RunResult CreateOutputFile(const char* name, CodeLocation where) {
  FileIdentity keep[2];
  OutputGuard guard;
  guard.keep = keep;
  guard.keep_count = CnamesIdentities(keep);
  guard.has_directory = CnamesDirectoryIdentity(&guard.directory);
  guard.names = kCnamesNames;
  guard.name_count = 2;
  return IoTest(TextRewrite(OutputFile, name, guard), OutputFile, where);
}

RunResult WriteOutputLine(std::string_view text, CodeLocation where) {
  IoStatus status = TextWrite(OutputFile, text);
  if (status == IoStatus::kDone) status = TextWriteLineEnd(OutputFile);
  return IoTest(status, OutputFile, where);
}

RunResult CloseOutputFile(CodeLocation where) {
  return IoTest(TextClose(OutputFile), OutputFile, where);
}

}  // namespace kvr
