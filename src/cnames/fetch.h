// The fetch of one conference's two records from the CNAMES file pair.
#pragma once

#include <cstdint>

#include "runtime/host_facts.h"
#include "runtime/run_result.h"

namespace kvr {

// A conference number; record n of both CNAMES files, counted from 0.
using ConferenceNo = int16_t;

// The low 16 bits of a number read as a two's-complement ConferenceNo (65537 gives 1, 40000
// gives -25536).
inline ConferenceNo ToConferenceNo(int32_t value) {
  return static_cast<ConferenceNo>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

// Reads conference n's NameRecord into name_record (room for 548 bytes; a longer record gives
// its first 548) and its AddRecord into add_record (256 bytes), from ArgumentText(1) +
// "\cnames.@@@" and + "\cnames.ADD", taken anew, both files opened and closed here. Both buffers
// are all NUL afterwards unless both records were read in full: a missing file, a short header,
// a negative n, a number past the end or a record cut short all give an empty conference. A file
// that cannot be opened, or is not a regular file (which is then not read, as one that cannot be
// opened), is named once per run in a note the program end writes (end_notes.h); so is one whose
// read fails outright (not at its end), as when it is turned into a pipe or a directory during the
// run. Never waits: kWouldWait (buffers all NUL, nothing noted) while a lease on either file is
// being given up, to fetch again; else kDone.
IoStatus FetchConference(ConferenceNo n, uint8_t* name_record, uint8_t* add_record);

// Writes into identities the files the fetch would open now, by the same lookup; returns how
// many exist (0 to 2). The output file must never be one of them.
int CnamesIdentities(FileIdentity* identities);

// The identity of the directory the fetch reads the CNAMES files from; false when it does not
// exist. No output file may be created there under a CNAMES file's name in any letter case.
bool CnamesDirectoryIdentity(FileIdentity* identity);

}  // namespace kvr
