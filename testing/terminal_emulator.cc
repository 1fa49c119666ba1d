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

// The map is built once, on the first call, and then shared by later calls. FeedGlyph uses it to
// turn UTF-8 text back into a code.
const std::map<std::string, uint8_t>& GlyphCodes() {
  static const std::map<std::string, uint8_t> codes = [] {
    std::map<std::string, uint8_t> m;
    // Codes go in ascending order, so where two share the same text the higher one stays.
    // Reversing the loop would change which code such a glyph reads back as.
    for (int c = 0; c < 256; ++c)
      m[kCp437Utf8[c]] = static_cast<uint8_t>(c);  // space wins over NUL
    return m;
  }();
  return codes;
}

// The CP437 glyph of each character of the line-drawing set that the drawing sends; 0 for others.
uint8_t LineDrawingCode(uint8_t b) {
  // The two tables run in parallel: 'q' stands at index 6, and kCodes[6] is 0xC4, the horizontal
  // line. A new character needs its code at the same position.
  static constexpr char kChars[] = "ajklmnqtuvwx";
  static constexpr uint8_t kCodes[] = {0xB1, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
                                       0xC4, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3};
  const char* found = std::strchr(kChars, b);
  // strchr also finds the terminating zero, so without the test on b a zero byte would index one
  // past the end of kCodes.
  return found != nullptr && b != 0 ? kCodes[found - kChars] : 0;
}

// ANSI and DOS number the colours with the red and blue bits swapped: ANSI 1 (red) becomes 4, ANSI
// 4 (blue) becomes 1, while 0, 2, 5 and 7 stay. The mask keeps the index inside the table.
int DosColourOfAnsi(int ansi) {
  static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDos[ansi & 7];
}

// The length comes from the lead byte alone: 0xE2 gives 3. The bytes after it are not looked at
// here; FeedGlyph finds out by its map lookup whether they make a known glyph.
size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

}  // namespace

// The terminal starts blank on its own background, with the cursor at 1,1 and the scroll region
// covering the whole height.
TerminalEmulator::TerminalEmulator(int c, int r)
    : cols(c),
      rows(r),
      bottom(r),
      cells(static_cast<size_t>(c * r), Cell{' ', 0x07}),
      own_background(static_cast<size_t>(c * r), 1) {}

// A cell's attribute and its own-background flag must be written together, since the comparisons
// read both. With background colour erase the blank takes the colours in force, otherwise the
// default look whatever was set before.
void TerminalEmulator::Erase(int x, int y) {
  if (background_colour_erase) {
    At(x, y) = {' ', attr};
    own_background[Index(x, y)] = attr_own_background;
  } else {
    At(x, y) = {' ', 0x07};
    own_background[Index(x, y)] = 1;
  }
}

// The region moves up a row at a time, n times, and the cursor stays. A count larger than the
// region just leaves it blank.
void TerminalEmulator::ScrollUp(int n) {
  for (int i = 0; i < n; ++i) {
    // Going from the top down, each row is copied before it is overwritten. The row that was at
    // the top is lost, and rows outside the region are untouched.
    for (int row = top; row < bottom; ++row) {
      std::memcpy(&At(1, row), &At(1, row + 1), sizeof(Cell) * static_cast<size_t>(cols));
      std::memcpy(&own_background[Index(1, row)], &own_background[Index(1, row + 1)],
                  static_cast<size_t>(cols));
    }
    for (int col = 1; col <= cols; ++col)
      Erase(col, bottom);
  }
}

