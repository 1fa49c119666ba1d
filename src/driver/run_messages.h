// The lines for people that say why a run did none of the work it was asked for, written on
// standard error once the terminal is given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvr {

// Fewer than five arguments: how to call the program and where to read more.
inline constexpr std::string_view kTooFewArgumentsMessage =
    "Usage: kvr_dmp <path> <start> <stop> <command> <outfile>\n"
    "Try 'kvr_dmp --help' for more.\n";

// Room for any line the functions below write, in bytes.
inline constexpr size_t kRunMessageSize = 160;

// Writes "kvr_dmp: unknown command 'Q' (0 to 5, A or D)" and a line feed into out (room for
// kRunMessageSize), Q being command's first character as typed (a whole UTF-8 character, as
// 'é', where one begins it); returns the length in bytes. A control, a byte that begins no UTF-8
// character, or a quote is shown shell-quoted instead ("'", ''$'\033', ''$'\303'), so it cannot
// act on the terminal.
size_t FormatUnknownCommand(std::string_view command, char* out);

// Writes "kvr_dmp: start 41 is above stop 40" and a line feed into out (room for
// kRunMessageSize) for the numbers read from <start> and <stop>, as the listing compared them
// (their low 16 bits, signed); returns the length in bytes. A number whose value does not fit 16
// bits is followed by what was read, as in "stop -25536 (40000 taken modulo 65536)".
size_t FormatStartAboveStop(int32_t start_read, int32_t stop_read, char* out);

}  // namespace kvr
