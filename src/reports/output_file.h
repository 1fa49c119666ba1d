// The reports' output text file, refused when it would overwrite or hide a CNAMES file.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/end_wait.h"
#include "runtime/run_result.h"
#include "runtime/text_file.h"

namespace kvr {

// Where a report's file operations stand in the run-time error report: the report's segment, and
// offset 0010 for the creation, 0020 for a write, 0030 for the close.
struct ReportLocations {
  CodeLocation create, write, close;
};
constexpr ReportLocations LocationsOf(uint16_t segment) {
  return {{segment, 0x0010}, {segment, 0x0020}, {segment, 0x0030}};
}

// The one output file of the run; the end of a run that did not close it writes out its whole
// lines.
extern TextFile OutputFile;

// Creates or truncates OutputFile under name (used whole) unless it is one of the CNAMES files
// the fetch reads, or its final target lies in their directory (by any path or link) under the
// name cnames.@@@ or cnames.ADD in any letter case, which the fetch's lookup would find first;
// then the I/O test at where (error 5 for such a name, nothing created or truncated). kGoOn when
// the file is open, else how the run ends (io_check.h). A FIFO with no reader yet is tried again
// on a short timer, the terminal fed meanwhile, until it has one or a break or an ending signal
// comes.
RunResult CreateOutputFile(const char* name, CodeLocation where);

// Adds text and CR LF to OutputFile, waiting (the terminal fed) while the file takes nothing; a
// break or an ending signal that ends that wait leaves the line held for the end's write-out (the
// screen shows it). Then the I/O test at where.
RunResult WriteOutputLine(std::string_view text, CodeLocation where);

// Closes OutputFile, writing out what it holds, waiting as WriteOutputLine does; then the I/O
// test at where.
RunResult CloseOutputFile(CodeLocation where);

// At the end of a run that did not close OutputFile: writes out the whole lines it holds (never
// part of a line, nothing after a failure), waiting while its reader keeps taking them: the end
// gives up once the file took nothing for give_up's time, or when a break or an ending signal
// arrives after give_up began.
void FlushOutputAtEnd(EndWait& give_up);

}  // namespace kvr
