// The rule for terminal types that get no screen.
#include "console/terminal_type.h"

#include <cstring>

namespace kvr {

bool TerminalTypeDrawsNothing(const char* type) {
  return type == nullptr || type[0] == '\0' || std::strcmp(type, "dumb") == 0;
}

}  // namespace kvr
