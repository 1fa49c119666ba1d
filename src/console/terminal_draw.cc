// Builds the bytes of one screen change from the difference between the cells and the terminal.
#include "console/terminal_draw.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kvr {
namespace {

constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kMaxResendGap = 6;  // at most so many cells are re-sent rather than jumped over
// Fewer cells to blank than this are written as blanks: an erase, with the move and colours it
// needs, would cost as much.
constexpr int kMinEraseCells = 4;

bool IsBlank(uint8_t ch) {
  return ch == ' ' || ch == 0;
}

uint8_t Background(uint8_t attr) {
  return attr & 0x70;
}

// Never writes at or past end: a drawing that would outgrow its buffer is cut there (full).
struct Out {
  uint8_t* p;
  uint8_t* end;
  bool full = false;

  void Byte(uint8_t b) {
    if (p == end) {
      full = true;
      return;
    }
    *p++ = b;
  }
  void Text(const char* t) {
    while (*t != '\0')
      Byte(static_cast<uint8_t>(*t++));
  }
  // Capability text expanded with p1 and p2.
  void Cap(const char* text, int p1 = 0, int p2 = 0) {
    char expanded[kMaxExpandedBytes];
    const size_t n = ExpandCapability(text, p1, p2, expanded);
    for (size_t i = 0; i < n; ++i)
      Byte(static_cast<uint8_t>(expanded[i]));
  }
  void Number(int n) {
    char digits[12];
    int len = 0;
    do {
      digits[len++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (len > 0)
      Byte(static_cast<uint8_t>(digits[--len]));
  }
};

// The bytes of capability text expanded with p1 and p2.
int CapBytes(const char* text, int p1 = 0, int p2 = 0) {
  char expanded[kMaxExpandedBytes];
  return static_cast<int>(ExpandCapability(text, p1, p2, expanded));
}

// Bytes of a way to do something n times: its string with a count (many; empty: none) or its
// string for once repeated n times (one; empty: none); INT_MAX when the terminal has neither.
int TimesBytes(const char* many, const char* one, int n) {
  const int by_count = many[0] != '\0' ? CapBytes(many, n) : INT_MAX;
  const int by_ones = one[0] != '\0' ? CapBytes(one) * n : INT_MAX;
  return std::min(by_count, by_ones);
}

class Drawer {
 public:
  // The last byte of room is kept for the CAN that ends a cut drawing.
  Drawer(const Screen& s, const TerminalTraits& traits, const GlyphTable& glyphs, Shown& shown,
         uint8_t* out, size_t room)
      : s_(s),
        traits_(traits),
        glyphs_(glyphs),
        sh_(shown),
        width_(std::min(s.cols, shown.cols)),
        height_(std::min(s.rows, shown.rows)),
        out_{out, out + room - 1} {}

  size_t Run();

 private:
  Cell& ShownAt(int x, int y) { return sh_.cells[(y - 1) * kMaxScreenSide + (x - 1)]; }
  const char* Text(Capability c) const { return traits_.text[c]; }
  bool Has(Capability c) const { return traits_.Has(c); }
  void Times(Capability many, Capability one, int n);
  void SwitchSet(GlyphSet set);
  int SwitchBytes(GlyphSet set) const;
  int RegionScrollBytes(int top, int bottom, int n) const;
  int LineScrollBytes(int top, int bottom, int n) const;
  void Attr(uint8_t attr);
  void DefaultColours();
  uint8_t BlankAttr(uint8_t attr) const;
  int ResendBytes(int x);
  void MoveTo(int x, int y);
  void Put(uint8_t ch);
  void LineDrawingOff();
  void Glyph(int x, int y, Cell c);
  int RepeatedRun(int x, int y, int end);
  int CellsToDraw(int x, int y, int end);
  int RowTail(int y);
  void FindEndErase(int* x, int* y);
  void Erase(int x, int y, int end, Capability erase);
  void Scroll();
  void Row(int y, int tail, Capability erase);
  void Below();

  const Screen& s_;
  const TerminalTraits& traits_;
  const GlyphTable& glyphs_;
  Shown& sh_;
  const int width_;   // the screen's columns the terminal has room for
  const int height_;  // the same for rows
  Out out_;
  uint8_t* const start_ = out_.p;
};

bool SgrIsAttribute(int sgr) {
  return sgr >= 0 && sgr < kSgrDefault;
}

void Drawer::Attr(uint8_t attr) {
  if (sh_.sgr == attr) return;
  out_.Text("\x1b[");
  if (!SgrIsAttribute(sh_.sgr)) {
    out_.Text(attr & 0x80 ? "0;5;" : "0;");
    out_.Number(ForegroundSgr(attr));
    out_.Byte(';');
    out_.Number(BackgroundSgr(attr));
  } else {
    const uint8_t old = static_cast<uint8_t>(sh_.sgr);
    bool first = true;
    auto param = [&](int n) {
      if (!first) out_.Byte(';');
      out_.Number(n);
      first = false;
    };
    if ((old ^ attr) & 0x80) param(attr & 0x80 ? 5 : 25);
    if ((old ^ attr) & 0x0F) param(ForegroundSgr(attr));
    if ((old ^ attr) & 0x70) param(BackgroundSgr(attr));
  }
  out_.Byte('m');
  sh_.sgr = attr;
}

void Drawer::DefaultColours() {
  if (sh_.sgr == kSgrDefault) return;
  out_.Text("\x1b[0m");
  sh_.sgr = kSgrDefault;
}

// A blank shows only its background, so the colours in force serve for it with that background.
uint8_t Drawer::BlankAttr(uint8_t attr) const {
  return SgrIsAttribute(sh_.sgr) ? static_cast<uint8_t>((sh_.sgr & 0x8F) | Background(attr)) : attr;
}

// What writing again the cells from the terminal's cursor up to column x of its row costs, when
// they already show in the colours in force (a blank on the background in force), so that doing
// so changes nothing; -1 when they do not.
int Drawer::ResendBytes(int x) {
  if (!SgrIsAttribute(sh_.sgr)) return -1;
  int bytes = 0;
  GlyphSet set = sh_.glyph_set;
  for (int gx = sh_.x; gx < x; ++gx) {
    const Cell c = ShownAt(gx, sh_.y);
    if (IsBlank(c.ch) ? Background(c.attr) != Background(static_cast<uint8_t>(sh_.sgr))
                      : c.attr != sh_.sgr) {
      return -1;
    }
    const GlyphBytes& g = glyphs_.glyph[IsBlank(c.ch) ? ' ' : c.ch];
    const GlyphSet needs = g.line_drawing ? GlyphSet::kLineDrawing : GlyphSet::kOwn;
    if (needs != set) bytes += SwitchBytes(needs);
    set = needs;
    bytes += g.count;
  }
  return bytes;
}

void Drawer::MoveTo(int x, int y) {
  if (sh_.x == x && sh_.y == y) return;
  const int cup_bytes = CapBytes(Text(kCup), y - 1, x - 1);
  if (sh_.y == y && x == 1 && Has(kCr)) {
    out_.Cap(Text(kCr));
  } else if (sh_.y == y && sh_.x > 0 && x > sh_.x) {
    // Forward on the row: a few cells the terminal already shows in the current colours, sent
    // again, where they cost less than a move forward (cuf, cuf1) or to the cell (cup).
    const int gap = x - sh_.x;
    const int forward_bytes = TimesBytes(Text(kCuf), Text(kCuf1), gap);
    const int resend_bytes =
        y <= height_ && x - 1 <= width_ && gap <= kMaxResendGap ? ResendBytes(x) : -1;
    if (resend_bytes >= 0 && resend_bytes <= std::min(forward_bytes, cup_bytes)) {
      for (int gx = sh_.x; gx < x; ++gx) {
        Cell& c = ShownAt(gx, y);
        if (IsBlank(c.ch)) c = {' ', static_cast<uint8_t>(sh_.sgr)};
        Put(c.ch);
      }
    } else if (forward_bytes < cup_bytes) {
      Times(kCuf, kCuf1, gap);
    } else {
      out_.Cap(Text(kCup), y - 1, x - 1);
    }
  } else {
    out_.Cap(Text(kCup), y - 1, x - 1);
  }
  sh_.x = x;
  sh_.y = y;
}

// The way to do something n times that TimesBytes finds shorter.
void Drawer::Times(Capability many, Capability one, int n) {
  const int by_ones = Has(one) ? CapBytes(Text(one)) * n : INT_MAX;
  if (Has(many) && CapBytes(Text(many), n) <= by_ones) {
    out_.Cap(Text(many), n);
    return;
  }
  for (int i = 0; i < n; ++i)
    out_.Cap(Text(one));
}

int Drawer::SwitchBytes(GlyphSet set) const {
  const int enable = set == GlyphSet::kLineDrawing && !sh_.acs_ready ? CapBytes(Text(kEnacs)) : 0;
  return enable + CapBytes(Text(set == GlyphSet::kLineDrawing ? kSmacs : kRmacs));
}

// Switches the line-drawing set in (its enacs first, once) or out.
void Drawer::SwitchSet(GlyphSet set) {
  if (set == GlyphSet::kLineDrawing && !sh_.acs_ready) {
    out_.Cap(Text(kEnacs));
    sh_.acs_ready = true;
  }
  out_.Cap(Text(set == GlyphSet::kLineDrawing ? kSmacs : kRmacs));
  sh_.glyph_set = set;
}

// A glyph and the switch of character set it needs: at most 4 bytes, as kMaxDrawBytes counts (the
// line-drawing set's enacs goes once a drawing at most, within the rest).
static_assert(kMaxGlyphBytes <= 4 && kMaxSwitchBytes + 1 <= 4);

// The bytes of glyph ch at the cursor, the line-drawing set switched in or out as it needs.
void Drawer::Put(uint8_t ch) {
  const GlyphBytes& g = glyphs_.glyph[ch];
  const GlyphSet set = g.line_drawing ? GlyphSet::kLineDrawing : GlyphSet::kOwn;
  if (sh_.glyph_set != set) SwitchSet(set);
  for (int i = 0; i < g.count; ++i)
    out_.Byte(static_cast<uint8_t>(g.bytes[i]));
}

void Drawer::LineDrawingOff() {
  if (sh_.glyph_set == GlyphSet::kOwn) return;
  SwitchSet(GlyphSet::kOwn);
}

void Drawer::Glyph(int x, int y, Cell c) {
  MoveTo(x, y);
  if (IsBlank(c.ch)) c = {' ', BlankAttr(c.attr)};
  Attr(c.attr);
  Put(c.ch);
  ShownAt(x, y) = c;
  // After the last column the terminal holds its cursor there until the next glyph: not known.
  sh_.x = x < sh_.cols ? x + 1 : 0;
}

// Writes the run of cells from column x of row y that look like its first, up to column end
// (exclusive), as the glyph repeated (rep), where the terminal repeats glyphs, the glyph is ASCII
// and that is shorter; else the first cell alone. Returns the column after the cells written.
int Drawer::RepeatedRun(int x, int y, int end) {
  const Cell* model = &CellAt(s_, 1, y);
  const Cell first = model[x - 1];
  // Some terminals repeat only an ASCII glyph (tmux, under another terminal's name): a run of
  // others is written out.
  const GlyphBytes& g = glyphs_.glyph[IsBlank(first.ch) ? ' ' : first.ch];
  const bool ascii = g.count == 1 && !g.line_drawing && static_cast<uint8_t>(g.bytes[0]) < 0x80;
  if (!Has(kRep) || !ascii) {
    Glyph(x, y, first);
    return x + 1;
  }
  // A blank shows only its background: blanks on the same one are the same glyph.
  int next = x + 1;
  while (next < end && SameLook(model[next - 1], first))
    ++next;
  const int count = next - x;
  const int glyph = static_cast<uint8_t>(g.bytes[0]);
  if (CapBytes(Text(kRep), glyph, count) >= count) {
    Glyph(x, y, first);
    return x + 1;
  }
  MoveTo(x, y);
  const Cell c = IsBlank(first.ch) ? Cell{' ', BlankAttr(first.attr)} : first;
  Attr(c.attr);
  LineDrawingOff();
  out_.Cap(Text(kRep), glyph, count);
  for (int gx = x; gx < next; ++gx)
    ShownAt(gx, y) = c;
  const int last = next - 1;
  sh_.x = last < sh_.cols ? last + 1 : 0;
  return next;
}

// How many cells of row y from column x up to end (exclusive) the terminal does not show as the
// screen has them.
int Drawer::CellsToDraw(int x, int y, int end) {
  if (!sh_.row_known[y - 1]) return end - x;
  int count = 0;
  for (int gx = x; gx < end; ++gx) {
    if (!SameLook(CellAt(s_, gx, y), ShownAt(gx, y))) ++count;
  }
  return count;
}

// The first column of row y's end that one erase in colour draws (its cells blank on one
// background, enough of them to draw), or past the row when there is none.
int Drawer::RowTail(int y) {
  const int none = width_ + 1;
  // An erase to the row's end would colour what lies beyond the screen; erasing cells needs ECH.
  if (!traits_.bce || (sh_.cols > s_.cols && !Has(kEch))) return none;
  const Cell* model = &CellAt(s_, 1, y);
  const Cell last = model[width_ - 1];
  if (!IsBlank(last.ch)) return none;
  int tail = width_;
  while (tail > 1 && SameLook(model[tail - 2], last))
    --tail;
  return CellsToDraw(tail, y, width_ + 1) >= kMinEraseCells ? tail : none;
}

// Where one erase to the screen's end in colour would draw the rest of the screen, into *x, *y:
// the first cell of the blanks on one background that end the screen, when the terminal is no
// larger than the screen and enough of them are to be drawn. *y is past the screen when not.
void Drawer::FindEndErase(int* x, int* y) {
  *y = height_ + 1;
  if (!traits_.bce || !Has(kEd) || sh_.cols > s_.cols || sh_.rows > s_.rows) return;
  const Cell last = CellAt(s_, width_, height_);
  if (!IsBlank(last.ch)) return;
  int ey = height_;
  int ex = width_;
  for (;;) {
    const int px = ex > 1 ? ex - 1 : width_;
    const int py = ex > 1 ? ey : ey - 1;
    if (py < 1 || !SameLook(CellAt(s_, px, py), last)) break;
    ex = px;
    ey = py;
  }
  int to_draw = CellsToDraw(ex, ey, width_ + 1);
  for (int row = ey + 1; row <= height_ && to_draw < kMinEraseCells; ++row)
    to_draw += CellsToDraw(1, row, width_ + 1);
  if (to_draw < kMinEraseCells) return;
  *x = ex;
  *y = ey;
}

// Blanks row y from column x up to end (exclusive) with one erase in colour: el, ed, or ech of
// just those cells.
void Drawer::Erase(int x, int y, int end, Capability erase) {
  const Cell blank = CellAt(s_, x, y);
  MoveTo(x, y);
  Attr(BlankAttr(blank.attr));
  out_.Cap(Text(erase), end - x);
  for (int gx = x; gx < end; ++gx)
    ShownAt(gx, y) = {' ', static_cast<uint8_t>(sh_.sgr)};
}

// The bytes of scrolling rows top..bottom up n by the terminal's scroll region: the region set
// (csr) unless it is the whole terminal, the cursor to its bottom row, indn or ind n times, the
// region reset. -1 when the terminal cannot.
int Drawer::RegionScrollBytes(int top, int bottom, int n) const {
  const bool whole = top == 1 && bottom == sh_.rows;
  if (!whole && !Has(kCsr)) return -1;
  const int scroll = TimesBytes(Text(kIndn), Text(kInd), n);
  if (scroll == INT_MAX) return -1;
  const int region =
      whole ? 0 : CapBytes(Text(kCsr), top - 1, bottom - 1) + CapBytes(Text(kCsr), 0, sh_.rows - 1);
  return region + CapBytes(Text(kCup), bottom - 1, 0) + scroll;
}

// The same by deleting n rows at the top (dl) and inserting n at the bottom (il), which the rows
// below the region need only when there are any. -1 when the terminal cannot.
int Drawer::LineScrollBytes(int top, int bottom, int n) const {
  const int remove = TimesBytes(Text(kDl), Text(kDl1), n);
  const int insert = bottom == sh_.rows ? 0 : TimesBytes(Text(kIl), Text(kIl1), n);
  if (remove == INT_MAX || insert == INT_MAX) return -1;
  const int moves = CapBytes(Text(kCup), top - 1, 0) +
                    (bottom == sh_.rows ? 0 : CapBytes(Text(kCup), bottom - n, 0));
  return moves + remove + insert;
}

// The pending scroll as a terminal scroll, by whichever way the terminal has costs fewer bytes;
// with neither, or a region the terminal cannot hold whole, the rows are repainted.
void Drawer::Scroll() {
  const PendingScroll& p = s_.scroll;
  const int height = p.bottom - p.top + 1;
  if (p.count == 0 || p.lost || p.count >= height || p.bottom > sh_.rows) return;
  const int n = p.count;
  const int by_region = RegionScrollBytes(p.top, p.bottom, n);
  const int by_lines = LineScrollBytes(p.top, p.bottom, n);
  if (by_region < 0 && by_lines < 0) return;
  // Where the terminal fills the new rows with the background in force (for either way) and has
  // no columns beyond the screen's, they are filled with the background the bottom row ends in.
  // Elsewhere they are not left to the terminal's filling: they count as not known and are
  // written in full.
  const bool filled = traits_.bce && sh_.cols <= s_.cols;
  if (filled) Attr(BlankAttr(CellAt(s_, width_, p.bottom).attr));
  if (by_region >= 0 && (by_lines < 0 || by_region <= by_lines)) {
    const bool whole = p.top == 1 && p.bottom == sh_.rows;
    if (!whole) out_.Cap(Text(kCsr), p.top - 1, p.bottom - 1);
    out_.Cap(Text(kCup), p.bottom - 1, 0);
    Times(kIndn, kInd, n);
    if (!whole) out_.Cap(Text(kCsr), 0, sh_.rows - 1);
  } else {
    out_.Cap(Text(kCup), p.top - 1, 0);
    Times(kDl, kDl1, n);
    if (p.bottom < sh_.rows) {
      out_.Cap(Text(kCup), p.bottom - n, 0);
      Times(kIl, kIl1, n);
    }
  }
  // Setting a scroll region leaves the cursor anywhere; deleting and inserting rows may move it
  // to the row's start.
  sh_.x = 0;
  sh_.y = 0;
  const size_t row_bytes = kMaxScreenSide * sizeof(Cell);
  for (int y = p.top; y + p.count <= p.bottom; ++y) {
    std::memcpy(&ShownAt(1, y), &ShownAt(1, y + p.count), row_bytes);
    sh_.row_known[y - 1] = sh_.row_known[y + p.count - 1];
  }
  for (int y = p.bottom - p.count + 1; y <= p.bottom; ++y) {
    sh_.row_known[y - 1] = filled;
    for (int x = 1; filled && x <= sh_.cols; ++x)
      ShownAt(x, y) = {' ', static_cast<uint8_t>(sh_.sgr)};
  }
}

// Draws row y: its cells before column tail one by one (a run of one glyph repeated where the
// terminal can), the rest, when tail lies in the row, with the erase (el, ed or ech).
void Drawer::Row(int y, int tail, Capability erase) {
  const Cell* model = &CellAt(s_, 1, y);
  const bool known = sh_.row_known[y - 1];
  if (tail > width_ && known && std::memcmp(model, &ShownAt(1, y), sizeof(Cell) * width_) == 0)
    return;
  for (int x = 1; x < tail;) {
    if (known && SameLook(model[x - 1], ShownAt(x, y))) {
      ++x;
      continue;
    }
    x = RepeatedRun(x, y, tail);
  }
  if (tail <= width_) Erase(tail, y, width_ + 1, erase);
  if (!known && sh_.cols > s_.cols) {
    // Beyond the screen's last column the terminal is blank in its own colours.
    MoveTo(s_.cols + 1, y);
    DefaultColours();
    out_.Cap(Text(kEl));
  }
  sh_.row_known[y - 1] = true;
}

void Drawer::Below() {
  if (sh_.below_known) return;
  if (sh_.rows > s_.rows) {
    // One erase to the end where the terminal has it, else one to each row's end.
    for (int y = s_.rows + 1; y <= sh_.rows; ++y) {
      MoveTo(1, y);
      DefaultColours();
      out_.Cap(Text(Has(kEd) ? kEd : kEl));
      if (Has(kEd)) break;
    }
  }
  sh_.below_known = true;
}

size_t Drawer::Run() {
  Scroll();
  int end_x = 0;
  int end_y = 0;
  FindEndErase(&end_x, &end_y);
  for (int y = 1; y < end_y && y <= height_; ++y) {
    const int tail = RowTail(y);
    Row(y, tail, sh_.cols > s_.cols ? kEch : kEl);
  }
  if (end_y <= height_) {
    Row(end_y, end_x, kEd);
    for (int y = end_y + 1; y <= height_; ++y) {
      for (int x = 1; x <= width_; ++x)
        ShownAt(x, y) = {' ', static_cast<uint8_t>(sh_.sgr)};
      sh_.row_known[y - 1] = true;
    }
  }
  Below();
  MoveTo(std::min(s_.x, sh_.cols), std::min(s_.y, sh_.rows));
  // Between drawings the terminal is in its own character set: whatever comes next (a give-back,
  // the shell) finds its glyphs as they are.
  LineDrawingOff();
  for (int i = 0; i < std::min(s_.bells, kMaxBellsPerDrawing); ++i)
    out_.Cap(Text(kBel));
  if (out_.full) {
    // Cut where it ran out of room, maybe inside a sequence: CAN ends that, and the terminal
    // then shows what is not known, so the next drawing is whole.
    *out_.p++ = 0x18;
    ShownInit(sh_, sh_.cols, sh_.rows);
    // It may have been cut with the line-drawing set switched in.
    sh_.glyph_set = GlyphSet::kUnknown;
  }
  return static_cast<size_t>(out_.p - start_);
}

}  // namespace

int ForegroundSgr(uint8_t attr) {
  const int colour = attr & 0x0F;
  return (colour < 8 ? 30 : 90) + kAnsiOfDos[colour & 7];
}

int BackgroundSgr(uint8_t attr) {
  return 40 + kAnsiOfDos[(attr >> 4) & 7];
}

void ShownInit(Shown& shown, int cols, int rows) {
  shown.cols = std::max(cols, 1);
  shown.rows = std::max(rows, 1);
  shown.x = 0;
  shown.y = 0;
  shown.sgr = kSgrUnknown;
  shown.glyph_set = GlyphSet::kOwn;
  shown.acs_ready = false;
  for (bool& known : shown.row_known)
    known = false;
  shown.below_known = false;
}

size_t GiveBackBytes(const Screen* s, const TerminalTraits& traits, bool cut, int rows,
                     uint8_t* out) {
  Out o{out, out + kMaxGiveBackBytes};
  auto cap = [&](Capability c, int p1 = 0, int p2 = 0) { o.Cap(traits.text[c], p1, p2); };
  if (cut) {
    o.Byte(0x18);
    if (traits.Has(kCsr) && traits.Has(kSc) && traits.Has(kRc)) {
      cap(kSc);
      cap(kCsr, 0, rows - 1);
      cap(kRc);
    }
  }
  if (traits.Has(kSgr0)) {
    cap(kSgr0);
  } else {
    o.Text("\x1b[0m");
  }
  if (traits.line_drawing && std::strstr(traits.text[kSgr0], traits.text[kRmacs]) == nullptr)
    cap(kRmacs);
  if (s == nullptr || !OnFreshLine(*s)) {
    cap(kCr);
    cap(kInd);
  }
  return static_cast<size_t>(o.p - out);
}

bool OnFreshLine(const Screen& s) {
  if (s.x != 1) return false;
  for (int x = 1; x <= s.cols; ++x) {
    const Cell c = CellAt(s, x, s.y);
    if (!IsBlank(c.ch) || Background(c.attr) != 0) return false;
  }
  return true;
}

bool SameLook(Cell a, Cell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return Background(a.attr) == Background(b.attr);
  return a.ch == b.ch && a.attr == b.attr;
}

size_t DrawChanges(const Screen& s, const TerminalTraits& traits, const GlyphTable& glyphs,
                   Shown& shown, uint8_t* out, size_t room) {
  return Drawer(s, traits, glyphs, shown, out, room).Run();
}

}  // namespace kvr
