// The answers to --help, -h and --version, given on standard output without drawing a screen.
#pragma once

#include <string_view>

#include "runtime/run_result.h"

namespace kvr {

// What a command line of one argument asks for.
enum class InfoRequest { kNone, kHelp, kVersion };

// kHelp for "--help" or "-h", kVersion for "--version" when it is the only argument
// (argument_count 1); kNone otherwise, so five arguments are always a run.
InfoRequest InfoRequestOf(int argument_count, std::string_view first);

// The text --help prints: how to run the program, what it reads and writes, its exit statuses and
// where the manual page is; lines of at most 80 columns, each ended by a line feed.
std::string_view HelpText();

// The text --version prints: "kvr_dmp <version>", then the copyright and licence lines.
std::string_view VersionText();

// Writes the answer to request (not kNone) to standard output: kDone; when the answer cannot be
// written, the note "kvr_dmp: write error: <reason>" for the end and kAnswerNotWritten.
RunResult AnswerInfoRequest(InfoRequest request);

}  // namespace kvr
