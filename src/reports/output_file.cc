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

}  // namespace kvr
