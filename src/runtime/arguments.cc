// Holds the command-line arguments for the whole run.
#include "runtime/arguments.h"

namespace kvr {
namespace {

char** g_arguments = nullptr;  // g_arguments[0] is argument 1
int g_argument_count = 0;

}  // namespace

void SetProgramArguments(int argc, char** argv) {
  g_arguments = argc > 1 ? argv + 1 : nullptr;
  g_argument_count = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') g_arguments[g_argument_count++] = argv[i];
  }
}

int ArgumentCount() {
  return g_argument_count;
}

std::string_view ArgumentText(int n) {
  if (n < 1 || n > g_argument_count) return std::string_view("", 0);
  return g_arguments[n - 1];
}

}  // namespace kvr
