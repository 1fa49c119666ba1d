// Creates the output file, keeping the conference files safe from a mistyped name.
#include "reports/output_file.h"

#include "cnames/fetch.h"

namespace kvr {

TextFile OutputFile;

void CreateOutputFile(const char* name, CodeLocation where) {
  FileIdentity keep[2];
  const int keep_count = CnamesIdentities(keep);
  TextRewrite(OutputFile, name, keep, keep_count);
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
