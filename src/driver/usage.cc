// The usage screen's text and colours.
#include "driver/usage.h"

#include <string_view>

#include "console/console.h"
#include "runtime/arguments.h"

namespace kvr {
namespace {

constexpr int kArgumentsNeeded = 5;
constexpr char kSyntaxLabel[] = "Syntax: ";
constexpr char kSyntaxLine[] = "     KVR_DMP <path> <start> <stop> <command> <outfile> ";
constexpr uint8_t kLabelColor = 10;
constexpr uint8_t kSyntaxColor = 15;
constexpr uint8_t kTextColor = 2;

constexpr const char* kUsageLines[] = {
    "",
    "   where <path>     location of CNAMES files, no trailing slash            ",
    "         <start>    conference number to start on                          ",
    "         <stop>     conference number to stop on                           ",
    "         <command>  what process to perform:                               ",
    "                                                                           ",
    "                       0   List local conferences                          ",
    "                       1   List InterNet E-Mail                            ",
    "                       2   List InterNet JunkMail                          ",
    "                       3   List Moderated NewsGroups                       ",
    "                       4   List Open NewsGroups                            ",
    "                       5   List FTSC Echos                                 ",
    "                       A   List ALL Conferences                            ",
    "                       D   Dump CNAMES to text file                        ",
    "                                                                           ",
    "         <outfile>  output file name                                       ",
    "",
};

}  // namespace

RunResult ShowUsage() {
  SetTextColor(kLabelColor);
  ConsoleWrite(kSyntaxLabel);
  if (RunResult checked = AfterConsoleWrite(); !checked.GoesOn()) return checked;
  SetTextColor(kSyntaxColor);
  ConsoleWriteLine(kSyntaxLine);
  if (RunResult checked = AfterConsoleWrite(); !checked.GoesOn()) return checked;
  SetTextColor(kTextColor);
  for (const char* line : kUsageLines) {
    ConsoleWriteLine(line);
    if (RunResult checked = AfterConsoleWrite(); !checked.GoesOn()) return checked;
  }
  return {};
}

size_t PlainUsage(char* out) {
  size_t n = 0;
  auto append = [&](std::string_view text) {
    text.copy(out + n, text.size());
    n += text.size();
  };
  append(kSyntaxLabel);
  append(kSyntaxLine);
  append("\n");
  for (const char* line : kUsageLines) {
    append(line);
    append("\n");
  }
  return n;
}

RunResult CheckSyntax() {
  if (ArgumentCount() >= kArgumentsNeeded) return {};
  if (RunResult shown = ShowUsage(); !shown.GoesOn()) return shown;
  return {RunEnd::kUsage};
}

}  // namespace kvr
