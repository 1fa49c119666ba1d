// Builds the bytes of one screen change from the difference between the cells and the terminal.
#include "console/terminal_draw.h"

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

struct Out {
  uint8_t* p;

  void Byte(uint8_t b) { *p++ = b; }
  void Text(const char* t) {
    while (*t != '\0')
      *p++ = static_cast<uint8_t>(*t++);
  }
  void Number(int n) {
    char digits[12];
    int len = 0;
    do {
      digits[len++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (len > 0)
      *p++ = static_cast<uint8_t>(digits[--len]);
  }
};

class Drawer {
 public:
  Drawer(const Screen& s, Shown& shown, uint8_t* out) : s_(s), sh_(shown), out_{out} {}

  size_t Run();

 private:
  Cell& ShownAt(int x, int y) { return sh_.cells[(y - 1) * sh_.cols + (x - 1)]; }
  void Attr(uint8_t attr);
  uint8_t BlankAttr(uint8_t attr) const;
  void MoveTo(int x, int y);
  void Glyph(int x, int y, Cell c);
  void Scroll();
  void Row(int y);

  const Screen& s_;
  Shown& sh_;
  Out out_;
  uint8_t* const start_ = out_.p;
};

void Drawer::Attr(uint8_t attr) {
  if (sh_.sgr == attr) return;
  out_.Text("\x1b[");
  if (sh_.sgr < 0) {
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

// A blank shows only its background, so the colours in force serve for it with that background.
uint8_t Drawer::BlankAttr(uint8_t attr) const {
  return sh_.sgr >= 0 ? static_cast<uint8_t>((sh_.sgr & 0x8F) | Background(attr)) : attr;
}

void Drawer::MoveTo(int x, int y) {
  if (sh_.x == x && sh_.y == y) return;
  if (sh_.y == y && x == 1) {
    out_.Byte('\r');
  } else if (sh_.y == y && sh_.x > 0 && x > sh_.x && x - sh_.x <= kMaxResendGap && [&] {
               for (int gx = sh_.x; gx < x; ++gx) {
                 if (ShownAt(gx, y).attr != sh_.sgr) return false;
               }
               return true;
             }()) {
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
  if (p.count == 0 || p.lost || p.count >= height) return;
  // The terminal fills the new rows with the background in force (background colour erase).
  Attr(BlankAttr(p.fill));
  out_.Text("\x1b[");
  out_.Number(p.top);
  out_.Byte(';');
  out_.Number(p.bottom);
  out_.Text("r\x1b[");
  if (p.count > 1) out_.Number(p.count);
  out_.Text("S\x1b[r");
  sh_.x = 1;  // resetting the scroll region homes the cursor
  sh_.y = 1;
  const size_t row_bytes = static_cast<size_t>(sh_.cols) * sizeof(Cell);
  for (int y = p.top; y + p.count <= p.bottom; ++y) {
    std::memcpy(&ShownAt(1, y), &ShownAt(1, y + p.count), row_bytes);
    sh_.row_known[y - 1] = sh_.row_known[y + p.count - 1];
  }
  const Cell blank = {' ', static_cast<uint8_t>(sh_.sgr)};
  for (int y = p.bottom - p.count + 1; y <= p.bottom; ++y) {
    for (int x = 1; x <= sh_.cols; ++x)
      ShownAt(x, y) = blank;
    sh_.row_known[y - 1] = true;
  }
}

void Drawer::Row(int y) {
  const Cell* model = &CellAt(s_, 1, y);
  const bool known = sh_.row_known[y - 1];
  if (known && std::memcmp(model, &ShownAt(1, y), sizeof(Cell) * sh_.cols) == 0) return;
  // From tail on, the row is blank on one background: one erase to the line's end does it.
  int tail = sh_.cols;
  const Cell last = model[sh_.cols - 1];
  if (IsBlank(last.ch)) {
    while (tail > 1 && IsBlank(model[tail - 2].ch) &&
           Background(model[tail - 2].attr) == Background(last.attr)) {
      --tail;
    }
  } else {
    tail = sh_.cols + 1;
  }
  for (int x = 1; x <= sh_.cols; ++x) {
    const Cell want = model[x - 1];
    if (known && SameLook(want, ShownAt(x, y))) continue;
    if (x >= tail && sh_.cols - x >= 2) {
      MoveTo(x, y);
      Attr(BlankAttr(want.attr));
      out_.Text("\x1b[K");
      const Cell blank = {' ', static_cast<uint8_t>(sh_.sgr)};
      for (int bx = x; bx <= sh_.cols; ++bx)
        ShownAt(bx, y) = blank;
      break;
    }
    Glyph(x, y, want);
  }
  sh_.row_known[y - 1] = true;
}

size_t Drawer::Run() {
  Scroll();
  for (int y = 1; y <= sh_.rows; ++y)
    Row(y);
  MoveTo(s_.x, s_.y);
  for (int i = 0; i < s_.bells; ++i)
    out_.Byte('\a');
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
  shown.cols = cols;
  shown.rows = rows;
  shown.x = 0;
  shown.y = 0;
  shown.sgr = -1;
  for (bool& known : shown.row_known)
    known = false;
}

bool SameLook(Cell a, Cell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return Background(a.attr) == Background(b.attr);
  return a.ch == b.ch && a.attr == b.attr;
}

size_t DrawChanges(const Screen& s, Shown& shown, uint8_t* out) {
  return Drawer(s, shown, out).Run();
}

}  // namespace kvr