// Inserts or deletes rows at the cursor's row, moving only what lies between there and the bottom
// of the region. With the cursor outside the region nothing happens, and the column stays as well.
void TerminalEmulator::Lines(int n, bool insert) {
  if (y < top || y > bottom) return;
  // The count is cut to the rows left in the region: with the cursor on row 20 and bottom 24, a
  // count of 10 becomes 5. The loops below rely on this to stay inside the region.
  n = std::min(n, bottom - y + 1);
  const size_t row_cells = static_cast<size_t>(cols);
  auto copy = [&](int to, int from) {
    std::memcpy(&At(1, to), &At(1, from), sizeof(Cell) * row_cells);
    std::memcpy(&own_background[Index(1, to)], &own_background[Index(1, from)], row_cells);
  };
  auto blank = [&](int row) {
    for (int col = 1; col <= cols; ++col)
      Erase(col, row);
  };
  if (insert) {
    // Works from the bottom up so that no source row is overwritten before it is copied. With y
    // 20, bottom 24 and n 2, rows 24, 23 and 22 take 22, 21 and 20, then 20 and 21 are blanked.
    for (int row = bottom; row >= y + n; --row)
      copy(row, row - n);
    for (int row = y; row < y + n; ++row)
      blank(row);
  } else {
    // Deleting runs the other way for the same reason: in that example rows 20 to 22 take 22 to
    // 24, and rows 23 and 24 are blanked.
    for (int row = y; row + n <= bottom; ++row)
      copy(row, row + n);
    for (int row = bottom - n + 1; row <= bottom; ++row)
      blank(row);
  }
  x = 1;
  pending_wrap = false;
}

// The cursor does not move. A range whose end lies before its start erases nothing.
void TerminalEmulator::EraseInRow(int from, int to) {
  for (int col = from; col <= to && col <= cols; ++col)
    Erase(col, y);
}

// Runs to the last row of the screen, not to the bottom of the scroll region.
void TerminalEmulator::EraseToScreenEnd() {
  EraseInRow(x, cols);
  for (int row = y + 1; row <= rows; ++row) {
    for (int col = 1; col <= cols; ++col)
      Erase(col, row);
  }
}

// The column is kept. The scroll happens on the region's bottom row; a cursor below the region
// moves down until the last row and then stays there without scrolling.
void TerminalEmulator::LineFeed() {
  pending_wrap = false;
  if (y == bottom) {
    ScrollUp(1);
  } else if (y < rows) {
    ++y;
  }
}

void TerminalEmulator::Glyph(uint8_t ch) {
  // The wrap is put off until another glyph comes. On 80 columns the 80th glyph leaves the cursor
  // at column 80, and the 81st goes to column 1 of the next row. So filling the bottom right cell
  // does not scroll by itself.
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

// Expects params to hold digits and semicolons only, which Feed's scan ensures.
void TerminalEmulator::Csi(std::string_view params, char final) {
  std::vector<int> p;
  // -1 marks a parameter left out, so \"5;\" gives 5 and -1, and empty text gives a single -1.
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
  // A missing parameter and an explicit 0 both take the fallback, so \"0;0\" moves the cursor to
  // 1,1 just as no parameters do.
  auto arg = [&](size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; };
  if (final == 'b' && repeats) {
    // REP writes the glyph before it again, wrapping as glyphs do; after anything else it is void.
    const uint8_t glyph = last_glyph;
    for (int n = arg(0, 1); glyph != 0 && n > 0; --n)
      Glyph(glyph);
    last_glyph = 0;
    return;
  }
  // Reached by every sequence but an understood REP, the colour ones and the unknown included:
  // each ends the chance to repeat and drops a wrap still pending.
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
      EraseInRow(x, cols);
      break;
    case 'X':
      if (!erases_characters) {
        unknown += "CSI " + std::string(params) + final + ";";
        break;
      }
      // The end is inclusive: from column 10 a count of 5 erases 10 to 14.
      EraseInRow(x, x + arg(0, 1) - 1);
      break;
    case 'J':
      EraseToScreenEnd();
      break;
    case 'r':
      // Without parameters the region becomes the whole screen again. Setting it also sends the
      // cursor home, so a drawing has to position the cursor afterwards.
      top = arg(0, 1);
      bottom = std::min(arg(1, rows), rows);
      x = 1;
      y = 1;
      break;
    case 'S':
      ScrollUp(arg(0, 1));
      break;
    case 'L':
    case 'M':
      Lines(arg(0, 1), final == 'L');
      break;
    case 'm':
      // Sgr gets the raw list, not arg's fallbacks, because there a missing parameter means a
      // reset.
      Sgr(p);
      break;
    default:
      unknown += "CSI " + std::string(params) + final + ";";
  }
}

