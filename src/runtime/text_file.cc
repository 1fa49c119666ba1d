// Buffers the output file's lines, writes them out whole, and records each failure for the I/O
// test.
#include "runtime/text_file.h"

#include <algorithm>
#include <cstring>

#include "runtime/before_wait.h"
#include "runtime/dos_error.h"
#include "runtime/host_file.h"
#include "runtime/io_check.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

constexpr int kMaxOpenFiles = 2;
TextFile* g_open_files[kMaxOpenFiles];
bool g_exit_proc_registered = false;

void Fail(TextFile& file, int host_errno, FileOperation op) {
  file.failed = true;
  SetIoResult(DosErrorOf(host_errno, op), host_errno, file.name);
}

// Takes the first count bytes off the buffer, which reached the file.
void Drop(TextFile& file, size_t count) {
  std::memmove(file.buffer, file.buffer + count, file.used - count);
  file.used -= count;
  file.whole = file.whole > count ? file.whole - count : 0;
}

// Writes the first count bytes of the buffer and keeps the rest at its start. A signal that comes
// while the write waits is acted on with the buffer as it then stands, so the clean-up writes no
// byte twice.
void Send(TextFile& file, size_t count) {
  while (count > 0 && !file.failed) {
    BeforeWait();
    size_t written = 0;
    const int err = HostWriteOutput(file.fd, file.buffer, count, &written);
    Drop(file, written);
    count -= written;
    // Only a write that really waited acts on a signal here: one that did not, to a disk, leaves
    // an ending signal to the next conference, so the line being written reaches the file too.
    if (err == kHostErrnoInterrupted) {
      ActOnSignalsAtWait();
    } else if (err != 0) {
      Fail(file, err, FileOperation::kWrite);
    }
  }
}

void Forget(TextFile& file) {
  for (TextFile*& open : g_open_files) {
    if (open == &file) open = nullptr;
  }
}

// At program end (a break, an ending signal or a run-time error) the whole lines held reach the
// file, without waiting for a pipe that takes nothing: the end must not hang where the run did.
void FlushOpenFilesAtExit() {
  for (TextFile* open : g_open_files) {
    if (open == nullptr || open->failed || open->fd < 0 || open->whole == 0) continue;
    size_t written = 0;
    HostWriteOutputNow(open->fd, open->buffer, open->whole, &written);
    Drop(*open, written);
  }
}

void Remember(TextFile& file) {
  if (!g_exit_proc_registered) {
    RegisterExitProc(FlushOpenFilesAtExit);
    g_exit_proc_registered = true;
  }
  for (TextFile*& open : g_open_files) {
    if (open == nullptr || open == &file) {
      open = &file;
      return;
    }
  }
}

}  // namespace

void TextRewrite(TextFile& file, const char* name, const OutputGuard& guard) {
  file.name = name;
  file.used = 0;
  file.whole = 0;
  file.failed = false;
  int err = 0;
  do {
    BeforeWait();
    ActOnSignalsAtWait();
    file.fd = HostCreateOutput(name, guard, &err);
  } while (file.fd < 0 && err == kHostErrnoInterrupted);
  if (file.fd < 0) {
    Fail(file, err, FileOperation::kCreate);
    return;
  }
  Remember(file);
}

void TextWrite(TextFile& file, std::string_view text) {
  if (file.failed) return;
  while (!text.empty()) {
    if (file.used == kTextBufferSize) {
      // A line longer than the whole buffer cannot be kept whole.
      Send(file, file.whole > 0 ? file.whole : file.used);
      if (file.failed) return;
    }
    const size_t take = std::min(text.size(), kTextBufferSize - file.used);
    std::memcpy(file.buffer + file.used, text.data(), take);
    file.used += take;
    text.remove_prefix(take);
  }
}

void TextWriteLineEnd(TextFile& file) {
  TextWrite(file, "\r\n");
  if (!file.failed) file.whole = file.used;
}

void TextClose(TextFile& file) {
  if (file.fd < 0) {
    Forget(file);
    return;
  }
  // Still known to the clean-up while this waits, should a signal end the run in it.
  Send(file, file.used);
  Forget(file);
  BeforeWait();
  const int err = HostClose(file.fd);
  file.fd = -1;
  if (err != 0 && !file.failed) Fail(file, err, FileOperation::kClose);
}

}  // namespace kvr
