// The name rule of the output guard: which last path components an output file may not have.
#pragma once

#include <string_view>

#include "runtime/host_facts.h"

namespace kvr {

// The last component of path: what follows its last '/', the whole path when it has none (empty
// when path ends in '/').
std::string_view LastComponent(std::string_view path);

// What comes before the last component, its '/' included: "" for a path without one, "/" for one
// directly under the root.
std::string_view DirectoryPart(std::string_view path);

// Whether component equals one of guard's names, ignoring the case of ASCII letters.
bool IsGuardedName(const OutputGuard& guard, std::string_view component);

}  // namespace kvr
