// A pseudo-terminal whose reader takes the bytes as slowly as a slow line would, for tests and the
// benchmark: it runs a program (or a function in a child) as its session's controlling terminal.
#pragma once

#include <string>
#include <vector>

namespace kvr::testing {

struct SlowTerminal {
  int cols = 80;
  int rows = 25;
  long bytes_per_second = 0;  // what the reader takes at most; 0: whatever comes, at once
  double stall_seconds = 0;   // the reader takes nothing at all for this long first
  bool rest_at_once = false;  // once the program has gone, the reader takes the rest at once
  std::string cwd;            // where the program runs; empty: here
  // A program still running then is killed and fails the test (a slow line's run may take long).
  double give_up_seconds = 600;
  // The terminal type the program finds in its environment (TERM): what the test's emulator takes
  // its bytes as. Null: none.
  const char* term = "screen";
  // Keys typed at the terminal: bytes, written to it at_seconds after the start.
  struct Typed {
    double at_seconds;
    std::string bytes;
  };
  std::vector<Typed> typed;
};

// One read of the reader: the bytes it had then, and when.
struct TimedRead {
  size_t end;      // the count of bytes read so far
  double seconds;  // from the start
};

struct TerminalRun {
  int exit_status = -1;          // -1 when it did not exit normally
  int signal = 0;                // the signal that ended it, 0 when none
  std::string bytes;             // everything the terminal was sent, in order
  double exit_seconds = 0;       // from the start to the program's exit
  double taken_seconds = 0;      // from the start to the reader having read the last byte
  std::vector<TimedRead> reads;  // every read, in order
  std::string out;               // a program's standard output (a function's: none)
};

// Runs argv (the program's path first) in a session of its own with the terminal as controlling
// terminal, standard input from /dev/null and standard output and error to files (the output read
// back into the run's out).
TerminalRun RunOnSlowTerminal(const std::vector<std::string>& argv, const SlowTerminal& terminal);

// The same for a function run in a forked child, which ends with _exit(fn()).
TerminalRun RunFunctionOnSlowTerminal(int (*fn)(), const SlowTerminal& terminal);

}  // namespace kvr::testing
