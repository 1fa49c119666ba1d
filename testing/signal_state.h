// The signal state a user's shell gives a program, for tests and everything they start.
#pragma once

namespace kvr::testing {

// Sets every signal the program handles or ignores, and those tests send, to its default action
// and empties the signal mask: whatever the test binary inherited (nohup's ignored hang-up, a
// background job's ignored SIGINT and SIGQUIT, a blocked signal) reaches neither the caller nor
// what it starts from here on.
void UseDefaultSignalState();

}  // namespace kvr::testing
