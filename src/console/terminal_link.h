// The console's link to its terminal: what the terminal shows and what it has yet to take, and
// the transitions that move them (send, gather, stall, give up, stop, resume, resize, give back).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/glyph_encoding.h"
#include "console/line_pace.h"
#include "console/screen.h"
#include "console/terminal_draw.h"
#include "runtime/end_wait.h"

namespace kvr {

// Receives every drawing as the terminal would (tests); a clock in monotonic nanoseconds.
using LinkSink = void (*)(const uint8_t* bytes, size_t count);
using LinkClock = int64_t (*)();

// How long after a resize a terminal may still tell a further one. A terminal that coalesces
// resizes (tmux, for a shrink and grow back) shows the last size at once but reports it a quarter
// of a second later; a run that has ended by then would leave it drawn at the size before.
inline constexpr int64_t kLateResizeNanoseconds = 500000000;

// The longest a change may be held before it is sent: no person can tell it from at once.
inline constexpr int64_t kLinkMaxHoldNanoseconds = 16000000;

// While the run is in the background, how often a due drawing or a wait looks whether it has
// been brought to the foreground (fg sends a running job no signal).
inline constexpr int64_t kForegroundLookNanoseconds = 100000000;

struct TerminalLink {
  int tty = -1;  // the terminal's descriptor; -1 with none (also before any start), or once
                 // it has gone away
  // The run has the terminal: its process group was the foreground group when last looked, echo
  // is off and drawings go. Until then (started in the background, or continued there) nothing
  // is drawn and no mode is touched, and the screen's cells wait for the take.
  bool taken;
  int64_t next_look;  // not taken: the foreground is not looked at again before this (monotonic)
  LinkSink sink;      // also receives every drawing; null outside tests
  bool gathering;     // changes of several calls are sent together, held up to the longest hold
  LinkClock clock;    // judges the hold and the stall's retry
  Shown shown;        // what the terminal shows, as far as the drawing knows it
  TerminalTraits traits;  // what the terminal declares it does; none unless set after the start
  LinePace pace;          // how fast the line carries what the terminal takes (real time)
  GlyphTable glyphs;      // each glyph's bytes in its character set; UTF-8 unless set after it
  bool holding;           // the screen has changes the terminal has not been sent
  int64_t held_since;     // when the oldest of them was made
  int64_t next_try;       // stalled: a terminal that took not all is not asked again before this
  // The part of the last drawing the terminal has not taken yet; it goes before anything else, so
  // no sequence is ever left cut.
  const uint8_t* unsent;
  size_t unsent_count;
  bool given_back;                 // the end gave the terminal back: nothing more is drawn
  int64_t resized_at;              // when the last resize was noted (monotonic); 0: none
  uint8_t drawing[kMaxDrawBytes];  // the last drawing
};

// A link to tty (-1: none) and sink, gathering or not, to a terminal of shown_cols x shown_rows
// whose content is not known; nothing held, nothing unsent, the clock monotonic.
void LinkStart(TerminalLink& link, int tty, LinkSink sink, bool gathering, int shown_cols,
               int shown_rows);

// Whether anything can ever show the screen's cells (a terminal or a sink).
bool LinkShows(const TerminalLink& link);

// Whether the run has the terminal now. A link that has not looks at the foreground (at most every
// kForegroundLookNanoseconds unless now): found in it, it takes the terminal (echo off) and the
// next drawing is whole.
bool LinkTakeTerminal(TerminalLink& link, bool now);

// Gather: the screen has changed; the hold starts now unless it is already running.
void LinkHold(TerminalLink& link);

// Resume after a stop: in the foreground, echo off again, the stop's give-back ended any cut
// sequence, and the whole screen is drawn anew at the terminal's size now; in the background
// (bg) the terminal is left alone until the run is brought forward.
void LinkResume(TerminalLink& link);

// Resize: the whole screen is drawn anew at the terminal's size now.
void LinkResize(TerminalLink& link);

// Takes a pending resume (after a stop) or resize and acts on it as above. Returns whether it was
// a resume: the shell's output is on the screen, so the next drawing goes at once.
bool LinkNoteChanges(TerminalLink& link);

// Send: brings the terminal toward s without waiting, the rest of the last drawing first; once the
// terminal has taken all of it, the difference between s and what it shows. Returns whether the
// terminal has been handed everything (true, nothing sent, while the run does not have the
// terminal: the changes stay held). A terminal gone away leaves a link to none.
bool LinkSend(TerminalLink& link, Screen& s);

// Stall: LinkSend, and when the terminal has not taken everything, ask again a little later.
void LinkSendOrRetryLater(TerminalLink& link, Screen& s);

// LinkSend and wait until the terminal has taken everything, however slowly; give up as wait
// says: once the terminal took nothing for its give-up time, or when a keyboard break or an
// ending signal arrives meanwhile (end_wait.h). A resume or a resize during the wait is acted on
// (LinkNoteChanges) before anything more is sent: the rest of a drawing from before a stop never
// follows the stop's give-back.
void LinkSendAndWait(TerminalLink& link, Screen& s, EndWait& wait);

// After a console call changed s: sent at once (without gathering, or when at_once), or held while
// the oldest held change is young enough.
void LinkDraw(TerminalLink& link, Screen& s, bool at_once);

// Give back at the program's end: everything sent and waited for within wait, the terminal's own
// colours, its modes put back. A run that ends within kLateResizeNanoseconds of a resize first
// waits out that time (within wait) for a late one, and draws it; nothing of it while the process
// group is not the terminal's foreground group. When the wait gave up or was cut short, what the
// terminal has not taken is dropped first and the give-back ends any sequence that cut; output held
// by Ctrl-S flows again for it. Nothing is drawn after it; a second call does nothing.
void LinkGiveBack(TerminalLink& link, Screen& s, EndWait& wait);

// Stop, or an end from a signal handler: drops what the terminal has not taken (the next drawing
// after a stop is whole anyway), ends any cut sequence and resets colours and scroll region in
// one write that does not wait, then puts the modes back; nothing unless the run has the
// terminal and its process group is the terminal's foreground group. Safe in a signal handler.
void LinkGiveBackFromSignal(const TerminalLink& link);

}  // namespace kvr
