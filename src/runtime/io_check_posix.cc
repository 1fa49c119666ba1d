// The I/O test's failure path: report on standard output, a line for people, and the end.
#include <string.h>
#include <unistd.h>

#include "runtime/io_check.h"
#include "runtime/program_end.h"

namespace kvr {
namespace {

void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const char* text) {
  WriteAll(fd, text, strlen(text));
}

}  // namespace

void IoCheck(CodeLocation where) {
  const int error = IoResult();
  if (error == 0) return;
  // The console gives the screen back first, so the report lands outside its window and colours.
  RunExitProcs();
  char report[40];
  WriteAll(STDOUT_FILENO, report, FormatRuntimeError(error, where, report));
  WriteText(STDERR_FILENO, "kvr_dmp: ");
  if (IoFileName() != nullptr) {
    WriteText(STDERR_FILENO, IoFileName());
    WriteText(STDERR_FILENO, ": ");
  }
  const int host_errno = IoHostErrno();
  WriteText(STDERR_FILENO, host_errno > 0 ? strerror(host_errno)
                           : host_errno == kHostErrnoIsInputFile
                               ? "is a conference file this run reads; left untouched"
                               : "the disk took fewer bytes than were written");
  WriteText(STDERR_FILENO, "\n");
  _exit(error & 0xFF);
}

}  // namespace kvr
