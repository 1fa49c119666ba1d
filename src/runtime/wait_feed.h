// Keeping the terminal fed while the program waits on a host call (its output file, a lease), so
// the screen shows every line the file took for as long as the wait lasts.
#pragma once

namespace kvr {

inline constexpr int kFeedDone = -1;  // nothing is left to send
inline constexpr int kFeedSoon = -2;  // more goes once the terminal's queue drains: ask again soon
inline constexpr int kFeedSoonMilliseconds = 5;

// Sends the terminal what it takes now, without waiting. Returns the descriptor that must take
// bytes before more can go, kFeedDone or kFeedSoon. Must not end the program.
using TerminalFeeder = int (*)();

// Sets the feeder (none at start; the console sets it when it starts). The one hook from here up
// to the console besides the signal restorer: a wait in this layer must feed the terminal.
void SetTerminalFeeder(TerminalFeeder feeder);

// Runs the feeder; kFeedDone when none is set.
int FeedTerminal();

}  // namespace kvr