void TerminalEmulator::Sgr(const std::vector<int>& p) {
  {
    {
      // Parameters act from left to right on attr: the low four bits are the foreground with its
      // brightness, the next three the background, the top bit blink. So 0;31;44 goes 0x07, 0x04,
      // 0x14.
      for (int v : p) {
        // Covers the -1 of a parameter left out as well as 0.
        if (v <= 0) {
          attr = 0x07;
          attr_own_background = true;
        } else if (v == 5) {
          attr |= 0x80;
        } else if (v == 25) {
          attr &= 0x7F;
        } else if (v >= 30 && v <= 37) {
          // The mask clears the brightness bit too, so a 30-37 colour after a 90-97 one is dark
          // again. Background and blink stay.
          attr = static_cast<uint8_t>((attr & 0xF0) | DosColourOfAnsi(v - 30));
        } else if (v >= 90 && v <= 97) {
          attr = static_cast<uint8_t>((attr & 0xF0) | (8 + DosColourOfAnsi(v - 90)));
        } else if (v == 39) {
          attr = static_cast<uint8_t>((attr & 0xF0) | 7);
        } else if (v >= 40 && v <= 47) {
          // 0x8F keeps blink and foreground.
          attr = static_cast<uint8_t>((attr & 0x8F) | (DosColourOfAnsi(v - 40) << 4));
          // Colour 40 leaves the same background bits as the terminal's own background, so attr
          // alone cannot tell them apart; this flag does.
          attr_own_background = false;
        } else if (v == 49) {
          attr &= 0x8F;
          attr_own_background = true;
        } else {
          unknown += "SGR " + std::to_string(v) + ";";
        }
      }
    }
  }
}

// Tries the line-drawing set, then single bytes, then UTF-8. On false, i and the cells are
// unchanged, so a caller can offer the same bytes again with more behind them.
bool TerminalEmulator::FeedGlyph(const std::string& bytes, size_t& i) {
  const uint8_t b = static_cast<uint8_t>(bytes[i]);
  // Bytes outside this range, such as a space, keep their usual meaning while the set is switched
  // in.
  if (line_drawing && b >= 0x5F && b <= 0x7E) {
    const uint8_t code = LineDrawingCode(b);
    if (code == 0) unknown += "line drawing " + std::string(1, static_cast<char>(b)) + ";";
    Glyph(code != 0 ? code : '?');
    last_glyph = 0;  // as in tmux, only an ASCII glyph can be repeated
    ++i;
    return true;
  }
  if (single_byte && b >= 0x80) {
    Glyph(b);
    last_glyph = 0;
    ++i;
    return true;
  }
  const size_t len = Utf8Length(b);
  if (i + len > bytes.size()) return false;
  const auto found = GlyphCodes().find(bytes.substr(i, len));
  if (found == GlyphCodes().end()) {
    // An unknown glyph still fills one cell with '?', so the cells after it keep their columns
    // while the failure is recorded.
    unknown += "glyph " + bytes.substr(i, len) + ";";
    Glyph('?');
    last_glyph = '?';
  } else {
    Glyph(found->second);
    // 0 in last_glyph means there is nothing to repeat, so code 0 is remembered as a space.
    last_glyph = len > 1 ? 0 : found->second == 0 ? ' ' : found->second;
  }
  i += len;
  return true;
}

// Changes how later bytes are read and leaves cells, cursor and colours alone. An entry without
// enacs counts as ready for line drawing at once.
void TerminalEmulator::Strict(const TerminalTraits& traits) {
  strict = true;
  entry = traits;
  background_colour_erase = traits.bce;
  acs_ready = !traits.Has(kEnacs);
}

namespace {

// Whether bytes at i begin with text.
bool StartsWith(const std::string& bytes, size_t i, std::string_view text) {
  // An empty text never matches, or it would match everywhere with length 0. The index must not
  // lie past the end of bytes, where compare throws.
  return !text.empty() && bytes.compare(i, text.size(), text) == 0;
}

// The decimal numbers among the next few bytes from i, the first two of them.
std::vector<int> NumbersAt(const std::string& bytes, size_t i) {
  std::vector<int> numbers;
  // The limit of 24 bytes bounds where a number may start. ESC [12;40H gives 12 and 40.
  for (size_t j = i; j < bytes.size() && j < i + 24 && numbers.size() < 2; ++j) {
    if (!std::isdigit(static_cast<unsigned char>(bytes[j]))) continue;
    int v = 0;
    while (j < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[j])))
      v = v * 10 + (bytes[j++] - '0');
    numbers.push_back(v);
  }
  return numbers;
}

