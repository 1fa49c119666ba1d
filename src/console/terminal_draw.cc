// Builds the bytes of one screen change from the difference between the cells and the terminal.
#include "console/terminal_draw.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"

namespace kvr {
namespace {

constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kMaxResendGap = 6;  // cells re-sent rather than jumped over with a cursor move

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
  Drawer(const Screen& s, Shown& shown, uint8_t* out, size_t room)
      : s_(s),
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
  bool GapIsShownInForce(int x);
  void MoveTo(int x, int y);
  void Glyph(int x, int y, Cell c);
  void Scroll();
  void Row(int y);
  void Below();

  const Screen& s_;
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

// The cells from the terminal's cursor up to column x of its row already show in the colours in
// force, so writing them again changes nothing.
bool Drawer::GapIsShownInForce(int x) {
  for (int gx = sh_.x; gx < x; ++gx) {
    if (ShownAt(gx, sh_.y).attr != sh_.sgr) return false;
  }
  return true;
}

void Drawer::MoveTo(int x, int y) {
  if (sh_.x == x && sh_.y == y) return;
  if (sh_.y == y && x == 1) {
    out_.Byte('\r');
  } else if (sh_.y == y && y <= height_ && sh_.x > 0 && x > sh_.x && x - 1 <= width_ &&
             x - sh_.x <= kMaxResendGap && GapIsShownInForce(x)) {
    // A few cells the terminal already shows in the current colours cost less than a jump.
    for (int gx = sh_.x; gx < x; ++gx)
      out_.Text(kCp437Utf8[ShownAt(gx, y).ch]);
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

void Drawer::Glyph(int x, int y, Cell c) {
  MoveTo(x, y);
  if (IsBlank(c.ch)) c = {' ', BlankAttr(c.attr)};
  Attr(c.attr);
  out_.Text(kCp437Utf8[c.ch]);
  ShownAt(x, y) = c;
  // After the last column the terminal holds its cursor there until the next glyph: not known.
  sh_.x = x < sh_.cols ? x + 1 : 0;
}

void Drawer::Scroll() {
  const PendingScroll& p = s_.scroll;
  const int height = p.bottom - p.top + 1;
  // A region the terminal cannot hold whole is repainted instead.
  if (p.count == 0 || p.lost || p.count >= height || p.bottom > sh_.rows) return;
  // The new rows are not left to the terminal's filling (it may not use the colours in force):
  // they count as not known and are written in full.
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
  for (int y = p.bottom - p.count + 1; y <= p.bottom; ++y)
    sh_.row_known[y - 1] = false;
}

void Drawer::Row(int y) {
  const Cell* model = &CellAt(s_, 1, y);
  const bool known = sh_.row_known[y - 1];
  if (known && std::memcmp(model, &ShownAt(1, y), sizeof(Cell) * width_) == 0) return;
  for (int x = 1; x <= width_; ++x) {
    const Cell want = model[x - 1];
    if (known && SameLook(want, ShownAt(x, y))) continue;
    Glyph(x, y, want);
  }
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
  for (int y = 1; y <= height_; ++y)
    Row(y);
  Below();
  MoveTo(std::min(s_.x, sh_.cols), std::min(s_.y, sh_.rows));
  for (int i = 0; i < std::min(s_.bells, kMaxBellsPerDrawing); ++i)
    out_.Byte('\a');
  if (out_.full) {
    // Cut where it ran out of room, maybe inside a sequence: CAN ends that, and the terminal
    // then shows what is not known, so the next drawing is whole.
    *out_.p++ = 0x18;
    ShownInit(sh_, sh_.cols, sh_.rows);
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
  for (bool& known : shown.row_known)
    known = false;
  shown.below_known = false;
}

bool SameLook(Cell a, Cell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return Background(a.attr) == Background(b.attr);
  return a.ch == b.ch && a.attr == b.attr;
}

size_t DrawChanges(const Screen& s, Shown& shown, uint8_t* out, size_t room) {
  return Drawer(s, shown, out, room).Run();
}

}  // namespace kvr
