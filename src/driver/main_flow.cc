// The main flow and the command table.
#include "driver/main_flow.h"

#include "console/banner.h"
#include "console/console.h"
#include "driver/help.h"
#include "driver/usage.h"
#include "reports/full_dump.h"
#include "reports/type_listing.h"
#include "runtime/arguments.h"
#include "runtime/parse_number.h"
#include "runtime/program_end.h"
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

void RunMainFlow() {
  ShowBanner();
  CheckSyntax();
  StartNo = ToConferenceNo(ParseNumber(ArgumentText(2)));
  StopNo = ToConferenceNo(ParseNumber(ArgumentText(3)));
  const uint8_t CommandChar = CommandCharOf(ArgumentText(4));
  const uint8_t CommandNo = CommandNoOf(CommandChar);
  if (CommandChar == 'D') {
    DumpConferences(ArgumentText(5).data());
  } else if (CommandChar == 'A') {
    ListConferences(ArgumentText(5).data(), AllTypes);
  } else if (CommandChar >= '0' && CommandChar <= '5') {
    ListConferences(ArgumentText(5).data(), CommandNo);
  } else {
    ConsoleWriteLine("Unknown request!");
  }
  EndProgram(kExitOk);
}

void RunProgram(int argc, char** argv, ConsoleSending sending) {
  SetProgramArguments(argc, argv);
  const InfoRequest request = InfoRequestOf(ArgumentCount(), ArgumentText(1));
  if (request != InfoRequest::kNone) AnswerInfoRequest(request);
  InstallSignalHandling();
  ConsoleStart();
  if (sending == ConsoleSending::kAtOnce) ConsoleSetGathering(false, nullptr);
  RunMainFlow();
}

}  // namespace kvr
