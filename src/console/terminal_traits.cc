// The reading of a terminfo entry's capabilities into what the drawing may use.
#include "console/terminal_traits.h"

#include <cstring>

namespace kvr {
namespace {

// terminfo's way of writing CSI n X and of a glyph followed by CSI n-1 b.
constexpr char kEch[] = "\x1b[%p1%dX";
constexpr char kRep[] = "%p1%c\x1b[%p2%{1}%-%db";

bool Is(const char* capability, const char* form) {
  return capability != nullptr && std::strcmp(capability, form) == 0;
}

}  // namespace

TerminalTraits TraitsOfEntry(bool bce, const char* ech, const char* rep) {
  return {bce, Is(ech, kEch), Is(rep, kRep)};
}

}  // namespace kvr
