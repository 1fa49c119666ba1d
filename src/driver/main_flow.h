// The main flow: banner, argument test, the values taken from the arguments, and the dispatch.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/run_result.h"

namespace kvr {

// The first character of the command argument, upper-cased (only a to z change).
uint8_t CommandCharOf(std::string_view command);

// The digit's value when command_char is 0 to 9, else 0: ParseNumber of that one character.
uint8_t CommandNoOf(uint8_t command_char);

// Runs the main flow once from top to bottom: the banner, the argument test, the values taken
// from the arguments and the dispatch. Returns how the run ended (never kGoOn), for EndRun.
RunResult RunMainFlow();

// How the console sends its changes: gathered over up to 16 ms (the program), or each call at once
// (a variant the tests hold the gathered screen against).
enum class ConsoleSending { kGathered, kAtOnce };

// The whole program for argv: the standard descriptors made safe, the run-time and the console
// made ready, the main flow (or the answer to --help or --version), then the one end (EndRun).
[[noreturn]] void RunProgram(int argc, char** argv, ConsoleSending sending);

}  // namespace kvr
