// The buffered output text file: create, write texts and line ends, close, and the end's write-out
// of the whole lines held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/host_facts.h"
#include "runtime/run_result.h"

namespace kvr {

// Bytes held before a write to the host: each write is a system call, so they are few and large.
// The whole lines held when a run is cut short go out at its end (TextFlushWholeLines).
inline constexpr size_t kTextBufferSize = 65536;

// Room beyond the buffer for the one line a cut write was given (TextKeepLine): more than any
// report's line.
inline constexpr size_t kTextKeepRoom = 256;

// One output text file.
struct TextFile {
  int fd = -1;
  bool failed = false;         // an operation failed; nothing more is written, not even at the end
  int dos_error = 0;           // of the first failure: 3, 4, 5, 101, 150, 162
  int host_error = 0;          // of the first failure: an errno or the host layer's own number
  const char* name = nullptr;  // as given to TextRewrite
  size_t used = 0;             // bytes held in buffer
  size_t whole = 0;            // of those, the bytes up to the end of the last whole line
  size_t partial = 0;          // of a text whose write came to kWouldWait, the bytes taken
  uint8_t buffer[kTextBufferSize + kTextKeepRoom];
};

// Creates or truncates the file name (used whole, NUL-terminated, must outlive the run) unless
// guard forbids it (host_file.h). Never waits: a FIFO with no reader yet (or a lease being given
// up) gives kWouldWait with nothing created, to try again. A failure gives kFailed with 3, 4, 5,
// 150 or 162, and 5 for a file that must be kept or a name that would hide one.
IoStatus TextRewrite(TextFile& file, const char* name, const OutputGuard& guard);

// Appends text (bytes unchanged). When the buffer fills, its whole lines are written out and the
// line begun stays held (only a line longer than the buffer is written out in parts), as far as
// the file takes them without waiting: a file that would have to wait gives kWouldWait, and the
// same text given again once it takes more goes on from where it stopped. A failure of the write
// gives kFailed (101 for a full disk or a short write).
IoStatus TextWrite(TextFile& file, std::string_view text);

// Appends CR LF, as TextWrite, and ends a whole line.
IoStatus TextWriteLineEnd(TextFile& file);

// After a write of one line was cut short (its caller's wait ended by a break or an ending
// signal, the line already on the screen): keeps what that write had not taken of text (all of it
// when text_taken, the line end only cut), and CR LF, beyond what is held, in the room kept for
// it, without writing, so the end writes it out with the whole lines before it. False (nothing
// kept) for a file that failed or a line that does not fit.
bool TextKeepLine(TextFile& file, std::string_view text, bool text_taken);

// Writes out what is held and closes the file, as TextWrite writes (kWouldWait: the file open
// with what it still holds, to close again); the first failure of either gives kFailed.
IoStatus TextClose(TextFile& file);

// At the end of a run that did not close the file: writes out the whole lines it holds (never
// part of a line) as far as the file takes them now, adding their count to *taken. kWouldWait
// while whole lines are left that must wait; kDone when none are left, and at once for a file that
// failed or is not open (nothing is written then).
IoStatus TextFlushWholeLines(TextFile& file, size_t* taken);

}  // namespace kvr
