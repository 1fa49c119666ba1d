// Holds the hook run before a wait.
#include "runtime/before_wait.h"

namespace kvr {
namespace {

BeforeWaitHook g_hook = nullptr;

}  // namespace

void SetBeforeWait(BeforeWaitHook hook) {
  g_hook = hook;
}

void BeforeWait() {
  if (g_hook != nullptr) g_hook();
}

}  // namespace kvr
