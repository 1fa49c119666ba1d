// Answers the questions a Unix user asks a tool before running it.
#include "driver/help.h"

#include "driver/usage.h"
#include "runtime/program_end.h"

namespace kvr {
namespace {

constexpr char kVersionLine[] = "kvr_dmp " KVR_VERSION "\n";

char g_answer[kPlainUsageBytes];

}  // namespace

InfoRequest InfoRequestOf(int argument_count, std::string_view first) {
  if (argument_count != 1) return InfoRequest::kNone;
  if (first == "--help" || first == "-h") return InfoRequest::kHelp;
  if (first == "--version") return InfoRequest::kVersion;
  return InfoRequest::kNone;
}

void AnswerInfoRequest(InfoRequest request) {
  EndReport answer;
  answer.standard_output = request == InfoRequest::kHelp
                               ? std::string_view(g_answer, PlainUsage(g_answer))
                               : std::string_view(kVersionLine);
  EndProgramWithReport(kExitOk, answer);
}

}  // namespace kvr
