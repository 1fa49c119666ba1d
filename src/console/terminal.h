// The host terminal the console draws on: open, take, size, modes, send without waiting, give
// back. Nothing here waits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Opens the controlling terminal for drawing, its modes untouched (TerminalTake takes it). Writes
// on the descriptor never wait (it is the console's own open of the terminal, so the shell's
// descriptors keep their mode). Returns its descriptor and sets *cols, *rows to its size, or
// returns -1 when the process has no controlling terminal (nothing is changed then).
int TerminalOpen(int* cols, int* rows);

// Only while the process group is the terminal's foreground group: saves its modes (the first
// time only) and turns input echo off; returns whether it did. From the background a change of
// modes would stop the process (SIGTTOU), so nothing is touched then.
bool TerminalTake(int fd);

// The terminal's size now, into *cols and *rows; false (nothing set) when it cannot be read.
bool TerminalSize(int fd, int* cols, int* rows);

// Turns input echo off again, after the modes were put back for a stop.
void TerminalQuiet(int fd);

// Hands the terminal as many of count bytes as it takes now, without waiting. Returns how many it
// took (0 when it takes none now), or kTerminalGone when it takes no more at all (hung up).
inline constexpr long kTerminalGone = -1;
long TerminalSendSome(int fd, const uint8_t* bytes, size_t count);

// Hands the terminal count bytes in one write that does not wait: how many it took (0 when none),
// kTerminalGone on a failure. Safe in a signal handler.
long TerminalSendOnce(int fd, const uint8_t* bytes, size_t count);

// Bytes the terminal was handed and has not yet sent on (its output queue); 0 when none or not
// known. A pseudo-terminal always says 0: its buffer only shows by a write that would wait.
int TerminalQueued(int fd);

// Watches the terminal for the moments its line has carried all but a little of what it was
// handed: a pseudo-terminal's reader, or a serial port's driver, wakes the terminal's writers
// then. Returns a descriptor to look with (TerminalCarried), or -1 where the host cannot watch,
// and where the process's descriptors are too few to spare one from the files of the run.
int TerminalWatchCarry(int fd);

// Whether the terminal woke its writers since the last look. Every write to it wakes them too: a
// look right after the link's own write takes that wake away. Never waits.
bool TerminalCarried(int watch);

// Whether the process group is the terminal's foreground group, or the terminal is not the
// controlling one, so it may set the terminal's modes and write to it without being stopped. Safe
// in a signal handler.
bool TerminalInForeground(int fd);

// Throws away what the terminal was handed and has not sent on (its output queue). Safe in a
// signal handler.
void TerminalDropUnsent(int fd);

// Lets output flow again when flow control (Ctrl-S) holds it, by turning IXON off; the modes put
// back turn it on again without stopping the output. Safe in a signal handler.
void TerminalLetFlow(int fd);

// Throws away what was typed and not yet read.
void TerminalDiscardInput(int fd);

// Puts the saved modes back. Safe in a signal handler; does nothing before TerminalTake.
void TerminalRestoreModes(int fd);

// Leaves the terminal as TerminalOpen found it: its modes put back and the descriptor closed.
void TerminalLetGo(int fd);

}  // namespace kvr
