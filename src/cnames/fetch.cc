// Reads one conference: two opens, two seeks, three reads, two closes, nothing kept between.
#include "cnames/fetch.h"

#include <limits.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "cnames/file_handle.h"
#include "cnames/record_format.h"
#include "runtime/arguments.h"
#include "runtime/end_notes.h"

namespace kvr {

uint8_t NameRecord[kNameRecordCapacity];
uint8_t AddRecord[kAddRecordSize];

namespace {

// One CNAMES file's name: the directory followed directly by a suffix, nothing added or removed.
// Each path has its own room, so building one never spoils another.
struct CnamesPath {
  char text[PATH_MAX + sizeof kNameFileSuffix];
  size_t length = 0;
  std::string_view directory;

  // Longer than any path the host accepts, the name is left empty, so unopenable, rather than cut.
  CnamesPath(std::string_view dir, std::string_view suffix) : directory(dir) {
    if (directory.size() + suffix.size() >= sizeof text) return;
    std::memcpy(text, directory.data(), directory.size());
    std::memcpy(text + directory.size(), suffix.data(), suffix.size());
    length = directory.size() + suffix.size();
  }
  std::string_view View() const { return {text, length}; }
};

// Whether each file (name file, add file) was found a regular one in this run. Once is enough
// for a regular file, and a look per fetch would cost; one that is not is looked at anew at each
// fetch until it is.
bool g_found_regular[2];

// Opens one CNAMES file; one that cannot be opened, or is not a regular file, leaves a note for
// the program end to name it and say why, so an empty listing has a reason. One that is not a
// regular file is not read at all, as one that cannot be opened: a device's bytes are no records.
FileHandle OpenNoted(const CnamesPath& path, int which, bool* would_wait) {
  const FileHandle handle = FileOpen(path.View(), kOpenReadDenyNone);
  if (handle == kNoHandle && path.length != 0 && LastOpenOutcome().host_error == EWOULDBLOCK) {
    // Not a reason to name: a lease is being given up, and the fetch is tried again.
    *would_wait = true;
  } else if (handle == kNoHandle && path.length == 0) {
    // Too long to hand to the host: named by its directory, as far as a note holds.
    NoteFileOnce(path.directory, ENAMETOOLONG);
  } else if (handle == kNoHandle) {
    const OpenOutcome outcome = LastOpenOutcome();
    NoteFileOnce(outcome.host_path, outcome.host_error);
  } else if (!g_found_regular[which]) {
    g_found_regular[which] = FileIsRegular(handle);
    if (!g_found_regular[which]) {
      NoteFileOnce(LastOpenOutcome().host_path, kHostErrnoNotRegular);
      FileClose(handle);
      return kNoHandle;
    }
  }
  return handle;
}

// Whether a failed read of each file (name file, add file) was named in this run: once is
// enough, and looking its name up again at every conference would cost.
bool g_read_failure_named[2];

// Reads count bytes of one CNAMES file into buffer; true when all came. A read that failed
// outright, not at the end of the file (a file turned into a pipe or a directory during the
// run), leaves a note naming the file and why, so a listing cut short has a reason. Only a read
// that came short looks further.
bool ReadWhole(FileHandle file, uint8_t* buffer, uint16_t count, const CnamesPath& path,
               int which) {
  if (FileRead(file, buffer, count) == count) return true;
  const int error = LastReadError();
  if (error != 0 && !g_read_failure_named[which]) {
    g_read_failure_named[which] = true;
    NoteFileOnce(FileHostPath(path.View()), error);
  }
  return false;
}

}  // namespace

IoStatus FetchConference(ConferenceNo n, uint8_t* name_record, uint8_t* add_record) {
  const std::string_view directory = ArgumentText(1);
  bool would_wait = false;
  const CnamesPath name_path(directory, kNameFileSuffix);
  const FileHandle name_file = OpenNoted(name_path, 0, &would_wait);
  const CnamesPath add_path(directory, kAddFileSuffix);
  const FileHandle add_file = would_wait ? kNoHandle : OpenNoted(add_path, 1, &would_wait);

  uint8_t header[kNameHeaderSize] = {0, 0};
  // A fetch that would wait reads nothing: it is tried again whole.
  const bool header_read =
      !would_wait && ReadWhole(name_file, header, kNameHeaderSize, name_path, 0);
  const uint16_t record_size = static_cast<uint16_t>(header[0] | header[1] << 8);
  // Exact in 32 bits for every n and record size: -2,147,450,878 to 2,147,385,347.
  const int32_t name_position = n * static_cast<int32_t>(record_size) + 2;
  const int32_t add_position = n * static_cast<int32_t>(kAddRecordSize);
  const uint16_t name_wanted =
      static_cast<uint16_t>(std::min<size_t>(record_size, kNameRecordCapacity));

  bool complete = header_read && name_position >= 0 && add_position >= 0;
  if (complete) {
    FileSeek(name_file, kSeekFromStart, name_position);
    complete = ReadWhole(name_file, name_record, name_wanted, name_path, 0);
    FileSeek(add_file, kSeekFromStart, add_position);
    complete = ReadWhole(add_file, add_record, kAddRecordSize, add_path, 1) && complete;
  }
  FileClose(name_file);
  FileClose(add_file);
  // Both buffers end as if they had started all NUL: stale bytes of the conference before would
  // otherwise be listed under this number.
  if (complete) {
    std::memset(name_record + name_wanted, 0, kNameRecordCapacity - name_wanted);
  } else {
    std::memset(name_record, 0, kNameRecordCapacity);
    std::memset(add_record, 0, kAddRecordSize);
  }
  return would_wait ? IoStatus::kWouldWait : IoStatus::kDone;
}

bool CnamesDirectoryIdentity(FileIdentity* identity) {
  return FileDirectoryIdentify(CnamesPath(ArgumentText(1), kNameFileSuffix).View(), identity);
}

int CnamesIdentities(FileIdentity* identities) {
  const std::string_view directory = ArgumentText(1);
  int found = 0;
  for (std::string_view suffix :
       {std::string_view(kNameFileSuffix), std::string_view(kAddFileSuffix)}) {
    if (FileIdentify(CnamesPath(directory, suffix).View(), &identities[found])) ++found;
  }
  return found;
}

}  // namespace kvr
