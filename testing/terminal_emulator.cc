// The test terminal's byte interpreter.
#include "testing/terminal_emulator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "console/cp437.h"
#include "console/terminal_draw.h"

namespace kvr::testing {
namespace {

const std::map<std::string, uint8_t>& GlyphCodes() {
  static const std::map<std::string, uint8_t> codes = [] {
    std::map<std::string, uint8_t> m;
    for (int c = 0; c < 256; ++c)
      m[kCp437Utf8[c]] = static_cast<uint8_t>(c);  // space wins over NUL
    return m;
  }();
  return codes;
}

// The CP437 glyph of each character of the line-drawing set that the drawing sends; 0 for others.
uint8_t LineDrawingCode(uint8_t b) {
  static constexpr char kChars[] = "ajklmnqtuvwx";
  static constexpr uint8_t kCodes[] = {0xB1, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
                                       0xC4, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3};
  const char* found = std::strchr(kChars, b);
  return found != nullptr && b != 0 ? kCodes[found - kChars] : 0;
}

int DosColourOfAnsi(int ansi) {
  static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDos[ansi & 7];
}

size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

}  // namespace

TerminalEmulator::TerminalEmulator(int c, int r)
    : cols(c),
      rows(r),
      bottom(r),
      cells(static_cast<size_t>(c * r), Cell{' ', 0x07}),
      own_background(static_cast<size_t>(c * r), 1) {}

void TerminalEmulator::Erase(int x, int y) {
  if (background_colour_erase) {
    At(x, y) = {' ', attr};
    own_background[Index(x, y)] = attr_own_background;
  } else {
    At(x, y) = {' ', 0x07};
    own_background[Index(x, y)] = 1;
  }
}

void TerminalEmulator::ScrollUp(int n) {
  for (int i = 0; i < n; ++i) {
    for (int row = top; row < bottom; ++row) {
      std::memcpy(&At(1, row), &At(1, row + 1), sizeof(Cell) * static_cast<size_t>(cols));
      std::memcpy(&own_background[Index(1, row)], &own_background[Index(1, row + 1)],
                  static_cast<size_t>(cols));
    }
    for (int col = 1; col <= cols; ++col)
      Erase(col, bottom);
  }
}

void TerminalEmulator::LineFeed() {
  pending_wrap = false;
  if (y == bottom) {
    ScrollUp(1);
  } else if (y < rows) {
    ++y;
  }
}

void TerminalEmulator::Glyph(uint8_t ch) {
  if (pending_wrap) {
    x = 1;
    LineFeed();
  }
  At(x, y) = {ch, attr};
  own_background[Index(x, y)] = attr_own_background;
  if (x < cols) {
    ++x;
  } else {
    pending_wrap = true;
  }
}

void TerminalEmulator::Csi(std::string_view params, char final) {
  std::vector<int> p;
  int value = -1;
  for (char c : params) {
    if (c == ';') {
      p.push_back(value);
      value = -1;
    } else {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    }
  }
  p.push_back(value);
  auto arg = [&](size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; };
  if (final == 'b' && repeats) {
    // REP writes the glyph before it again, wrapping as glyphs do; after anything else it is void.
    const uint8_t glyph = last_glyph;
    for (int n = arg(0, 1); glyph != 0 && n > 0; --n)
      Glyph(glyph);
    last_glyph = 0;
    return;
  }
  last_glyph = 0;
  pending_wrap = false;
  switch (final) {
    case 'H':
      y = std::min(arg(0, 1), rows);
      x = std::min(arg(1, 1), cols);
      break;
    case 'C':
      x = std::min(x + arg(0, 1), cols);
      break;
    case 'K':
      for (int col = x; col <= cols; ++col)
        Erase(col, y);
      break;
    case 'X':
      if (!erases_characters) {
        unknown += "CSI " + std::string(params) + final + ";";
        break;
      }
      for (int col = x; col < x + arg(0, 1) && col <= cols; ++col)
        Erase(col, y);
      break;
    case 'J':
      for (int col = x; col <= cols; ++col)
        Erase(col, y);
      for (int row = y + 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col)
          Erase(col, row);
      }
      break;
    case 'r':
      top = arg(0, 1);
      bottom = std::min(arg(1, rows), rows);
      x = 1;
      y = 1;
      break;
    case 'S':
      ScrollUp(arg(0, 1));
      break;
    case 'm':
      for (int v : p) {
        if (v <= 0) {
          attr = 0x07;
          attr_own_background = true;
        } else if (v == 5) {
          attr |= 0x80;
        } else if (v == 25) {
          attr &= 0x7F;
        } else if (v >= 30 && v <= 37) {
          attr = static_cast<uint8_t>((attr & 0xF0) | DosColourOfAnsi(v - 30));
        } else if (v >= 90 && v <= 97) {
          attr = static_cast<uint8_t>((attr & 0xF0) | (8 + DosColourOfAnsi(v - 90)));
        } else if (v == 39) {
          attr = static_cast<uint8_t>((attr & 0xF0) | 7);
        } else if (v >= 40 && v <= 47) {
          attr = static_cast<uint8_t>((attr & 0x8F) | (DosColourOfAnsi(v - 40) << 4));
          attr_own_background = false;
        } else if (v == 49) {
          attr &= 0x8F;
          attr_own_background = true;
        } else {
          unknown += "SGR " + std::to_string(v) + ";";
        }
      }
      break;
    default:
      unknown += "CSI " + std::string(params) + final + ";";
  }
}

