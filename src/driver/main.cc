// Program entry.
#include "driver/main_flow.h"

// Returns no value itself, so control coming back here would mean status 0.
int main(int argc, char** argv) {
  kvr::RunProgram(argc, argv, kvr::ConsoleSending::kGathered);
}
