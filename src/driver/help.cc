// Answers the questions a Unix user asks a tool before running it.
#include "driver/help.h"

#include <cstdint>

#include "runtime/end_notes.h"
#include "runtime/end_wait.h"
#include "runtime/host_io.h"

namespace kvr {
namespace {

// The help, the README and the manual page name the end's give-up time in seconds.
static_assert(kEndGiveUpNanoseconds == 3000000000, "the help says 3 seconds");

// The compiler joins these literals and the KVR_REPORT_ADDRESS macro into one string, so the macro
// must itself be a string literal. The tests hold the text to printable ASCII, lines of at most 80
// columns without trailing blanks, and a line feed at the very end. They also look for many
// passages word for word, line breaks included, so rewording or rewrapping here means changing
// them too.
constexpr char kHelp[] =
    "Usage: kvr_dmp <path> <start> <stop> <command> <outfile>\n"
    "  or:  kvr_dmp --help | -h | --version\n"
    "List the conferences of a CNAMES file pair by type, or dump them, on an\n"
    "80-column colour screen under a banner and into a text file.\n"
    "\n"
    "Arguments, all five needed (with fewer, the usage screen is shown):\n"
    "  <path>     directory of cnames.@@@ and cnames.ADD, no trailing slash\n"
    "  <start>    conference number to start on; for D, how many to dump\n"
    "  <stop>     conference number to stop on (D does not use it)\n"
    "  <command>  what to do, below; only its first character counts, in any case\n"
    "  <outfile>  output file, created or truncated before anything is read\n"
    "\n"
    "Commands:\n"
    "  0  list local conferences        4  list Open NewsGroups\n"
    "  1  list InterNet E-Mail          5  list FTSC Echos\n"
    "  2  list InterNet JunkMail        A  list all conferences\n"
    "  3  list Moderated NewsGroups     D  dump conferences 1 to <start>, numbered\n"
    "Any other command is answered with \"Unknown request!\" and makes no file.\n"
    "\n"
    "Numbers are decimal (-5, +7) or hexadecimal after $ ($1F is 31), taken modulo\n"
    "65536 as signed 16-bit numbers (65537 is 1, 40000 is -25536); a text that is\n"
    "not a number reads as 0.\n"
    "\n"
    "Files: <path>/cnames.@@@ and <path>/cnames.ADD (else CNAMES.@@@, CNAMES.ADD or\n"
    "cnames.add). They are only read: opened read-only for each conference, never\n"
    "written or locked. A file that cannot be read is named on standard error.\n"
    "\n"
    "Exit status:\n"
    "  0    the command ran, also after \"Unknown request!\"\n"
    "  1    fewer than five arguments, or <start> above <stop> in a listing (also\n"
    "       when this text or --version's cannot be written)\n"
    "  255  interrupted by Ctrl-C\n"
    "  3, 4, 5, 101, 150, 162\n"
    "       a run-time error with the output file: \"Runtime error NNN at SSSS:OOOO.\"\n"
    "       on standard output, the file and the reason on standard error\n"
    "Ended by SIGTERM, SIGHUP or SIGQUIT, the run dies by that same signal.\n"
    "After Ctrl-C or such a signal the output file still gets every whole line\n"
    "while its reader keeps taking them (for up to 3 seconds of nothing taken).\n"
    "\n"
    "Screen: the controlling terminal, if there is one and TERM is set, not empty\n"
    "and not dumb; otherwise nothing is drawn and the run is the same. Glyphs\n"
    "follow the locale: a UTF-8 one gives the full glyphs, CP437 the raw bytes,\n"
    "another 8-bit codeset the nearest through iconv, and C or POSIX DEC line\n"
    "drawing and ASCII.\n"
    "\n"
    "Full documentation: man kvr_dmp\n"
    "Report problems to " KVR_REPORT_ADDRESS "\n";

// KVR_VERSION is a string literal joined in by the compiler, so the first line reads "kvr_dmp
// 1.0.0" when the macro is "1.0.0". The tests count five lines.
constexpr char kVersion[] =
    "kvr_dmp " KVR_VERSION
    "\n"
    "Copyright (C) 2026 the kvr_dmp authors.\n"
    "License MIT: the full text is in LICENSE, installed as doc/kvr-dmp/copyright.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The end puts the program's name before this and the system's reason after it, as in "kvr_dmp:
// write error: Bad file descriptor".
constexpr char kWriteErrorSubject[] = "write error";

}  // namespace

// The count leaves out the program's name: "kvr_dmp --help" comes here as 1.
InfoRequest InfoRequestOf(int argument_count, std::string_view first) {
  // With "--help x" the count is 2, so the main flow runs and answers with the usage screen. With
  // no argument the count is 0 and first is not looked at.
  if (argument_count != 1) return InfoRequest::kNone;
  // The whole text must match, case included: "-help" and "--HELP" both fall through to kNone.
  if (first == "--help" || first == "-h") return InfoRequest::kHelp;
  if (first == "--version") return InfoRequest::kVersion;
  return InfoRequest::kNone;
}

// The view points into static storage, so it stays valid for the whole run; its length stops
// before the closing NUL.
std::string_view HelpText() {
  return kHelp;
}

std::string_view VersionText() {
  return kVersion;
}

// Any request other than kHelp gets the version text, so the caller must keep kNone out, as
// RunProgram does. It calls this before the console is started.
RunResult AnswerInfoRequest(InfoRequest request) {
  const std::string_view answer = request == InfoRequest::kHelp ? HelpText() : VersionText();
  const int error =
      HostWriteAll(kStandardOutput, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
  if (error == 0) return {RunEnd::kDone};
  // A script that reads the answer must not take a cut or missing one for the whole.
  NoteOnce(kWriteErrorSubject, error);
  // The end turns this into exit status 1.
  return {RunEnd::kAnswerNotWritten};
}

}  // namespace kvr
