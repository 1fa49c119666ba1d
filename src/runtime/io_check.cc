// Keeps the error of the last checked operation and builds the run-time error report.
#include "runtime/io_check.h"

#include "runtime/host_facts.h"
#include "runtime/program_end.h"

namespace kvr {
namespace {

int g_io_result = 0;
int g_host_errno = 0;
const char* g_file_name = nullptr;

void AppendHex4(uint16_t value, char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kHex[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
}

}  // namespace

void SetIoResult(int dos_error, int host_errno, const char* file_name) {
  g_io_result = dos_error;
  g_host_errno = host_errno;
  g_file_name = file_name;
}

int IoResult() {
  return g_io_result;
}
int IoHostErrno() {
  return g_host_errno;
}
const char* IoFileName() {
  return g_file_name;
}

size_t FormatRuntimeError(int dos_error, CodeLocation where, char* out) {
  static constexpr char kHead[] = "Runtime error ";
  size_t n = 0;
  for (const char* p = kHead; *p != '\0'; ++p)
    out[n++] = *p;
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

void IoCheck(CodeLocation where) {
  const int error = IoResult();
  if (error == 0) return;
  char report[40];
  EndReport end;
  end.standard_output = std::string_view(report, FormatRuntimeError(error, where, report));
  end.standard_error[0] = "kvr_dmp: ";
  if (IoFileName() != nullptr) {
    end.standard_error[1] = IoFileName();
    end.standard_error[2] = ": ";
  }
  end.standard_error[3] = HostErrorText(IoHostErrno());
  end.standard_error[4] = "\n";
  EndProgramWithReport(error, end);
}

}  // namespace kvr
