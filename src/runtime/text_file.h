// The buffered output text file: create, write texts and line ends, close, and the end's write-out
// of the whole lines held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/end_wait.h"
#include "runtime/host_facts.h"
#include "runtime/run_result.h"

namespace kvr {

// Bytes held before a write to the host. Each write is also a point where the screen is brought up
// to date first, so fewer, larger writes keep a slow terminal from being sent more than it can
// take.
inline constexpr size_t kTextBufferSize = 65536;

// One output text file.
struct TextFile {
  int fd = -1;
  bool failed = false;         // an operation failed; nothing more is written, not even at the end
  int dos_error = 0;           // of the first failure: 3, 4, 5, 101, 150, 162
  int host_error = 0;          // of the first failure: an errno or the host layer's own number
  const char* name = nullptr;  // as given to TextRewrite
  size_t used = 0;             // bytes held in buffer
  size_t whole = 0;            // of those, the bytes up to the end of the last whole line
  uint8_t buffer[kTextBufferSize];
};

// Creates or truncates the file name (used whole, NUL-terminated, must outlive the run) unless
// guard forbids it (host_file.h). A failure gives kFailed with 3, 4, 5, 150 or 162, and 5 for a
// file that must be kept or a name that would hide one. A break or an ending signal that comes
// while the creation waits (a FIFO with no reader) gives kInterrupted, nothing created.
IoStatus TextRewrite(TextFile& file, const char* name, const OutputGuard& guard);

// Appends text (bytes unchanged). When the buffer fills, its whole lines are written out and the
// line begun stays held; only a line longer than the buffer is written out in parts. While a
// write waits (a pipe whose reader is slow) the terminal is fed (wait_feed.h). A failure of the
// write gives kFailed (101 for a full disk or a short write); a break or an ending signal that
// comes while it waits gives kInterrupted, the file keeping only whole lines.
IoStatus TextWrite(TextFile& file, std::string_view text);

// Appends CR LF, as TextWrite, and ends a whole line.
IoStatus TextWriteLineEnd(TextFile& file);

// Writes out what is held and closes the file, as TextWrite waits; the first failure of either
// gives kFailed. After kInterrupted the file stays open with what it still holds.
IoStatus TextClose(TextFile& file);

// At the end of a run that did not close the file: writes out the whole lines it holds (never
// part of a line), nothing at all for a file that failed. Waits for a slow reader only when
// may_wait, and then only as long as wait allows, the terminal fed meanwhile.
void TextFlushAtEnd(TextFile& file, bool may_wait, EndWait& wait);

}  // namespace kvr
