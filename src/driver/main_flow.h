// The main flow: banner, argument test, the values taken from the arguments, and the dispatch.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvr {

// The first character of the command argument, upper-cased (only a to z change).
uint8_t CommandCharOf(std::string_view command);

// The digit's value when command_char is 0 to 9, else 0: ParseNumber of that one character.
uint8_t CommandNoOf(uint8_t command_char);

// Runs the program once from top to bottom and ends it; never returns.
[[noreturn]] void RunMainFlow();

}  // namespace kvr