void TerminalEmulator::Feed(std::string_view input) {
  std::string bytes = partial + std::string(input);
  partial.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1b) {
      if (i + 1 >= bytes.size()) break;
      const char kind = bytes[i + 1];
      if (kind == 0x18) {  // CAN abandons the sequence
        i += 2;
        continue;
      }
      if (kind == '7' || kind == '8') {
        last_glyph = 0;
        if (kind == '7') {
          saved_x = x;
          saved_y = y;
        } else {
          x = saved_x;
          y = saved_y;
        }
        i += 2;
        continue;
      }
      if (kind == '(') {
        if (i + 2 >= bytes.size()) break;
        if (bytes[i + 2] == '0' || bytes[i + 2] == 'B') {
          line_drawing = bytes[i + 2] == '0';
        } else {
          unknown += "ESC ( " + std::string(1, bytes[i + 2]) + ";";
        }
        i += 3;
        continue;
      }
      if (kind != '[') {
        unknown += "ESC " + std::string(1, kind) + ";";
        i += 2;
        continue;
      }
      size_t j = i + 2;
      while (j < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
        ++j;
      if (j >= bytes.size()) break;
      if (bytes[j] == 0x18) {
        i = j + 1;
        continue;
      }
      Csi(std::string_view(bytes).substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
      continue;
    }
    if (b < 0x20 && b != 0x1b) last_glyph = 0;  // REP repeats a glyph right before it only
    switch (b) {
      case '\r':
        x = 1;
        pending_wrap = false;
        ++i;
        continue;
      case '\n':
        LineFeed();
        ++i;
        continue;
      case '\b':
        if (x > 1) --x;
        pending_wrap = false;
        ++i;
        continue;
      case '\a':
        ++bells;
        ++i;
        continue;
      case 0x18:
        ++i;
        continue;
      case 0x0E:
      case 0x0F:
        line_drawing = b == 0x0E;
        ++i;
        continue;
      default:
        break;
    }
    if (line_drawing && b >= 0x5F && b <= 0x7E) {
      const uint8_t code = LineDrawingCode(b);
      if (code == 0) unknown += "line drawing " + std::string(1, static_cast<char>(b)) + ";";
      Glyph(code != 0 ? code : '?');
      last_glyph = 0;  // as in tmux, only an ASCII glyph can be repeated
      ++i;
      continue;
    }
    if (single_byte && b >= 0x80) {
      Glyph(b);
      last_glyph = 0;
      ++i;
      continue;
    }
    const size_t len = Utf8Length(b);
    if (i + len > bytes.size()) break;
    const auto found = GlyphCodes().find(bytes.substr(i, len));
    if (found == GlyphCodes().end()) {
      unknown += "glyph " + bytes.substr(i, len) + ";";
      Glyph('?');
      last_glyph = '?';
    } else {
      Glyph(found->second);
      last_glyph = len > 1 ? 0 : found->second == 0 ? ' ' : found->second;
    }
    i += len;
  }
  partial = bytes.substr(i);
}