// The length of capability text with some parameters at bytes[i], and those parameters; 0 when
// no parameters near the numbers found there make it.
size_t MatchCapability(const std::string& bytes, size_t i, const char* text, int* p1, int* p2) {
  if (text[0] == '\0') return 0;
  // Text without a percent sign takes no parameters and is compared as it stands.
  if (std::strchr(text, '%') == nullptr) {
    *p1 = *p2 = 0;
    return StartsWith(bytes, i, text) ? std::strlen(text) : 0;
  }
  // The capability is not parsed backwards. Numbers found in the bytes are tried as parameters,
  // the text is expanded with them, and the result is compared with the bytes.
  const std::vector<int> n = NumbersAt(bytes, i);
  std::vector<int> first = {0}, second = {0};
  // The number less one is tried because a capability may count from one while its parameters
  // count from zero. ESC [5;10H from such a cup matches with 4 and 9.
  if (n.size() > 0) first = {n[0], n[0] - 1};
  if (n.size() > 1) second = {n[1], n[1] - 1};
  char expanded[kMaxExpandedBytes];
  for (int a : first) {
    for (int b : second) {
      const size_t len = ExpandCapability(text, a, b, expanded);
      if (StartsWith(bytes, i, std::string_view(expanded, len))) {
        *p1 = a;
        *p2 = b;
        return len;
      }
    }
  }
  return 0;
}

}  // namespace

