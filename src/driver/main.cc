// Program entry: the run-time and the console first, then the main flow.
#include "console/console.h"
#include "driver/main_flow.h"
#include "runtime/arguments.h"
#include "runtime/keyboard_break.h"

int main(int argc, char** argv) {
  kvr::SetProgramArguments(argc, argv);
  kvr::InstallSignalHandling();
  kvr::ConsoleStart();
#ifdef KVR_SEND_AT_ONCE
  kvr::ConsoleSetGathering(false, nullptr);
#endif
  kvr::RunMainFlow();
}
