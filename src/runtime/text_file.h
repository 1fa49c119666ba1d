// The buffered output text file: create, write texts and line ends, close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/host_facts.h"

namespace kvr {

// Bytes held before a write to the host. Each write is also a point where the screen is brought up
// to date first, so fewer, larger writes keep a slow terminal from being sent more than it can
// take.
inline constexpr size_t kTextBufferSize = 65536;

// One output text file. Program-wide and long-lived: the clean-up at program end writes out the
// whole lines an open file still holds.
struct TextFile {
  int fd = -1;
  bool failed = false;         // an operation failed; nothing more is written
  const char* name = nullptr;  // as given to TextRewrite
  size_t used = 0;             // bytes held in buffer
  size_t whole = 0;            // of those, the bytes up to the end of the last whole line
  uint8_t buffer[kTextBufferSize];
};

// Creates or truncates the file name (used whole, NUL-terminated, must outlive the run) unless
// guard forbids it (host_file.h). A failure is recorded for the I/O test: 3, 4, 5, 150 or 162, and
// 5 for a file that must be kept or a name that would hide one. A signal that comes while the
// creation waits (a FIFO with no reader) is acted on at once (ActOnSignalsAtWait).
void TextRewrite(TextFile& file, const char* name, const OutputGuard& guard);

// Appends text (bytes unchanged). When the buffer fills, its whole lines are written out and the
// line begun stays held; only a line longer than the buffer is written out in parts. A failure of
// that write is recorded for the I/O test (101 for a full disk or a short write); a signal that
// comes while it waits is acted on at once, the file keeping only whole lines.
void TextWrite(TextFile& file, std::string_view text);

// Appends CR LF, as TextWrite, and ends a whole line.
void TextWriteLineEnd(TextFile& file);

// Writes out what is held and closes the file; the first failure of either is recorded.
void TextClose(TextFile& file);

}  // namespace kvr
