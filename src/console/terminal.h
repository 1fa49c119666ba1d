// The host terminal the console draws on: open, size, modes, send, give back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Opens the controlling terminal for drawing, saves its modes once and turns input echo off.
// Returns its descriptor and sets *cols, *rows to its size, or returns -1 when the process has
// no controlling terminal (nothing is changed then).
int TerminalOpen(int* cols, int* rows);

// Turns input echo off again, after the modes were put back for a stop.
void TerminalQuiet(int fd);

// Sends all count bytes; false when the terminal no longer takes them.
bool TerminalSend(int fd, const uint8_t* bytes, size_t count);

// Throws away what was typed and not yet read.
void TerminalDiscardInput(int fd);

// Puts the saved modes back. Safe in a signal handler; does nothing before TerminalOpen.
void TerminalRestoreModes(int fd);

}  // namespace kvr
