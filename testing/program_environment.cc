// The environment every program a test starts inherits, whatever the shell that started the tests
// had: a UTF-8 locale and a terminal type that draws, so every screen a test expects is the same
// everywhere. A test that wants another locale or terminal type names it in the program's own
// environment.
#include <stdlib.h>

namespace kvr::testing {
namespace {

[[maybe_unused]] const bool kEnvironmentSet = [] {
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("TERM", "xterm", 1);
  return true;
}();

}  // namespace
}  // namespace kvr::testing
