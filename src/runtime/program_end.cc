// Keeps the clean-ups that program end runs.
#include "runtime/program_end.h"

namespace kvr {
namespace {

constexpr int kMaxExitProcs = 8;
ExitProc g_exit_procs[kMaxExitProcs];
int g_exit_proc_count = 0;

}  // namespace

void RegisterExitProc(ExitProc fn) {
  if (g_exit_proc_count < kMaxExitProcs) g_exit_procs[g_exit_proc_count++] = fn;
}

void RunExitProcs() {
  // Taken off the list before it runs, so a clean-up that ends up here again cannot loop.
  while (g_exit_proc_count > 0)
    g_exit_procs[--g_exit_proc_count]();
}

}  // namespace kvr