// Returns how many bytes were used, having already acted on them. The base set is tried before the
// entry's strings; 0 tells FeedStrict to reject.
size_t TerminalEmulator::ActStrict(const std::string& bytes, size_t i) {
  // The base set: CAN, and SGR of the colours and blink.
  if (bytes[i] == 0x18) return 1;
  if (StartsWith(bytes, i, "\x1b[")) {
    size_t j = i + 2;
    while (j < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
      ++j;
    // At least one byte of parameters is required, so a bare ESC [m passes only if it is one of
    // the entry's own strings.
    if (j < bytes.size() && bytes[j] == 'm' && j > i + 2) {
      std::vector<int> p;
      bool base = true;
      std::string params = bytes.substr(i + 2, j - i - 2);
      size_t at = 0;
      // The comparison includes the end of the text so that an empty last parameter is seen too.
      // For \"0;31\" the pieces are 0 and 31, and at then becomes 5, past the size of 4.
      while (at <= params.size()) {
        const size_t semi = std::min(params.find(';', at), params.size());
        const std::string one = params.substr(at, semi - at);
        // An empty parameter becomes -1, which is not in the base set and so sends the whole
        // sequence on to the entry's strings.
        const int v = one.empty() ? -1 : std::stoi(one);
        base = base && (v == 0 || v == 5 || v == 25 || (v >= 30 && v <= 37) ||
                        (v >= 40 && v <= 47) || (v >= 90 && v <= 97));
        p.push_back(v);
        at = semi + 1;
      }
      // Colours change only after every parameter has passed, so a sequence outside the set leaves
      // no half-applied attributes.
      if (base) {
        Sgr(p);
        return j + 1 - i;
      }
    }
  }
  // The entry's own strings: the longest that matches.
  size_t best = 0;
  int best_cap = -1, a = 0, b = 0;
  for (int c = 0; c < kCapabilityCount; ++c) {
    // An expanded rep starts with the glyph itself, so FeedStrict looks for it among the printable
    // bytes.
    if (c == kRep) continue;
    int p1 = 0, p2 = 0;
    const size_t len = MatchCapability(bytes, i, entry.text[c], &p1, &p2);
    // One string can be the beginning of another, and taking the shorter would leave the rest to
    // be read as glyphs. On equal length the lower capability index wins.
    if (len > best) {
      best = len;
      best_cap = c;
      a = p1;
      b = p2;
    }
  }
  if (best_cap < 0) return 0;
  last_glyph = 0;
  // These leave the cursor's wrap state alone; any other capability cancels a pending wrap.
  if (best_cap != kBel && best_cap != kSc && best_cap != kRc && best_cap != kEnacs &&
      best_cap != kSmacs && best_cap != kRmacs && best_cap != kSgr0) {
    pending_wrap = false;
  }
  switch (static_cast<Capability>(best_cap)) {
    case kCup:
      // Parameters count from zero here and the cursor from one.
      y = std::min(a + 1, rows);
      x = std::min(b + 1, cols);
      break;
    case kCr:
      x = 1;
      break;
    case kEl:
      EraseInRow(x, cols);
      break;
    case kEd:
      EraseToScreenEnd();
      break;
    case kInd:
      LineFeed();
      break;
    case kIndn:
      ScrollUp(a);
      break;
    case kCsr:
      top = a + 1;
      bottom = std::min(b + 1, rows);
      x = 1;
      y = 1;
      break;
    case kDl:
    case kDl1:
      // The one-row forms have no parameter, so a is 0 for them and the count must be given as 1.
      Lines(best_cap == kDl ? a : 1, false);
      break;
    case kIl:
    case kIl1:
      Lines(best_cap == kIl ? a : 1, true);
      break;
    case kCuf:
    case kCuf1:
      x = std::min(x + (best_cap == kCuf ? a : 1), cols);
      break;
    case kEch:
      EraseInRow(x, x + a - 1);
      break;
    case kSmacs:
      // Without enacs the switch is recorded as unknown and has no effect, so the letters that
      // follow show as letters.
      if (!acs_ready) unknown += "smacs before enacs;";
      line_drawing = acs_ready;
      break;
    case kRmacs:
      line_drawing = false;
      break;
    case kEnacs:
      acs_ready = true;
      break;
    case kSgr0:
      Sgr({0});
      // Some entries put the switch back to normal characters inside sgr0; resetting the colours
      // then ends line drawing as well.
      if (entry.line_drawing && std::strstr(entry.text[kSgr0], entry.text[kRmacs]) != nullptr)
        line_drawing = false;
      break;
    case kBel:
      ++bells;
      break;
    case kSc:
      saved_x = x;
      saved_y = y;
      break;
    case kRc:
      x = saved_x;
      y = saved_y;
      break;
    // A matched capability without a case of its own is consumed without effect and is not
    // reported.
    default:
      break;
  }
  return best;
}

void TerminalEmulator::FeedStrict(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    // Controls go to ActStrict, the rest are glyphs. 0x80-0x9F count as controls only on a
    // single-byte terminal.
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F && single_byte)) {
      const size_t len = ActStrict(bytes, i);
      if (len > 0) {
        i += len;
        continue;
      }
      // Rejected: the sequence as far as it goes (ESC, intermediates, a CSI's parameters and
      // final byte), or the one control.
      size_t end = i + 1;
      if (b == 0x1b && end < bytes.size()) {
        if (bytes[end] == '[') {
          ++end;
          while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) < 0x40)
            ++end;
        } else {
          while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) < 0x30 &&
                 static_cast<uint8_t>(bytes[end]) >= 0x20)
            ++end;
        }
        // Steps over the final byte; the bound holds when the bytes end before it.
        end = std::min(end + 1, bytes.size());
      }
      std::string shown;
      for (size_t j = i; j < end; ++j) {
        const uint8_t c = static_cast<uint8_t>(bytes[j]);
        shown += c == 0x1b               ? std::string("ESC")
                 : c < 0x20 || c >= 0x7F ? "\\x" + std::to_string(c)
                                         : std::string(1, static_cast<char>(c));
      }
      unknown += "rejected " + shown + ";";
      i = end;
      continue;
    }
    // A glyph, or a glyph repeated by the entry's rep.
    if (entry.Has(kRep) && b < 0x7F && !line_drawing) {
      int p1 = 0, p2 = 0;
      const std::vector<int> n = NumbersAt(bytes, i + 1);
      if (!n.empty()) {
        char expanded[kMaxExpandedBytes];
        // An entry may send the glyph once and then repeat it count less one times. For x ESC [4b
        // from such an entry, 5 expands to exactly these bytes, so five glyphs are written.
        for (int count : {n[0] + 1, n[0]}) {
          const size_t len = ExpandCapability(entry.text[kRep], b, count, expanded);
          // An expansion of one byte would be no more than the glyph itself, which FeedGlyph
          // handles.
          if (len > 1 && StartsWith(bytes, i, std::string_view(expanded, len))) {
            p1 = b;
            p2 = count;
            for (int k = 0; k < p2; ++k)
              Glyph(static_cast<uint8_t>(p1));
            last_glyph = 0;
            i += len;
            break;
          }
        }
        // The break above leaves just the inner loop; p2 tells that a repeat was consumed and the
        // glyph must not be written again.
        if (p2 > 0) continue;
      }
    }
    if (!FeedGlyph(bytes, i)) break;
  }
  partial.clear();
}

