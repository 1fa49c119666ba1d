// The usage screen's text and colours.
#include "driver/usage.h"

#include <string_view>

#include "console/console.h"
#include "driver/run_messages.h"
#include "runtime/arguments.h"
#include "runtime/end_notes.h"

namespace kvr {
namespace {

// Compared with >=, so extra arguments are accepted and do not bring up the usage screen.
constexpr int kArgumentsNeeded = 5;
constexpr char kSyntaxLabel[] = "Syntax: ";
constexpr char kSyntaxLine[] = "     KVR_DMP <path> <start> <stop> <command> <outfile> ";
constexpr uint8_t kLabelColor = 10;
constexpr uint8_t kSyntaxColor = 15;
constexpr uint8_t kTextColor = 2;

// The rows below the syntax line, top to bottom. The empty strings at both ends give blank rows,
// and these 17 entries plus the syntax line make the 18 lines that usage.h promises, so adding or
// removing one changes that count and the rows the tests expect.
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

// Each console write is followed by its own break check, so a pending break ends the screen at
// that point and the colour last set stays in force.
RunResult ShowUsage() {
  SetTextColor(kLabelColor);
  // Written without a line end, so the syntax line continues on the same row: the label is 8
  // characters long and the syntax text starts in column 9.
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

// Only a complete usage screen leads to the note and kUsage. A break during the screen is passed
// on as it is, before NoteLine is reached, so standard error then gets no usage text.
RunResult CheckSyntax() {
  if (ArgumentCount() >= kArgumentsNeeded) return {};
  if (RunResult shown = ShowUsage(); !shown.GoesOn()) return shown;
  // The screen is gone once the terminal is given back, and a run without one shows nothing.
  NoteLine(kTooFewArgumentsMessage);
  return {RunEnd::kUsage};
}

}  // namespace kvr
