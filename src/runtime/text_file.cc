// Buffers the output file's lines, writes them out whole without ever waiting, and says what each
// operation came to.
#include "runtime/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/dos_error.h"
#include "runtime/host_file.h"
#include "runtime/host_io.h"

namespace kvr {
namespace {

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

// Writes as much of the first count bytes of the buffer as the file takes now, keeping the rest
// at its start; *taken (when given) grows by what went.
IoStatus Send(TextFile& file, size_t count, size_t* taken = nullptr) {
  size_t sent = 0;
  const int err = HostWriteNow(file.fd, file.buffer, count, WritePieces::kWholeLines, &sent);
  Drop(file, sent);
  if (taken != nullptr) *taken += sent;
  if (err == 0) return IoStatus::kDone;
  if (err == EAGAIN) return IoStatus::kWouldWait;
  return Fail(file, err, FileOperation::kWrite);
}

}  // namespace

IoStatus TextRewrite(TextFile& file, const char* name, const OutputGuard& guard) {
  file.name = name;
  file.used = 0;
  file.whole = 0;
  file.partial = 0;
  file.failed = false;
  file.dos_error = 0;
  file.host_error = 0;
  int err = 0;
  file.fd = HostCreateOutput(name, guard, &err);
  if (file.fd >= 0) return IoStatus::kDone;
  if (err == EAGAIN) return IoStatus::kWouldWait;
  return Fail(file, err, FileOperation::kCreate);
}

IoStatus TextWrite(TextFile& file, std::string_view text) {
  if (file.failed) return IoStatus::kFailed;
  // Given again after kWouldWait: what was taken of it then is not taken twice.
  text.remove_prefix(std::min(file.partial, text.size()));
  while (!text.empty()) {
    if (file.used == kTextBufferSize) {
      // A line longer than the whole buffer cannot be kept whole.
      const IoStatus sent = Send(file, file.whole > 0 ? file.whole : file.used);
      if (sent == IoStatus::kFailed) return sent;
      if (sent == IoStatus::kWouldWait && file.used == kTextBufferSize) return sent;
    }
    const size_t take = std::min(text.size(), kTextBufferSize - file.used);
    std::memcpy(file.buffer + file.used, text.data(), take);
    file.used += take;
    file.partial += take;
    text.remove_prefix(take);
  }
  file.partial = 0;
  return IoStatus::kDone;
}

IoStatus TextWriteLineEnd(TextFile& file) {
  const IoStatus status = TextWrite(file, "\r\n");
  if (status == IoStatus::kDone) file.whole = file.used;
  return status;
}

bool TextKeepLine(TextFile& file, std::string_view text, bool text_taken) {
  // Built by hand, not substr, whose range check would bring in the C++ run-time library.
  const size_t taken = text_taken ? text.size() : std::min(file.partial, text.size());
  const std::string_view rest(text.data() + taken, text.size() - taken);
  const size_t end_taken = text_taken ? std::min<size_t>(file.partial, 2) : 0;
  const std::string_view end(&"\r\n"[end_taken], 2 - end_taken);
  if (file.failed || file.used + rest.size() + end.size() > sizeof file.buffer) return false;
  std::memcpy(file.buffer + file.used, rest.data(), rest.size());
  std::memcpy(file.buffer + file.used + rest.size(), end.data(), end.size());
  file.used += rest.size() + end.size();
  file.whole = file.used;
  file.partial = 0;
  return true;
}

IoStatus TextClose(TextFile& file) {
  if (file.fd < 0) return file.failed ? IoStatus::kFailed : IoStatus::kDone;
  if (!file.failed) {
    const IoStatus sent = Send(file, file.used);
    if (sent == IoStatus::kWouldWait) return sent;
  }
  const int err = HostClose(file.fd);
  file.fd = -1;
  if (err != 0 && !file.failed) Fail(file, err, FileOperation::kClose);
  return file.failed ? IoStatus::kFailed : IoStatus::kDone;
}

IoStatus TextFlushWholeLines(TextFile& file, size_t* taken) {
  if (file.failed || file.fd < 0 || file.whole == 0) return IoStatus::kDone;
  const IoStatus sent = Send(file, file.whole, taken);
  return sent == IoStatus::kWouldWait ? sent : IoStatus::kDone;
}

}  // namespace kvr