void TerminalEmulator::Feed(std::string_view input) {
  // Bytes left over from the last call go in front, so a sequence or glyph may be split at any
  // point between calls.
  std::string bytes = partial + std::string(input);
  partial.clear();
  if (strict) {
    FeedStrict(bytes);
    return;
  }
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1b) {
      // Each break in this loop leaves i at the start of the unfinished sequence or glyph, which
      // is then kept whole and read again from its first byte.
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
      if (kind == '(' || kind == ')') {
        if (i + 2 >= bytes.size()) break;
        if (kind == ')' && (bytes[i + 2] == '0' || bytes[i + 2] == 'B')) {
          // G1, which SO (the line-drawing set's switch in some entries) brings in.
        } else if (bytes[i + 2] == '0' || bytes[i + 2] == 'B') {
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
      // The first byte that is neither a digit nor a semicolon is taken as the final byte.
      size_t j = i + 2;
      while (j < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
        ++j;
      if (j >= bytes.size()) break;
      // CAN inside the parameters drops the sequence without acting on it or recording it.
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
        // Stops at column 1 and does not go back to the row above.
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
    if (!FeedGlyph(bytes, i)) break;
  }
  // Empty when everything was consumed, as i then equals the size.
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
        // A cell on the terminal's own background fails even if its character and colours match:
        // the console's cells have one of the eight colours behind them.
        if (!SameLook(want, t.At(col, row)) || t.OwnBackground(col, row)) {
          return Describe(col, row, want, t);
        }
      } else if (t.At(col, row).ch != ' ' || !t.OwnBackground(col, row)) {
        return Describe(col, row, {' ', 0x07}, t) + " (beyond the screen)";
      }
    }
  }
  const int x = std::min(s.x, t.cols), y = std::min(s.y, t.rows);
  // A pending wrap counts as a cursor difference, though the text then shows the same position
  // twice.
  if (t.x != x || t.y != y || t.pending_wrap) {
    return "cursor: screen " + std::to_string(x) + "," + std::to_string(y) + ", terminal " +
           std::to_string(t.x) + "," + std::to_string(t.y);
  }
  if (t.top != 1 || t.bottom != t.rows) return "a scroll region is left set";
  // Looked at last, so unknown bytes are reported only when cells, cursor and scroll region agree.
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
    // Here the own-background flags must be equal, not absent, as both sides are terminals.
    // Pending wrap, scroll region and unknown bytes are not compared.
    if (!SameLook(a.cells[i], b.cells[i]) || a.own_background[i] != b.own_background[i]) {
      // Turns the index back into 1-based places: on 80 columns, index 165 is column 6, row 3.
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
      // Cells are set directly, not fed, so that codes below 0x20 are not acted on as controls.
      // Code 0 shows as a space.
      t.At(x, y) = {c.ch == 0 ? uint8_t{' '} : c.ch, c.attr};
      t.own_background[t.Index(x, y)] = 0;
    }
  }
  t.x = std::min(s.x, cols);
  t.y = std::min(s.y, rows);
  // The line feed goes through the emulator so that a cursor on the bottom row scrolls the
  // terminal.
  t.Feed(OnFreshLine(s) ? "\x1b[0m" : "\x1b[0m\r\n");
  return t;
}

// Reads each of the 256 codes once through a terminal of one cell, then maps the screen's
// characters through that table. Attributes and cursor are copied unchanged.
void ScreenAsShownIn(const GlyphTable& glyphs, bool single_byte, const Screen& s, Screen& out) {
  uint8_t shown[256];
  for (int code = 0; code < 256; ++code) {
    // The emulator's reading of the glyph's bytes on their own.
    TerminalEmulator t(1, 1);
    t.single_byte = single_byte;
    const GlyphBytes& g = glyphs.glyph[code];
    // Glyphs of the line-drawing set need its switch in front, or their bytes would read as plain
    // letters.
    t.Feed(std::string(g.line_drawing ? kLineDrawingOn : "") + std::string(g.bytes, g.count));
    shown[code] = t.At(1, 1).ch;
  }
  out = s;
  for (Cell& cell : out.cells)
    cell.ch = shown[cell.ch];
}

}  // namespace kvr::testing
