// Builds the lines that explain a run that did no work, in fixed buffers.
#include "driver/run_messages.h"

#include <charconv>

#include "cnames/fetch.h"
#include "runtime/quote_name.h"

namespace kvr {
namespace {

// Not inlined: the texts are then copied from their place among the program's constants, not
// built from pieces of them in the code, where a word cut in two looks misspelt to lintian.
[[gnu::noinline]] size_t Put(char* out, size_t at, std::string_view text) {
  for (char c : text)
    out[at++] = c;
  return at;
}

size_t PutNumber(char* out, size_t at, int32_t value) {
  return static_cast<size_t>(std::to_chars(out + at, out + at + 12, value).ptr - out);
}

// "<value as compared>", and " (<value read> taken modulo 65536)" when the two differ.
size_t PutConferenceNo(char* out, size_t at, int32_t read) {
  const ConferenceNo taken = ToConferenceNo(read);
  at = PutNumber(out, at, taken);
  if (taken == read) return at;
  at = Put(out, at, " (");
  at = PutNumber(out, at, read);
  return Put(out, at, " taken modulo 65536)");
}

}  // namespace

size_t FormatUnknownCommand(std::string_view command, char* out) {
  size_t n = Put(out, 0, "kvr_dmp: unknown command ");
  // The dispatch reads one byte; people typed a character, and see it whole.
  const std::string_view first(command.data(), FirstCharacterLength(command));
  char quoted[QuotedNameRoom(4)];
  const std::string_view shown(quoted, QuoteName(first, quoted));
  // A character the shell reads as itself is put in quotes all the same, to stand out.
  const bool plain = shown == first;
  if (plain) n = Put(out, n, "'");
  n = Put(out, n, shown);
  if (plain) n = Put(out, n, "'");
  return Put(out, n, " (0 to 5, A or D)\n");
}

size_t FormatStartAboveStop(int32_t start_read, int32_t stop_read, char* out) {
  size_t n = Put(out, 0, "kvr_dmp: start ");
  n = PutConferenceNo(out, n, start_read);
  n = Put(out, n, " is above stop ");
  n = PutConferenceNo(out, n, stop_read);
  return Put(out, n, "\n");
}

}  // namespace kvr
