// What runs before the program may wait on a host call it cannot bound (the output file's
// creation, writes and close: a FIFO, a full pipe, a stalled disk), so the screen is current for
// as long as the wait lasts.
#pragma once

namespace kvr {

// Brings whatever must be current up to date (the console sends what it holds). Must not end the
// program or wait itself beyond what one send takes.
using BeforeWaitHook = void (*)();

// Sets the hook (none at start); the newest setting holds.
void SetBeforeWait(BeforeWaitHook hook);

// Runs the hook, when one is set.
void BeforeWait();

}  // namespace kvr
