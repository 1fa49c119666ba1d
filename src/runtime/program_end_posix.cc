// Ends the process after the clean-ups, leaving its report and notes behind, by the ending signal
// when one came.
#include <unistd.h>

#include "runtime/end_notes.h"
#include "runtime/host_io.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

char g_note_line[kEndNoteLineSize];

void WriteText(int fd, std::string_view text) {
  HostWriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

void EndProgram(int status) {
  EndProgramWithReport(status, {});
}

void EndProgramWithReport(int status, const EndReport& report) {
  RunExitProcs();
  WriteText(kStandardOutput, report.standard_output);
  // Each note in one write, so that lines of other writers cannot come between its parts.
  for (int i = 0; i < EndNoteCount(); ++i)
    WriteText(kStandardError, std::string_view(g_note_line, FormatEndNote(i, g_note_line)));
  for (std::string_view piece : report.standard_error)
    WriteText(kStandardError, piece);
  EndByPendingSignal();
  _exit(status & 0xFF);
}

}  // namespace kvr
