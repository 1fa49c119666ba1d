// The terminal link's transitions. The rules: the terminal is never waited for here (the console's
// one wait runs these transitions until it has taken everything, within its give-up); a drawing is
// made only once the terminal has taken all of the last one and the line has carried it, so no
// sequence is ever cut by a later one and the terminal is at most one drawing behind; what a line
// slower than the drawings holds is dropped, and the drawing after a drop ends the sequence it may
// have cut and is whole; changes gather meanwhile and go as one difference; a stop, a resume
// or a resize leaves the terminal showing what the link does not know, so the next drawing is
// whole; after the give-back nothing more is drawn.
#include "console/terminal_link.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/terminal.h"
#include "runtime/monotonic_clock.h"
#include "runtime/signals.h"

namespace kvr {
namespace {

// A terminal that took nothing is asked again after this long, not at every call.
constexpr int64_t kRetryNanoseconds = 2000000;

// What the screen held for the next drawing is spent.
void Drawn(Screen& s) {
  s.scroll = {};
  s.bells = 0;
}

// A terminal that has gone away leaves a link to none: writes still never fail.
void Forget(TerminalLink& link, Screen& s) {
  link.tty = -1;
  link.unsent_count = 0;
  s.keep_cells = link.sink != nullptr;
}

// Takes away the wakes of the link's own doing (a write, a change of modes): they say nothing of
// the line.
void ForgetOwnWakes(TerminalLink& link) {
  if (link.carry_watch >= 0) link.carried(link.carry_watch);
}

// Whether the line woke the writers since the last look: it has carried all but a little (a
// drawing of each call, without gathering, waits only for the terminal to take it).
void LookForCarry(TerminalLink& link) {
  if (link.gathering && link.carry_watch >= 0 && link.carried(link.carry_watch))
    PaceCarried(link.pace);
}

// Hands the terminal what is left of the last drawing. Returns whether all of it is taken.
bool SendUnsent(TerminalLink& link, Screen& s) {
  if (link.unsent_count == 0 || link.tty < 0) return true;
  // A wake that came since the last look would be one with the write's own, and lost.
  LookForCarry(link);
  size_t count = link.unsent_count;
  // Whether the line tells when it has carried shows only at a read that leaves it little, and a
  // gathered run's drawings wait for that once it does: the rest of the first drawing goes with
  // the next drawing, when the line has shown whether it tells.
  if (!link.wrote && link.gathering && link.carry_watch >= 0)
    count = std::min(count, kPaceFirstWriteBytes);
  const int64_t began = link.clock();
  const long taken = TerminalSendSome(link.tty, link.unsent, count);
  if (taken == kTerminalGone) {
    Forget(link, s);
    return true;
  }
  ForgetOwnWakes(link);
  const bool looked_late = link.clock() - began > kPaceCarryLookNanoseconds;
  if (taken > 0) link.wrote = true;
  // Less taken than given is a full queue, whatever the terminal's output queue reads.
  PaceTook(link.pace, MonotonicNanoseconds(), count, static_cast<size_t>(taken));
  if (taken > 0 && link.carry_watch >= 0 && looked_late) PaceCarryUnknown(link.pace);
  if (!link.unsent_is_redraw) link.progress += static_cast<uint64_t>(taken);
  link.unsent += taken;
  link.unsent_count -= static_cast<size_t>(taken);
  return link.unsent_count == 0;
}

long ReportedQueue(int tty) {
  return TerminalQueued(tty);
}

// What the line shows of its progress now: the queue it reports, and whether it has carried.
void LookAtLine(TerminalLink& link, int64_t now) {
  PaceQueued(link.pace, now, link.queued(link.tty));
  if (link.pace.uncarried > 0) LookForCarry(link);
}

// What the terminal has not sent on is stale: it goes, and the next drawing is whole.
void Drop(TerminalLink& link) {
  TerminalDropUnsent(link.tty);
  link.unsent_count = 0;
  // At the terminal's size now: the end of the cut sequence resets the scroll region to it.
  int cols = link.shown.cols;
  int rows = link.shown.rows;
  TerminalSize(link.tty, &cols, &rows);
  ShownInit(link.shown, cols, rows);
  link.shown.glyph_set = GlyphSet::kUnknown;
  link.cut = true;
  LinkHold(link);
  PaceDropped(link.pace, MonotonicNanoseconds());
  if (link.ending) link.may_drop = false;
}

// Makes the drawing that brings the terminal from what it shows to s.
void MakeDrawing(TerminalLink& link, Screen& s) {
  size_t n = 0;
  // CAN ends a sequence that was cut, and the scroll region, colours and character set a cut
  // drawing left in force go, as at a give-back after a cut; the whole drawing puts the cursor.
  if (link.cut && link.tty >= 0) {
    n = GiveBackBytes(nullptr, link.traits, true, link.shown.rows, link.drawing);
    // Less its last line end (cr, ind): on the bottom row it would scroll the terminal.
    n -= std::strlen(link.traits.text[kCr]) + std::strlen(link.traits.text[kInd]);
  }
  link.cut = false;
  n += DrawChanges(s, link.traits, link.glyphs, link.shown, link.drawing + n);
  if (link.sink != nullptr) link.sink(link.drawing, n);
  Drawn(s);
  link.holding = false;
  link.unsent_is_redraw = link.redraw_for_resize;
  link.redraw_for_resize = false;
  link.unsent = link.drawing;
  link.unsent_count = link.tty >= 0 ? n : 0;
}

void Redraw(TerminalLink& link) {
  int cols = link.shown.cols;
  int rows = link.shown.rows;
  if (link.tty >= 0) TerminalSize(link.tty, &cols, &rows);
  ShownInit(link.shown, cols, rows);
  LinkHold(link);
}

}  // namespace

void LinkStart(TerminalLink& link, int tty, LinkSink sink, bool gathering, int shown_cols,
               int shown_rows) {
  link.tty = tty;
  link.taken = false;
  link.next_look = 0;
  link.sink = sink;
  link.gathering = gathering;
  link.clock = MonotonicNanoseconds;
  ShownInit(link.shown, shown_cols, shown_rows);
  link.traits = Ecma48Traits(false, false, false);
  link.pace = {};
  link.queued = ReportedQueue;
  link.carry_watch = -1;
  link.carried = TerminalCarried;
  link.wrote = false;
  link.cut = false;
  link.may_drop = true;
  BuildGlyphTable(GlyphMode::kUtf8, nullptr, link.glyphs);
  link.holding = false;
  link.held_since = 0;
  link.next_try = 0;
  link.unsent = link.drawing;
  link.unsent_count = 0;
  link.given_back = false;
  link.resized_at = 0;
  link.progress = 0;
  link.redraw_for_resize = false;
  link.unsent_is_redraw = false;
  link.resumes = 0;
  link.ending = false;
  link.resize_held = false;
  link.late_from = 0;
}

bool LinkShows(const TerminalLink& link) {
  return link.tty >= 0 || link.sink != nullptr;
}

bool LinkTakeTerminal(TerminalLink& link, bool now) {
  if (link.tty < 0 || link.taken) return link.tty >= 0;
  const int64_t at = MonotonicNanoseconds();
  if (!now && at < link.next_look) return false;
  link.next_look = at + kForegroundLookNanoseconds;
  if (!TerminalTake(link.tty)) return false;
  ForgetOwnWakes(link);  // echo turned off wakes the writers
  link.taken = true;
  // What the shell left on the screen is not known.
  link.unsent_count = 0;
  Redraw(link);
  return true;
}

void LinkHold(TerminalLink& link) {
  if (link.holding) return;
  link.holding = true;
  link.held_since = link.clock();
}

void LinkResume(TerminalLink& link) {
  ++link.resumes;
  link.unsent_count = 0;  // the stop's give-back ended whatever sequence was cut,
  // unless the line discipline's own flush at the suspend character came after it and dropped it
  link.cut = true;
  // The stop dropped what the line held of ours; what it holds now is the shell's.
  PaceDropped(link.pace, MonotonicNanoseconds());
  link.redraw_for_resize = false;
  // Continued in the background (bg, or kill after Ctrl-Z) the terminal stays the shell's until
  // the run is brought forward.
  if (link.tty >= 0) {
    link.taken = false;
    if (LinkTakeTerminal(link, true)) return;
  }
  Redraw(link);
}

void LinkResize(TerminalLink& link) {
  link.resized_at = MonotonicNanoseconds();
  // A scroll region set for the size before is reset for the size now.
  link.cut = link.cut || link.tty >= 0;
  Redraw(link);
  link.redraw_for_resize = true;
}

bool LinkSend(TerminalLink& link, Screen& s) {
  if (!LinkShows(link)) {
    Drawn(s);
    link.holding = false;
    return true;
  }
  if (link.tty >= 0 && !LinkTakeTerminal(link, false)) return true;
  if (link.tty >= 0) LookAtLine(link, MonotonicNanoseconds());
  // Two drops at most: a line learnt anew may show itself full again at once.
  for (int drops = 0;;) {
    SendUnsent(link, s);
    if (link.tty >= 0 && link.pace.drop_due && link.may_drop && drops < 2) {
      Drop(link);
      ++drops;
    }
    // A terminal still busy with what it was sent is left alone; the changes go on gathering.
    if (link.unsent_count > 0) return false;
    if (!link.holding) return true;
    if (link.tty >= 0 && !link.ending &&
        PaceBusy(link.pace, MonotonicNanoseconds(), kLinkMaxHoldNanoseconds)) {
      return false;
    }
    MakeDrawing(link, s);
  }
}

void LinkSendOrRetryLater(TerminalLink& link, Screen& s) {
  if (!LinkSend(link, s)) link.next_try = link.clock() + kRetryNanoseconds;
}

bool LinkNoteChanges(TerminalLink& link) {
  const bool resumed = TakeResume();
  bool resized = TakeResize();
  if (resized && link.ending) {
    // Taken once, at the last size, after the late-resize wait: a storm cannot hold the end.
    if (link.late_from == 0) link.late_from = MonotonicNanoseconds();
    link.resize_held = true;
    resized = false;
  }
  if (resumed) {
    LinkResume(link);
  } else if (resized) {
    LinkResize(link);
  }
  return resumed;
}

bool LinkBusy(const TerminalLink& link) {
  if (link.tty < 0 || !link.taken) return false;
  return link.holding || link.unsent_count > 0 || (!link.ending && link.queued(link.tty) > 0);
}

bool LinkDraw(TerminalLink& link, Screen& s, bool at_once) {
  if (!LinkShows(link)) {
    Drawn(s);
    return false;
  }
  LinkHold(link);
  if (!link.gathering) return !LinkSend(link, s);
  if (at_once) {
    LinkSendOrRetryLater(link, s);
    return false;
  }
  const int64_t now = link.clock();
  if (now - link.held_since < kLinkMaxHoldNanoseconds || now < link.next_try) return false;
  // On a line known to be slow, a drawing waits until the line is nearly through with the last
  // ones: sent sooner it would only queue behind them, and the screen would show later. What the
  // line shows of its progress is looked at anew for that, not at every call. This comes before
  // LinkSend, which would act on a due drop first: while the line is busy with the last drawing,
  // what it carries is not thrown away for a whole one (200x60 dump at 960 B/s: 7.0 KB, 9.3 KB
  // with the drop first).
  const int64_t at = MonotonicNanoseconds();
  if (link.tty >= 0 && link.taken) LookAtLine(link, at);
  if (PaceBusy(link.pace, at, kLinkMaxHoldNanoseconds)) {
    link.next_try = now + kRetryNanoseconds;
  } else {
    LinkSendOrRetryLater(link, s);
  }
  return false;
}

void LinkBeginEnd(TerminalLink& link) {
  link.ending = true;
  if (link.tty >= 0) {
    // What a slow line holds beyond a little would keep the final screen from the user long
    // after the program has gone.
    const int64_t now = MonotonicNanoseconds();
    LookAtLine(link, now);
    if (PaceHoldsMuch(link.pace, now)) link.pace.drop_due = true;
  }
  if (link.resized_at != 0 && MonotonicNanoseconds() - link.resized_at < kLateResizeNanoseconds)
    link.late_from = link.resized_at;
}

int64_t LinkLateResizeUntil(const TerminalLink& link) {
  return link.late_from == 0 || link.tty < 0 ? 0 : link.late_from + kLateResizeNanoseconds;
}

bool LinkTakeHeldResize(TerminalLink& link) {
  if (!link.resize_held) return false;
  link.resize_held = false;
  LinkResize(link);
  return true;
}

void LinkQueueGiveBack(TerminalLink& link, Screen& s, bool cut) {
  link.holding = false;   // what was not drawn by now never is
  link.may_drop = false;  // nor are the give-back's own bytes dropped for a redraw
  if (link.tty < 0) return;
  if (cut) {
    // What the terminal has not taken goes, so the give-back fits, and it ends the sequence the
    // drawing was cut in.
    TerminalDropUnsent(link.tty);
    link.unsent_count = GiveBackBytes(nullptr, link.traits, true, link.shown.rows, link.give_back);
  } else {
    // A cursor already at the start of an empty line needs no line end of its own.
    link.unsent_count = GiveBackBytes(&s, link.traits, false, link.shown.rows, link.give_back);
  }
  link.unsent = link.give_back;
  link.unsent_is_redraw = false;
  if (!LinkSend(link, s) && link.tty >= 0) TerminalLetFlow(link.tty);
}

void LinkEndGiveBack(TerminalLink& link) {
  link.given_back = true;
  if (link.tty >= 0 && link.taken) TerminalRestoreModes(link.tty);
}

void LinkGiveBackFromSignal(const TerminalLink& link) {
  if (link.tty < 0 || !link.taken || !TerminalInForeground(link.tty)) return;
  // What the terminal has not taken would hold the give-back up; with it gone the few bytes fit
  // (a terminal held by Ctrl-S or whose reader is stalled takes none, and a handler must not
  // wait for it).
  TerminalDropUnsent(link.tty);
  // A sequence may have been cut short, a scroll region or the line-drawing set be in force.
  uint8_t give_back[kMaxGiveBackBytes];
  TerminalSendOnce(link.tty, give_back,
                   GiveBackBytes(nullptr, link.traits, true, link.shown.rows, give_back));
  TerminalRestoreModes(link.tty);
}

}  // namespace kvr
