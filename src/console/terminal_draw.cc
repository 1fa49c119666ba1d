// Builds the bytes of one screen change from the difference between the cells and the terminal.
#include "console/terminal_draw.h"

#include <algorithm>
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
  void Erase(int x, int y, int end, const char* sequence);
  void Scroll();
  void Row(int y, int tail, const char* erase);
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
    if (needs != set) bytes += kLineDrawingSwitchBytes;
    set = needs;
    bytes += g.count;
  }
  return bytes;
}

void Drawer::MoveTo(int x, int y) {
  if (sh_.x == x && sh_.y == y) return;
  if (sh_.y == y && x == 1) {
    out_.Byte('\r');
  } else if (sh_.y == y && sh_.x > 0 && x > sh_.x) {
    // Forward on the row: a few cells the terminal already shows in the current colours, sent
    // again, where they cost less than a move forward (CSI n C).
    const int gap = x - sh_.x;
    const int forward_bytes = 3 + (gap >= 100 ? 3 : gap >= 10 ? 2 : gap > 1 ? 1 : 0);
    const int resend_bytes =
        y <= height_ && x - 1 <= width_ && gap <= kMaxResendGap ? ResendBytes(x) : -1;
    if (resend_bytes >= 0 && resend_bytes <= forward_bytes) {
      for (int gx = sh_.x; gx < x; ++gx) {
        Cell& c = ShownAt(gx, y);
        if (IsBlank(c.ch)) c = {' ', static_cast<uint8_t>(sh_.sgr)};
        Put(c.ch);
      }
    } else {
      out_.Text("\x1b[");
      if (gap > 1) out_.Number(gap);
      out_.Byte('C');
    }
  } else {
    out_.Text("\x1b[");
    out_.Number(y);
    if (x != 1) {
      out_.Byte(';');
      out_.Number(x);
    }
    out_.Byte('H');
  }
  sh_.x = x;
  sh_.y = y;
}

// A glyph and the switch of character set it needs: at most 4 bytes, as kMaxDrawBytes counts.
static_assert(kMaxGlyphBytes <= 4 && kLineDrawingSwitchBytes + 1 <= 4);

// The bytes of glyph ch at the cursor, the line-drawing set switched in or out as it needs.
void Drawer::Put(uint8_t ch) {
  const GlyphBytes& g = glyphs_.glyph[ch];
  const GlyphSet set = g.line_drawing ? GlyphSet::kLineDrawing : GlyphSet::kOwn;
  if (sh_.glyph_set != set) {
    out_.Text(g.line_drawing ? kLineDrawingOn : kLineDrawingOff);
    sh_.glyph_set = set;
  }
  for (int i = 0; i < g.count; ++i)
    out_.Byte(static_cast<uint8_t>(g.bytes[i]));
}

void Drawer::LineDrawingOff() {
  if (sh_.glyph_set == GlyphSet::kOwn) return;
  out_.Text(kLineDrawingOff);
  sh_.glyph_set = GlyphSet::kOwn;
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
// (exclusive), as one glyph and a repeat of it, where the terminal repeats glyphs, the glyph is
// ASCII and that is shorter. Returns the column after the cells written.
int Drawer::RepeatedRun(int x, int y, int end) {
  const Cell* model = &CellAt(s_, 1, y);
  const Cell first = model[x - 1];
  Glyph(x, y, first);
  // Some terminals repeat only an ASCII glyph (tmux, under another terminal's name): a run of
  // others is written out.
  const GlyphBytes& g = glyphs_.glyph[IsBlank(first.ch) ? ' ' : first.ch];
  const bool ascii = g.count == 1 && !g.line_drawing && static_cast<uint8_t>(g.bytes[0]) < 0x80;
  if (!traits_.rep || !ascii) return x + 1;
  // A blank shows only its background: blanks on the same one are the same glyph.
  int next = x + 1;
  while (next < end && SameLook(model[next - 1], first))
    ++next;
  const int more = next - x - 1;
  // CSI n b: three bytes and the digits of n, against a byte a glyph.
  const int repeat_bytes = 3 + (more >= 100 ? 3 : more >= 10 ? 2 : 1);
  if (more <= repeat_bytes) return x + 1;
  out_.Text("\x1b[");
  out_.Number(more);
  out_.Byte('b');
  const Cell shown = ShownAt(x, y);
  for (int gx = x + 1; gx < next; ++gx)
    ShownAt(gx, y) = shown;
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
  if (!traits_.bce || (sh_.cols > s_.cols && !traits_.ech)) return none;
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
  if (!traits_.bce || sh_.cols > s_.cols || sh_.rows > s_.rows) return;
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

// Blanks row y from column x up to end (exclusive) with one erase in colour: sequence is EL or ED,
// or null for ECH of just those cells.
void Drawer::Erase(int x, int y, int end, const char* sequence) {
  const Cell blank = CellAt(s_, x, y);
  MoveTo(x, y);
  Attr(BlankAttr(blank.attr));
  if (sequence != nullptr) {
    out_.Text(sequence);
  } else {
    out_.Text("\x1b[");
    out_.Number(end - x);
    out_.Byte('X');
  }
  for (int gx = x; gx < end; ++gx)
    ShownAt(gx, y) = {' ', static_cast<uint8_t>(sh_.sgr)};
}

void Drawer::Scroll() {
  const PendingScroll& p = s_.scroll;
  const int height = p.bottom - p.top + 1;
  // A region the terminal cannot hold whole is repainted instead.
  if (p.count == 0 || p.lost || p.count >= height || p.bottom > sh_.rows) return;
  // Where the terminal fills the new rows with the background in force and has no columns beyond
  // the screen's, they are filled with the background the bottom row ends in. Elsewhere they are
  // not left to the terminal's filling: they count as not known and are written in full.
  const bool filled = traits_.bce && sh_.cols <= s_.cols;
  if (filled) Attr(BlankAttr(CellAt(s_, width_, p.bottom).attr));
  out_.Text("\x1b[");
  out_.Number(p.top);
  out_.Byte(';');
  out_.Number(p.bottom);
  out_.Text("r\x1b[");
  if (p.count > 1) out_.Number(p.count);
  out_.Text("S\x1b[r");
  sh_.x = 1;  // resetting the scroll region homes the cursor
  sh_.y = 1;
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
// terminal can), the rest, when tail lies in the row, with the erase sequence (EL or ED; null:
// ECH).
void Drawer::Row(int y, int tail, const char* erase) {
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
    out_.Text("\x1b[K");
  }
  sh_.row_known[y - 1] = true;
}

void Drawer::Below() {
  if (sh_.below_known) return;
  if (sh_.rows > s_.rows) {
    MoveTo(1, s_.rows + 1);
    DefaultColours();
    out_.Text("\x1b[J");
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
    Row(y, tail, sh_.cols > s_.cols ? nullptr : "\x1b[K");
  }
  if (end_y <= height_) {
    Row(end_y, end_x, "\x1b[J");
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
    out_.Byte('\a');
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
  for (bool& known : shown.row_known)
    known = false;
  shown.below_known = false;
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
