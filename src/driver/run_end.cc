// The end of a run, in its written order.
#include "driver/run_end.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "reports/output_file.h"
#include "runtime/end_notes.h"
#include "runtime/end_wait.h"
#include "runtime/host_facts.h"
#include "runtime/host_io.h"
#include "runtime/io_check.h"
#include "runtime/process.h"
#include "runtime/quote_name.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

char g_note_line[kEndNoteLineSize];
char g_quoted_name[QuotedNameRoom(kEndNoteSubjectSize)];

// A text that cannot be written is dropped: the end goes on.
void Write(int fd, std::string_view text) {
  HostWriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// "kvr_dmp: <file>: <reason>" in one write, so that lines of other writers cannot come between
// its parts.
void WriteErrorLine(const RunResult& result) {
  size_t n = 0;
  auto append = [&n](std::string_view text) {
    const size_t room = kEndNoteLineSize - n;
    const size_t take = text.size() < room ? text.size() : room;
    // By hand, not string_view::copy, whose range check would bring in the C++ run-time library.
    std::memcpy(g_note_line + n, text.data(), take);
    n += take;
  };
  append("kvr_dmp: ");
  if (result.file_name != nullptr) {
    // Quoted, so that no byte of the name can act on the terminal or start a line of its own; a
    // name longer than a note's subject is cut as a note's would be.
    std::string_view name = result.file_name;
    if (name.size() > kEndNoteSubjectSize) name = {name.data(), kEndNoteSubjectSize};
    append({g_quoted_name, QuoteName(name, g_quoted_name)});
    append(": ");
  }
  append(HostErrorText(result.host_error));
  append("\n");
  Write(kStandardError, std::string_view(g_note_line, n));
}

}  // namespace

int ExitStatusOf(const RunResult& result) {
  switch (result.end) {
    case RunEnd::kGoOn:
    case RunEnd::kDone:
      return kExitOk;
    case RunEnd::kUsage:
      return kExitUsage;
    case RunEnd::kEmptyRange:
      return kExitEmptyRange;
    case RunEnd::kAnswerNotWritten:
      return kExitAnswerNotWritten;
    case RunEnd::kIoError:
      return result.dos_error;
    case RunEnd::kBreak:
      return kExitBreak;
    case RunEnd::kEndingSignal:
      // Only if the signal cannot end the process (it never is then).
      return 128 + PendingEndingSignal();
  }
  return kExitOk;
}

void EndRun(const RunResult& result) {
  EndWait wait = StartEndWait();
  ConsoleBeginEnd();
  if (result.end == RunEnd::kBreak) ConsoleShowBreak();
  // Also after a break or an ending signal: a reader that keeps taking gets every whole line.
  FlushOutputAtEnd(wait);
  ConsoleGiveBack(wait);
  if (result.end == RunEnd::kIoError) {
    char report[kRuntimeErrorSize];
    Write(kStandardOutput,
          std::string_view(report, FormatRuntimeError(result.dos_error, result.where, report)));
  }
  // Each note in one write, so that lines of other writers cannot come between its parts.
  for (int i = 0; i < EndNoteCount(); ++i)
    Write(kStandardError, std::string_view(g_note_line, FormatEndNote(i, g_note_line)));
  if (result.end == RunEnd::kIoError) WriteErrorLine(result);
  EndProcess(ExitStatusOf(result), PendingEndingSignal());
}

}  // namespace kvr
