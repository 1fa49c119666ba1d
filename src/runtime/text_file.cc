// Buffers the output file's lines and records each failure for the I/O test.
#include "runtime/text_file.h"

#include <algorithm>
#include <cstring>

#include "runtime/before_wait.h"
#include "runtime/dos_error.h"
#include "runtime/host_file.h"
#include "runtime/host_io.h"
#include "runtime/io_check.h"
#include "runtime/program_end.h"

namespace kvr {
namespace {

constexpr int kMaxOpenFiles = 2;
TextFile* g_open_files[kMaxOpenFiles];
bool g_exit_proc_registered = false;

void Fail(TextFile& file, int host_errno, FileOperation op) {
  file.failed = true;
  SetIoResult(DosErrorOf(host_errno, op), host_errno, file.name);
}

void Flush(TextFile& file) {
  if (file.used == 0 || file.failed || file.fd < 0) return;
  BeforeWait();
  const int err = HostWriteAll(file.fd, file.buffer, file.used);
  file.used = 0;
  if (err != 0) Fail(file, err, FileOperation::kWrite);
}

void Forget(TextFile& file) {
  for (TextFile*& open : g_open_files) {
    if (open == &file) open = nullptr;
  }
}

// At program end (a break or a run-time error) every line listed so far reaches the file.
void FlushOpenFilesAtExit() {
  for (TextFile* open : g_open_files) {
    if (open != nullptr) Flush(*open);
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

void TextRewrite(TextFile& file, const char* name, const FileIdentity* keep, int keep_count) {
  file.name = name;
  file.used = 0;
  file.failed = false;
  int err = 0;
  BeforeWait();
  file.fd = HostCreateOutput(name, keep, keep_count, &err);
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
      Flush(file);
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
}

void TextClose(TextFile& file) {
  Forget(file);
  if (file.fd < 0) return;
  Flush(file);
  BeforeWait();
  const int err = HostClose(file.fd);
  file.fd = -1;
  if (err != 0 && !file.failed) Fail(file, err, FileOperation::kClose);
}

}  // namespace kvr
