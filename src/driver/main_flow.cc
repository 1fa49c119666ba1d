// The main flow and the command table.
#include "driver/main_flow.h"

#include "console/banner.h"
#include "console/console.h"
#include "driver/help.h"
#include "driver/run_end.h"
#include "driver/run_messages.h"
#include "driver/usage.h"
#include "reports/full_dump.h"
#include "reports/type_listing.h"
#include "runtime/arguments.h"
#include "runtime/end_notes.h"
#include "runtime/parse_number.h"
#include "runtime/process.h"
#include "runtime/signals.h"

namespace kvr {

uint8_t CommandCharOf(std::string_view command) {
  const uint8_t c = command.empty() ? 0 : static_cast<uint8_t>(command[0]);
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

uint8_t CommandNoOf(uint8_t command_char) {
  const char text = static_cast<char>(command_char);
  return static_cast<uint8_t>(ParseNumber(std::string_view(&text, 1)));
}

namespace {

// A typed listing that did nothing because its range is empty says so, with the numbers as read.
RunResult Listed(const RunResult& result) {
  if (result.end == RunEnd::kEmptyRange) {
    char line[kRunMessageSize];
    NoteLine({line, FormatStartAboveStop(ParseNumber(ArgumentText(2)), ParseNumber(ArgumentText(3)),
                                         line)});
  }
  return result;
}

}  // namespace

RunResult RunMainFlow() {
  ShowBanner();
  // The banner's writes are console writes too: a break during them is acted on here.
  if (RunResult checked = AfterConsoleWrite(); !checked.GoesOn()) return checked;
  if (RunResult checked = CheckSyntax(); !checked.GoesOn()) return checked;
  StartNo = ToConferenceNo(ParseNumber(ArgumentText(2)));
  StopNo = ToConferenceNo(ParseNumber(ArgumentText(3)));
  const uint8_t CommandChar = CommandCharOf(ArgumentText(4));
  const uint8_t CommandNo = CommandNoOf(CommandChar);
  if (CommandChar == 'D') return DumpConferences(ArgumentText(5).data());
  if (CommandChar == 'A') return Listed(ListConferences(ArgumentText(5).data(), AllTypes));
  if (CommandChar >= '0' && CommandChar <= '5')
    return Listed(ListConferences(ArgumentText(5).data(), CommandNo));
  char line[kRunMessageSize];
  NoteLine({line, FormatUnknownCommand(ArgumentText(4), line)});
  ConsoleWriteLine("Unknown request!");
  if (RunResult checked = AfterConsoleWrite(); !checked.GoesOn()) return checked;
  return {RunEnd::kDone};
}

void RunProgram(int argc, char** argv, ConsoleSending sending) {
  // Before any other open: no file of the run may become standard error.
  OpenMissingStandardDescriptors();
  SetProgramArguments(argc, argv);
  const InfoRequest request = InfoRequestOf(ArgumentCount(), ArgumentText(1));
  if (request != InfoRequest::kNone) EndRun(AnswerInfoRequest(request));
  InstallSignalHandling();
  ConsoleStart();
  if (sending == ConsoleSending::kAtOnce) ConsoleSetGathering(false, nullptr);
  EndRun(RunMainFlow());
}

}  // namespace kvr