namespace {

std::string Describe(int col, int row, Cell want, const TerminalEmulator& t) {
  const Cell got = t.At(col, row);
  return "cell " + std::to_string(col) + "," + std::to_string(row) + ": screen " +
         std::to_string(want.ch) + "/" + std::to_string(want.attr) + ", terminal " +
         std::to_string(got.ch) + "/" + std::to_string(got.attr) +
         (t.OwnBackground(col, row) ? " on its own background" : "");
}

std::string CompareCells(const TerminalEmulator& t, const Screen& s) {
  for (int row = 1; row <= t.rows; ++row) {
    for (int col = 1; col <= t.cols; ++col) {
      if (col <= s.cols && row <= s.rows) {
        const Cell want = CellAt(s, col, row);
        if (!SameLook(want, t.At(col, row)) || t.OwnBackground(col, row)) {
          return Describe(col, row, want, t);
        }
      } else if (t.At(col, row).ch != ' ' || !t.OwnBackground(col, row)) {
        return Describe(col, row, {' ', 0x07}, t) + " (beyond the screen)";
      }
    }
  }
  const int x = std::min(s.x, t.cols), y = std::min(s.y, t.rows);
  if (t.x != x || t.y != y || t.pending_wrap) {
    return "cursor: screen " + std::to_string(x) + "," + std::to_string(y) + ", terminal " +
           std::to_string(t.x) + "," + std::to_string(t.y);
  }
  if (t.top != 1 || t.bottom != t.rows) return "a scroll region is left set";
  if (!t.unknown.empty()) return "unknown bytes: " + t.unknown;
  return "";
}

}  // namespace

std::string CompareWithScreen(const TerminalEmulator& t, const Screen& s) {
  if (t.cols != s.cols || t.rows != s.rows) return "sizes differ";
  return CompareCells(t, s);
}

std::string CompareClipped(const TerminalEmulator& t, const Screen& s) {
  return CompareCells(t, s);
}

std::string CompareEmulators(const TerminalEmulator& a, const TerminalEmulator& b) {
  if (a.cols != b.cols || a.rows != b.rows) return "sizes differ";
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (!SameLook(a.cells[i], b.cells[i]) || a.own_background[i] != b.own_background[i]) {
      return "cell " + std::to_string(i % a.cols + 1) + "," + std::to_string(i / a.cols + 1) +
             ": " + std::to_string(a.cells[i].ch) + "/" + std::to_string(a.cells[i].attr) +
             " against " + std::to_string(b.cells[i].ch) + "/" + std::to_string(b.cells[i].attr);
    }
  }
  if (a.x != b.x || a.y != b.y) return "cursors differ";
  return "";
}

TerminalEmulator ShownAfterGiveBack(const Screen& s, int cols, int rows) {
  TerminalEmulator t(cols, rows);
  for (int y = 1; y <= std::min(rows, s.rows); ++y) {
    for (int x = 1; x <= std::min(cols, s.cols); ++x) {
      const Cell c = CellAt(s, x, y);
      t.At(x, y) = {c.ch == 0 ? uint8_t{' '} : c.ch, c.attr};
      t.own_background[t.Index(x, y)] = 0;
    }
  }
  t.x = std::min(s.x, cols);
  t.y = std::min(s.y, rows);
  t.Feed(OnFreshLine(s) ? "\x1b[0m" : "\x1b[0m\r\n");
  return t;
}

void ScreenAsShownIn(const GlyphTable& glyphs, bool single_byte, const Screen& s, Screen& out) {
  uint8_t shown[256];
  for (int code = 0; code < 256; ++code) {
    // The emulator's reading of the glyph's bytes on their own.
    TerminalEmulator t(1, 1);
    t.single_byte = single_byte;
    const GlyphBytes& g = glyphs.glyph[code];
    t.Feed(std::string(g.line_drawing ? kLineDrawingOn : "") + std::string(g.bytes, g.count));
    shown[code] = t.At(1, 1).ch;
  }
  out = s;
  for (Cell& cell : out.cells)
    cell.ch = shown[cell.ch];
}

}  // namespace kvr::testing
