// Entry of the test-only program that sends every console call at once.
#include "driver/main_flow.h"

int main(int argc, char** argv) {
  kvr::RunProgram(argc, argv, kvr::ConsoleSending::kAtOnce);
}
