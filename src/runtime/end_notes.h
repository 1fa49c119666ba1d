// Notes for people that the program end writes on standard error once the terminal is back: why a
// file the run wanted to read could not be read.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvr {

inline constexpr int kMaxEndNotes = 4;               // notes kept; later ones are dropped
inline constexpr size_t kEndNoteSubjectSize = 4200;  // bytes of a subject kept; longer ones are cut

// Records the note "kvr_dmp: <subject>: <what host_error means>" (an errno value or one of the host
// layer's own numbers, host_facts.h), unless a note on the same subject is recorded already: the
// first reason met stands. Copies subject; never allocates.
void NoteOnce(std::string_view subject, int host_error);

// How many notes are recorded (0 to kMaxEndNotes).
int EndNoteCount();

// Note i's line, with its line end, written into out (room for kEndNoteLineSize bytes); returns
// its length in bytes. 0 for an i that is not recorded.
inline constexpr size_t kEndNoteLineSize = kEndNoteSubjectSize + 128;
size_t FormatEndNote(int i, char* out);

// Forgets every note (for tests that run more than one program life in one process).
void ClearEndNotes();

}  // namespace kvr
