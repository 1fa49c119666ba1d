// The reports' output text file, refused when it would overwrite a CNAMES file.
#pragma once

#include "runtime/io_check.h"
#include "runtime/text_file.h"

namespace kvr {

// The one output file of the run; its lines reach the disk at a break or a run-time error too.
extern TextFile OutputFile;

// Creates or truncates OutputFile under name (used whole) unless it is one of the CNAMES files
// the fetch reads; then the I/O test at where.
void CreateOutputFile(const char* name, CodeLocation where);

}  // namespace kvr
