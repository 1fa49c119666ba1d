// The I/O test's verdict and the run-time error report's text.
#include "runtime/io_check.h"

namespace kvr {
namespace {

// Fills the four places from the last digit back, so leading zeros appear by themselves: 0x00A1
// gives 1, A, 0, 0 from right to left. Adds no NUL.
void AppendHex4(uint16_t value, char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kHex[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
}

}  // namespace

RunResult IoTest(IoStatus status, const TextFile& file, CodeLocation where) {
  switch (status) {
    case IoStatus::kDone:
      return {};
    // Not given by the reports, which try again until it no longer would wait: told as a cut
    // wait all the same.
    case IoStatus::kWouldWait:
    case IoStatus::kInterrupted:
      return PendingSignalResult();
    case IoStatus::kFailed:
      break;
  }
  RunResult failed;
  failed.end = RunEnd::kIoError;
  failed.where = where;
  failed.dos_error = file.dos_error;
  failed.host_error = file.host_error;
  failed.file_name = file.name;
  return failed;
}

// The text is 33 bytes: 14 for the head, 3 digits, 4 for " at ", 9 for the location, then the full
// stop, CR and LF. No NUL follows, so callers need the returned length.
size_t FormatRuntimeError(int dos_error, CodeLocation where, char* out) {
  static constexpr char kHead[] = "Runtime error ";
  size_t n = 0;
  for (const char* p = kHead; *p != '\0'; ++p)
    out[n++] = *p;
  // Keeps the number to three digits.
  const int code = dos_error % 1000;
  out[n++] = static_cast<char>('0' + code / 100);
  out[n++] = static_cast<char>('0' + code / 10 % 10);
  out[n++] = static_cast<char>('0' + code % 10);
  for (const char* p = " at "; *p != '\0'; ++p)
    out[n++] = *p;
  AppendHex4(where.segment, out + n);
  n += 4;
  out[n++] = ':';
  AppendHex4(where.offset, out + n);
  n += 4;
  out[n++] = '.';
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

}  // namespace kvr
