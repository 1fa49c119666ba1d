// The answers to --help, -h and --version, given on standard output without drawing a screen.
#pragma once

#include <string_view>

namespace kvr {

// What a command line of one argument asks for.
enum class InfoRequest { kNone, kHelp, kVersion };

// kHelp for "--help" or "-h", kVersion for "--version" when it is the only argument
// (argument_count 1); kNone otherwise, so five arguments are always a run.
InfoRequest InfoRequestOf(int argument_count, std::string_view first);

// Ends the program with exit status 0 after writing the answer to request (not kNone): the usage
// screen's lines, plain, or "kvr_dmp <version>", each line ended by a line feed.
[[noreturn]] void AnswerInfoRequest(InfoRequest request);

}  // namespace kvr
