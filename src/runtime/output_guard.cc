// Compares an output file's name with the names the output guard keeps free.
#include "runtime/output_guard.h"

namespace kvr {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Both are cut by hand: substr's range check would bring the C++ library's exceptions in.
std::string_view LastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return path;
  return {path.data() + slash + 1, path.size() - slash - 1};
}

std::string_view DirectoryPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return {path.data(), slash + 1};
}

bool IsGuardedName(const OutputGuard& guard, std::string_view component) {
  for (int i = 0; i < guard.name_count; ++i) {
    if (SameIgnoringCase(component, guard.names[i])) return true;
  }
  return false;
}

}  // namespace kvr
