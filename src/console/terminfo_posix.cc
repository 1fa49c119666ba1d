// The terminal's type from the environment and its capabilities from terminfo through libtinfo.
#include <stdlib.h>
#ifndef KVR_NO_TERMINAL_DATABASE
#include <term.h>
#endif

#include "console/terminfo.h"

namespace kvr {
namespace {

// Set at the first call; plain variables rather than a static local, whose guard would bring in
// the C++ run-time library.
bool g_type_read = false;
const char* g_type = nullptr;

}  // namespace

const char* TerminalType() {
  if (!g_type_read) {
    g_type = getenv("TERM");
    g_type_read = true;
  }
  return g_type;
}

TerminalTraits ReadTerminalTraits(const char* type) {
  if (type == nullptr || type[0] == '\0') return {};
#ifdef KVR_NO_TERMINAL_DATABASE
  // Built without the database (a target that lacks its library): no type has an entry.
  return {};
#else
  // With a place for the error, setupterm reports a missing entry or database there (0 or -1, 1
  // when found) and prints nothing; -1 as the descriptor keeps it from looking at any terminal.
  int error = 0;
  if (setupterm(type, -1, &error) != 0 || error != 1) return {};
  TERMINAL* const entry = cur_term;
  // tigetflag answers -1 for a name that is no flag, 0 for one the entry lacks; tigetstr -1 and 0.
  const bool bce = tigetflag("bce") > 0;
  auto text = [](const char* name) -> const char* {
    char* const value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
  };
  const char* strings[kCapabilityCount];
  for (int c = 0; c < kCapabilityCount; ++c)
    strings[c] = text(kCapabilityNames[c]);
  const TerminalTraits traits = TraitsOfEntry(bce, strings, text("acsc"));
  del_curterm(entry);
  return traits;
#endif
}

}  // namespace kvr
