// Buffers the output file's lines, writes them out whole, and says what each operation came to.
#include "runtime/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/dos_error.h"
#include "runtime/host_file.h"
#include "runtime/host_io.h"
#include "runtime/signals.h"
#include "runtime/wait_feed.h"

namespace kvr {
namespace {

// A slice of the end's wait: the give-up time and a signal are looked at this often.
constexpr int kEndWaitSliceMilliseconds = 50;

IoStatus Fail(TextFile& file, int host_error, FileOperation op) {
  file.failed = true;
  file.dos_error = DosErrorOf(host_error, op);
  file.host_error = host_error;
  return IoStatus::kFailed;
}

// Takes the first count bytes off the buffer, which reached the file.
void Drop(TextFile& file, size_t count) {
  std::memmove(file.buffer, file.buffer + count, file.used - count);
  file.used -= count;
  file.whole = file.whole > count ? file.whole - count : 0;
}

// Waits until the file takes more, or the terminal does (then fed), for up to milliseconds (-1:
// no limit), or until a signal arrives.
void WaitFeedingTheTerminal(const TextFile& file, int milliseconds) {
  const int feed = FeedTerminal();
  if (feed == kFeedSoon && (milliseconds < 0 || milliseconds > kFeedSoonMilliseconds))
    milliseconds = kFeedSoonMilliseconds;
  HostWaitWritable(file.fd, feed >= 0 ? feed : -1, milliseconds);
}

// Writes the first count bytes of the buffer and keeps the rest at its start. Only a write that
// would wait looks at the signals: one to a disk that did not wait leaves an ending signal to the
// next conference, so the line being written reaches the file too.
IoStatus Send(TextFile& file, size_t count) {
  while (count > 0) {
    size_t taken = 0;
    const int err = HostWriteNow(file.fd, file.buffer, count, WritePieces::kWholeLines, &taken);
    Drop(file, taken);
    count -= taken;
    if (err == 0) return IoStatus::kDone;
    if (err != EAGAIN) return Fail(file, err, FileOperation::kWrite);
    if (EndRequested()) return IoStatus::kInterrupted;
    WaitFeedingTheTerminal(file, -1);
  }
  return IoStatus::kDone;
}

}  // namespace

IoStatus TextRewrite(TextFile& file, const char* name, const OutputGuard& guard) {
  file.name = name;
  file.used = 0;
  file.whole = 0;
  file.failed = false;
  file.dos_error = 0;
  file.host_error = 0;
  int err = 0;
  for (;;) {
    if (EndRequested()) return IoStatus::kInterrupted;
    // The open of a FIFO waits for its reader in the call itself: the screen goes first.
    FeedTerminal();
    file.fd = HostCreateOutput(name, guard, &err);
    if (file.fd >= 0) return IoStatus::kDone;
    if (err != kHostErrnoInterrupted) return Fail(file, err, FileOperation::kCreate);
  }
}

IoStatus TextWrite(TextFile& file, std::string_view text) {
  if (file.failed) return IoStatus::kFailed;
  while (!text.empty()) {
    if (file.used == kTextBufferSize) {
      // A line longer than the whole buffer cannot be kept whole.
      const IoStatus sent = Send(file, file.whole > 0 ? file.whole : file.used);
      if (sent != IoStatus::kDone) return sent;
    }
    const size_t take = std::min(text.size(), kTextBufferSize - file.used);
    std::memcpy(file.buffer + file.used, text.data(), take);
    file.used += take;
    text.remove_prefix(take);
  }
  return IoStatus::kDone;
}

IoStatus TextWriteLineEnd(TextFile& file) {
  const IoStatus status = TextWrite(file, "\r\n");
  if (status == IoStatus::kDone) file.whole = file.used;
  return status;
}

IoStatus TextClose(TextFile& file) {
  if (file.fd < 0) return file.failed ? IoStatus::kFailed : IoStatus::kDone;
  if (!file.failed) {
    const IoStatus sent = Send(file, file.used);
    if (sent == IoStatus::kInterrupted) return sent;
  }
  FeedTerminal();
  const int err = HostClose(file.fd);
  file.fd = -1;
  if (err != 0 && !file.failed) Fail(file, err, FileOperation::kClose);
  return file.failed ? IoStatus::kFailed : IoStatus::kDone;
}

void TextFlushAtEnd(TextFile& file, bool may_wait, EndWait& wait) {
  while (!file.failed && file.fd >= 0 && file.whole > 0) {
    size_t taken = 0;
    const int err =
        HostWriteNow(file.fd, file.buffer, file.whole, WritePieces::kWholeLines, &taken);
    Drop(file, taken);
    if (taken > 0) EndWaitProgress(wait);
    if (err != EAGAIN || !may_wait) return;
    const int milliseconds = EndWaitMilliseconds(wait, kEndWaitSliceMilliseconds);
    if (milliseconds == 0) return;
    WaitFeedingTheTerminal(file, milliseconds);
  }
}

}  // namespace kvr
