// Notes for people that the program end writes on standard error once the terminal is back: why a
// file the run wanted to read could not be read, why a run did none of its work.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/quote_name.h"

namespace kvr {

inline constexpr int kMaxEndNotes = 4;               // notes kept; later ones are dropped
inline constexpr size_t kEndNoteSubjectSize = 4200;  // bytes of a subject kept; longer ones are cut

// Records the note "kvr_dmp: <subject>: <what host_error means>" (an errno value or one of the host
// layer's own numbers, host_facts.h), unless a note on the same subject is recorded already: the
// first reason met stands. Copies subject; never allocates.
void NoteOnce(std::string_view subject, int host_error);

// As NoteOnce, for a subject that is a file's name: the line shows it quoted (quote_name.h), so
// that no byte of it can act on the terminal or start a line of its own.
void NoteFileOnce(std::string_view file_name, int host_error);

// Records line (its line end included) to be written as it stands, unless the same line is
// recorded already. Copies line; never allocates.
void NoteLine(std::string_view line);

// How many notes are recorded (0 to kMaxEndNotes).
int EndNoteCount();

// Note i's line, with its line end, written into out (room for kEndNoteLineSize bytes); returns
// its length in bytes. 0 for an i that is not recorded.
inline constexpr size_t kEndNoteLineSize = QuotedNameRoom(kEndNoteSubjectSize) + 128;
size_t FormatEndNote(int i, char* out);

// Forgets every note (for tests that run more than one program life in one process).
void ClearEndNotes();

}  // namespace kvr
