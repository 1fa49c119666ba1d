// Keeps the notes the program end writes, in fixed buffers.
#include "runtime/end_notes.h"

#include <cstring>

#include "runtime/host_facts.h"

namespace kvr {
namespace {

// What a note's subject is, and so how its line shows it.
enum class NoteKind { kSubject, kFileName, kLine };

struct EndNote {
  NoteKind kind;
  char subject[kEndNoteSubjectSize];
  size_t length;
  int host_error;
};

EndNote g_notes[kMaxEndNotes];
int g_note_count = 0;

size_t Append(char* out, size_t at, std::string_view text) {
  std::memcpy(out + at, text.data(), text.size());
  return at + text.size();
}

void Note(NoteKind kind, std::string_view subject, int host_error) {
  // Cut without substr, whose range check would bring the C++ library's exceptions in.
  if (subject.size() > kEndNoteSubjectSize) subject = {subject.data(), kEndNoteSubjectSize};
  for (int i = 0; i < g_note_count; ++i) {
    const EndNote& note = g_notes[i];
    if (note.kind == kind && std::string_view(note.subject, note.length) == subject) return;
  }
  if (g_note_count == kMaxEndNotes) return;
  EndNote& note = g_notes[g_note_count++];
  note.kind = kind;
  std::memcpy(note.subject, subject.data(), subject.size());
  note.length = subject.size();
  note.host_error = host_error;
}

}  // namespace

void NoteOnce(std::string_view subject, int host_error) {
  Note(NoteKind::kSubject, subject, host_error);
}

void NoteFileOnce(std::string_view file_name, int host_error) {
  Note(NoteKind::kFileName, file_name, host_error);
}

void NoteLine(std::string_view line) {
  Note(NoteKind::kLine, line, 0);
}

int EndNoteCount() {
  return g_note_count;
}

size_t FormatEndNote(int i, char* out) {
  if (i < 0 || i >= g_note_count) return 0;
  const EndNote& note = g_notes[i];
  const std::string_view subject(note.subject, note.length);
  if (note.kind == NoteKind::kLine) return Append(out, 0, subject);
  std::string_view reason = HostErrorText(note.host_error);
  // What is left of the line after the subject and the separators; a reason is far shorter.
  constexpr size_t kReasonRoom = kEndNoteLineSize - QuotedNameRoom(kEndNoteSubjectSize) - 16;
  if (reason.size() > kReasonRoom) reason = {reason.data(), kReasonRoom};
  size_t n = Append(out, 0, "kvr_dmp: ");
  if (note.kind == NoteKind::kFileName) {
    n += QuoteName(subject, out + n);
  } else {
    n = Append(out, n, subject);
  }
  n = Append(out, n, ": ");
  n = Append(out, n, reason);
  return Append(out, n, "\n");
}

void ClearEndNotes() {
  g_note_count = 0;
}

}  // namespace kvr
