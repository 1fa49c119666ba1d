// The console's link to its terminal: what the terminal shows and what it has yet to take, and
// the transitions that move them (take, send, gather, stall, stop, resume, resize, end, give
// back). None of them waits: the console's one wait (console.h) runs them between its polls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/glyph_encoding.h"
#include "console/line_pace.h"
#include "console/screen.h"
#include "console/terminal_draw.h"

namespace kvr {

// Receives every drawing as the terminal would (tests); a clock in monotonic nanoseconds.
using LinkSink = void (*)(const uint8_t* bytes, size_t count);
using LinkClock = int64_t (*)();
// The bytes the terminal reports in its output queue (0: none, or not reported, as on a
// pseudo-terminal); tests drive it to stand for a serial line.
using LinkQueueReport = long (*)(int tty);
// Whether the line woke the terminal's writers since the last look at watch (terminal.h); tests
// drive it to stand for a line's reader.
using LinkCarryLook = bool (*)(int watch);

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
  TerminalTraits traits;   // what the terminal declares it does; a plain ECMA-48 terminal's (no
                           // bce, ech or rep) unless set after the start
  LinePace pace;           // how fast the line carries what the terminal takes (real time)
  LinkQueueReport queued;  // the terminal's output queue, as it reports it
  int carry_watch;         // what tells when the line has carried (TerminalWatchCarry); -1: none
  LinkCarryLook carried;   // looks at it
  bool wrote;              // the terminal has taken a write of the link's: the first is short
  // A drop or a stop may have cut a sequence short: the next drawing ends it first, and is whole.
  bool cut;
  // What the line holds may be dropped when it is stale: during the run; once during the end (the
  // final drawing whole in its place), and never the give-back.
  bool may_drop;
  GlyphTable glyphs;   // each glyph's bytes in its character set; UTF-8 unless set after it
  bool holding;        // the screen has changes the terminal has not been sent
  int64_t held_since;  // when the oldest of them was made
  int64_t next_try;    // stalled: a terminal that took not all is not asked again before this
  // The part of the last drawing the terminal has not taken yet; it goes before anything else, so
  // no sequence is ever left cut.
  const uint8_t* unsent;
  size_t unsent_count;
  bool given_back;     // the end gave the terminal back: nothing more is drawn
  int64_t resized_at;  // when the last resize was acted on (monotonic); 0: none
  // Bytes of drawings the terminal has accepted, a resize's whole redraw left out: what the
  // give-up rule counts as the terminal taking something (a storm of resizes is not progress).
  uint64_t progress;
  bool redraw_for_resize;  // the next drawing is whole because of a resize
  bool unsent_is_redraw;   // the drawing in hand is such a redraw
  int resumes;             // resumes acted on since the start
  // The end has begun: a resize is only noted (resize_held), and taken once, at the last size,
  // after the late-resize wait that runs from late_from (the first resize the end waits for).
  bool ending;
  bool resize_held;
  int64_t late_from;  // monotonic; 0: no resize to wait for
  // The last drawing, after the end of a cut sequence.
  uint8_t drawing[kMaxGiveBackBytes + kMaxDrawBytes];
  uint8_t give_back[kMaxGiveBackBytes];  // the bytes of the give-back, once queued
};

// A link to tty (-1: none) and sink, gathering or not, to a terminal of shown_cols x shown_rows
// whose content is not known; nothing held, nothing unsent, the clock monotonic, no carry watch.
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

// Takes a pending resume (after a stop) or resize and acts on it as above; once the end has begun
// a resize is only held (LinkBeginEnd). Returns whether it was a resume: the shell's output is on
// the screen, so the next drawing goes at once.
bool LinkNoteChanges(TerminalLink& link);

// Send: brings the terminal toward s without waiting, the rest of the last drawing first; once the
// terminal has taken all of it and (until the end) the line has carried all but what it carries in
// the longest hold (line_pace.h), the difference between s and what it shows. Once the line shows
// it is slower than the drawings, what it holds is stale: it is dropped, and the next drawing ends
// any sequence the drop cut and draws the whole screen. Returns whether the
// terminal has been handed everything (true, nothing sent, while the run does not have the
// terminal: the changes stay held). A terminal gone away leaves a link to none.
bool LinkSend(TerminalLink& link, Screen& s);

// Stall: LinkSend, and when the terminal has not taken everything, ask again a little later.
void LinkSendOrRetryLater(TerminalLink& link, Screen& s);

// Whether the terminal still has something to take: changes held, the rest of a drawing, or,
// until the end, bytes in its output queue (and the run has the terminal). The end waits only
// until the terminal has taken its last bytes: the kernel carries them on after the program.
bool LinkBusy(const TerminalLink& link);

// After a console call changed s: sent at once (without gathering, or when at_once), or held while
// the oldest held change is young enough. Returns whether the caller must now wait until the
// terminal has taken it (without gathering).
bool LinkDraw(TerminalLink& link, Screen& s, bool at_once);

// The end begins: from now on resizes are held for the late-resize wait; one acted on within
// kLateResizeNanoseconds before is the first it waits for. Drawings go as the terminal takes them,
// whatever the pace; a line that holds more than a little (line_pace.h) has what it holds dropped
// once, and the final drawing is whole.
void LinkBeginEnd(TerminalLink& link);

// When the late-resize wait is over (monotonic): kLateResizeNanoseconds after the first resize it
// waits for, never later; 0 when there is none.
int64_t LinkLateResizeUntil(const TerminalLink& link);

// Takes a resize held during the end: the whole screen is drawn anew at the terminal's size now.
// Returns whether there was one.
bool LinkTakeHeldResize(TerminalLink& link);

// Hands the terminal the give-back in place of anything unsent, as far as it takes it now: the
// terminal's own colours and the cursor on a fresh line; when cut (the wait gave up or a signal
// ended it) what the terminal has not taken is dropped first and the give-back ends the sequence
// that cut. A terminal that takes nothing even then is held by Ctrl-S: output flows again for it.
// Nothing more is drawn unless a resume comes before LinkEndGiveBack.
void LinkQueueGiveBack(TerminalLink& link, Screen& s, bool cut);

// The give-back's last step: the modes put back; nothing is drawn after it.
void LinkEndGiveBack(TerminalLink& link);

// Stop, or an end from a signal handler: drops what the terminal has not taken (the next drawing
// after a stop is whole anyway), ends any cut sequence and resets colours and scroll region in
// one write that does not wait, then puts the modes back; nothing unless the run has the
// terminal and its process group is the terminal's foreground group. Safe in a signal handler.
void LinkGiveBackFromSignal(const TerminalLink& link);

}  // namespace kvr
