// The reports' output file: created keeping the conference files safe from a mistyped name (it may
// neither overwrite them nor, under one of their names in another letter case, come before them in
// their lookup), then written, closed or written out at the end, each operation tried again after
// the console's wait while the file would wait.
#include "reports/output_file.h"

#include "cnames/fetch.h"
#include "cnames/record_format.h"
#include "reports/report_step.h"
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
  const IoStatus created =
      UntilDone([&] { return TextRewrite(OutputFile, name, guard); }, &OutputFile.fd);
  return IoTest(created, OutputFile, where);
}

RunResult WriteOutputLine(std::string_view text, CodeLocation where) {
  IoStatus status = UntilDone([text] { return TextWrite(OutputFile, text); }, &OutputFile.fd);
  const bool text_taken = status == IoStatus::kDone;
  if (text_taken) status = UntilDone([] { return TextWriteLineEnd(OutputFile); }, &OutputFile.fd);
  // The screen shows the line already: the end writes it out with the lines before it.
  if (status == IoStatus::kInterrupted) TextKeepLine(OutputFile, text, text_taken);
  return IoTest(status, OutputFile, where);
}

RunResult CloseOutputFile(CodeLocation where) {
  return IoTest(UntilDone([] { return TextClose(OutputFile); }, &OutputFile.fd), OutputFile, where);
}

void FlushOutputAtEnd(EndWait& give_up) {
  UntilDone(
      [&give_up] {
        size_t taken = 0;
        const IoStatus status = TextFlushWholeLines(OutputFile, &taken);
        if (taken > 0) EndWaitProgress(give_up);
        return status;
      },
      &OutputFile.fd, &give_up);
}

}  // namespace kvr
