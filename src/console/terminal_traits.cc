// The reading of a terminfo entry's strings into what the drawing may use, and their expansion.
#include "console/terminal_traits.h"

#include <cstring>

namespace kvr {
namespace {

// The line-drawing set's characters the drawing sends (glyph_encoding.cc).
constexpr char kLineDrawingChars[] = "ajklmnqtuvwx";

// Whether acsc maps each character of kLineDrawingChars to itself.
bool AcscKeepsLineDrawing(const char* acsc) {
  // Without acsc nothing tells how the set's characters are mapped, so the set counts as unusable.
  if (acsc == nullptr) return false;
  const size_t n = std::strlen(acsc);
  for (const char* c = kLineDrawingChars; *c != '\0'; ++c) {
    bool kept = false;
    // The string is read as pairs, a character and then the byte that draws it; an odd last byte
    // is ignored. When a character appears in several pairs the last one decides, and one that
    // appears in none leaves kept false.
    for (size_t i = 0; i + 1 < n; i += 2) {
      if (acsc[i] == *c) kept = acsc[i + 1] == *c;
    }
    if (!kept) return false;
  }
  return true;
}

// Writes into a fixed room, dropping what does not fit.
struct Sink {
  char* p;
  char* end;
  void Byte(char c) {
    if (p < end) *p++ = c;
  }
};

// printf's %[flags][width][.precision]d/o/x/X of value, as terminfo's %d and its kin.
void Format(Sink& out, int value, char conversion, bool left, bool plus, bool space, bool zero,
            bool alternate, int width, int precision) {
  // Digits are gathered lowest first and written out backwards. Both loops below stop at 22, and
  // the octal '0' can add one more, so 24 is enough.
  char digits[24];
  int len = 0;
  const bool negative = value < 0 && conversion == 'd';
  // Subtracting as unsigned gives the magnitude of the lowest int too, where negating the int
  // would overflow.
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  const unsigned base = conversion == 'o' ? 8 : conversion == 'x' || conversion == 'X' ? 16 : 10;
  const char* alphabet = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[len++] = alphabet[magnitude % base];
    magnitude /= base;
  } while (magnitude > 0 && len < 22);
  while (len < precision && len < 22)
    digits[len++] = '0';
  char prefix[3];
  int prefix_len = 0;
  if (negative) {
    prefix[prefix_len++] = '-';
  } else if (conversion == 'd' && plus) {
    prefix[prefix_len++] = '+';
  } else if (conversion == 'd' && space) {
    prefix[prefix_len++] = ' ';
  }
  if (alternate && base == 8 && digits[len - 1] != '0') digits[len++] = '0';
  if (alternate && base == 16 && value != 0) {
    prefix[prefix_len++] = '0';
    prefix[prefix_len++] = conversion;
  }
  // The order of output is spaces, sign or prefix, zeros, digits, trailing spaces. With %03d, -5
  // has a pad of 1 and comes out as "-05": the zero goes after the sign. A negative pad runs none
  // of the loops.
  int pad = width - len - prefix_len;
  // A given precision turns zero padding off, as in printf, so the pad is then made of spaces.
  if (!left && !(zero && precision < 0)) {
    for (; pad > 0; --pad)
      out.Byte(' ');
  }
  for (int i = 0; i < prefix_len; ++i)
    out.Byte(prefix[i]);
  if (!left && zero && precision < 0) {
    for (; pad > 0; --pad)
      out.Byte('0');
  }
  while (len > 0)
    out.Byte(digits[--len]);
  // Only a left-aligned number still has padding to write here; the loops above used it up
  // otherwise.
  for (; pad > 0; --pad)
    out.Byte(' ');
}

// Past the end of the padding at text ("$<" digits, '.', '*', '/' and '>'), or text itself when
// none starts there.
const char* SkipPadding(const char* text) {
  if (text[0] != '$' || text[1] != '<') return text;
  const char* p = text + 2;
  while ((*p >= '0' && *p <= '9') || *p == '.' || *p == '*' || *p == '/')
    ++p;
  // Without the closing '>' this is no padding, and the caller takes the '$' as an ordinary
  // character.
  return *p == '>' ? p + 1 : text;
}

// After a %? condition proved false (or a then part ran, to_end): from p, just past the %e (or
// past the %; when to_end) that belongs to this level.
const char* SkipBranch(const char* p, bool to_end) {
  // Counts the %? opened inside the skipped part, so that their %e and %; are not taken for this
  // level's.
  int level = 0;
  while (*p != '\0') {
    if (*p != '%' || p[1] == '\0') {
      ++p;
      continue;
    }
    const char op = p[1];
    // Both characters are stepped over together, so in "%%;" the second '%' cannot pair with the
    // ';' and end the skip early.
    p += 2;
    if (op == '?') {
      ++level;
    } else if (op == ';') {
      if (level == 0) return p;
      --level;
    } else if (op == 'e' && level == 0 && !to_end) {
      return p;
    }
  }
  return p;
}

}  // namespace

bool WithoutPadding(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (const char* p = text; *p != '\0';) {
    const char* after = SkipPadding(p);
    if (after != p) {
      p = after;
      continue;
    }
    // One byte is kept for the terminator, so size 33 holds 32 characters. Padding is skipped
    // before this check, so it never makes a string too long.
    if (n + 1 >= size) {
      out[n] = '\0';
      return false;
    }
    out[n++] = *p++;
  }
  out[n] = '\0';
  return true;
}

// One pass from left to right: plain characters are copied, and operators work on a stack of ints.
// Conditionals only ever move p forward, so the pass ends with the string. No terminator is
// written; the returned count alone marks the end of the output.
size_t ExpandCapability(const char* text, int p1, int p2, char* out) {
  Sink sink{out, out + kMaxExpandedBytes};
  int params[9] = {p1, p2, 0, 0, 0, 0, 0, 0, 0};
  int stack[16];
  int depth = 0;
  // The variables of both kinds start at 0 in each call, so nothing is carried from one expansion
  // to the next.
  int dynamic[26] = {};
  int fixed[26] = {};
  // A malformed string cannot leave the stack: a push onto a full one is dropped, and a pop from
  // an empty one gives 0.
  auto push = [&](int v) {
    if (depth < 16) stack[depth++] = v;
  };
  auto pop = [&]() { return depth > 0 ? stack[--depth] : 0; };
  const char* p = text;
  while (*p != '\0') {
    const char* after = SkipPadding(p);
    if (after != p) {
      p = after;
      continue;
    }
    if (*p != '%') {
      sink.Byte(*p++);
      continue;
    }
    ++p;
    const char op = *p;
    if (op == '\0') break;
    ++p;
    switch (op) {
      case '%':
        sink.Byte('%');
        break;
      case 'c':
        sink.Byte(static_cast<char>(pop()));
        break;
      case 's':
        pop();  // no string parameters here
        break;
      case 'p':
        if (*p >= '1' && *p <= '9') push(params[*p - '1']);
        if (*p != '\0') ++p;
        break;
      case 'P':
      case 'g':
        if (*p >= 'a' && *p <= 'z') {
          if (op == 'P') {
            dynamic[*p - 'a'] = pop();
          } else {
            push(dynamic[*p - 'a']);
          }
        } else if (*p >= 'A' && *p <= 'Z') {
          if (op == 'P') {
            fixed[*p - 'A'] = pop();
          } else {
            push(fixed[*p - 'A']);
          }
        }
        if (*p != '\0') ++p;
        break;
      // %'c' pushes the character's code: "%p1%' '%+%c" with p1 = 2 gives 2 + 32 = 34, the
      // character '"'.
      case '\'':
        if (*p != '\0') push(static_cast<unsigned char>(*p++));
        if (*p == '\'') ++p;
        break;
      case '{': {
        int v = 0;
        bool negative = *p == '-';
        if (negative) ++p;
        while (*p >= '0' && *p <= '9')
          v = v * 10 + (*p++ - '0');
        if (*p == '}') ++p;
        push(negative ? -v : v);
        break;
      }
      // The length of a string parameter: there are none, so whatever was pushed is replaced by 0.
      case 'l':
        pop();
        push(0);
        break;
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '>':
      case '<':
      case 'A':
      case 'O': {
        // The right operand was pushed last and comes off first: "%p2%{1}%-" is p2 - 1, not 1 -
        // p2.
        const int b = pop();
        const int a = pop();
        int v = 0;
        switch (op) {
          case '+':
            v = a + b;
            break;
          case '-':
            v = a - b;
            break;
          case '*':
            v = a * b;
            break;
          case '/':
            v = b != 0 ? a / b : 0;
            break;
          case 'm':
            v = b != 0 ? a % b : 0;
            break;
          case '&':
            v = a & b;
            break;
          case '|':
            v = a | b;
            break;
          case '^':
            v = a ^ b;
            break;
          case '=':
            v = a == b;
            break;
          case '>':
            v = a > b;
            break;
          case '<':
            v = a < b;
            break;
          case 'A':
            v = a && b;
            break;
          default:
            v = a || b;
            break;
        }
        push(v);
        break;
      }
      case '!':
        push(!pop());
        break;
      case '~':
        push(~pop());
        break;
      // Turns 0-based rows and columns into 1-based ones. It changes the parameters, not the
      // stack, so only a %p that follows sees it.
      case 'i':
        ++params[0];
        ++params[1];
        break;
      // These only mark where a conditional starts and ends; %t and %e do the jumping.
      case '?':
      case ';':
        break;
      case 't':
        // A false condition goes on just past this level's %e, where an else-if puts its own
        // condition and %t, or past %; when there is no else part.
        if (pop() == 0) p = SkipBranch(p, false);
        break;
      case 'e':
        // Reached by running off the end of a then part, since a false condition lands past the
        // %e; the else part is skipped.
        p = SkipBranch(p, true);
        break;
      default: {
        // %[[:]flags][width[.precision]][doxXs]
        const char* q = p - 1;
        // The colon lets a '-' or '+' flag through; straight after the '%' they are the operators
        // above.
        if (*q == ':') ++q;
        bool left = false, plus = false, space = false, zero = false, alternate = false;
        // A '0' here is the flag, not part of the width: "%02d" is zero padding with width 2, and
        // 7 gives "07".
        for (;; ++q) {
          if (*q == '-') {
            left = true;
          } else if (*q == '+') {
            plus = true;
          } else if (*q == ' ') {
            space = true;
          } else if (*q == '#') {
            alternate = true;
          } else if (*q == '0') {
            zero = true;
          } else {
            break;
          }
        }
        int width = 0;
        while (*q >= '0' && *q <= '9')
          width = width * 10 + (*q++ - '0');
        // -1 stands for no precision given, which Format tells apart from a precision of 0.
        int precision = -1;
        if (*q == '.') {
          ++q;
          precision = 0;
          while (*q >= '0' && *q <= '9')
            precision = precision * 10 + (*q++ - '0');
        }
        const char conversion = *q;
        if (conversion == 'd' || conversion == 'o' || conversion == 'x' || conversion == 'X') {
          Format(sink, pop(), conversion, left, plus, space, zero, alternate, width, precision);
          p = q + 1;
        } else if (conversion == 's') {
          pop();
          p = q + 1;
        } else if (conversion == 'c') {
          sink.Byte(static_cast<char>(pop()));
          p = q + 1;
        }
        // With an unknown conversion p has not moved: the '%' and the character after it are
        // dropped, and the rest is read as usual.
        break;
      }
    }
  }
  return static_cast<size_t>(sink.p - out);
}

TerminalTraits TraitsOfEntry(bool bce, const char* const strings[kCapabilityCount],
                             const char* acsc) {
  TerminalTraits t = {};
  t.bce = bce;
  for (int c = 0; c < kCapabilityCount; ++c) {
    if (strings[c] == nullptr) continue;
    // A string that does not fit was left cut in its room; emptying it makes it count as lacking,
    // so that half a sequence is never sent.
    if (!WithoutPadding(strings[c], t.text[c], sizeof t.text[c])) t.text[c][0] = '\0';
  }
  char expanded[kMaxExpandedBytes];
  constexpr Capability kMoves[] = {kCup, kCr, kCuf};
  for (const Capability move : kMoves) {
    // Tried with three-digit numbers: after %i, row and column 254 give ESC [ 255;255 H, exactly
    // the 10 bytes allowed.
    if (ExpandCapability(t.text[move], 254, 254, expanded) > kMaxMoveBytes) t.text[move][0] = '\0';
  }
  // Must come after the moves are checked: a cup emptied above means no drawing.
  t.draws = t.Has(kCup) && t.Has(kEl);
  // The lengths are taken without padding, so "\x1b(0$<2>" counts as 3 bytes and passes.
  t.line_drawing = t.Has(kSmacs) && t.Has(kRmacs) &&
                   std::strlen(t.text[kSmacs]) <= kMaxSwitchBytes &&
                   std::strlen(t.text[kRmacs]) <= kMaxSwitchBytes && AcscKeepsLineDrawing(acsc);
  return t;
}

TerminalTraits Ecma48Traits(bool bce, bool ech, bool rep) {
  // Whatever is not set below stays null and is lacking in the traits, as kEnacs is.
  const char* strings[kCapabilityCount] = {};
  strings[kCup] = "\x1b[%i%p1%d;%p2%dH";
  strings[kCr] = "\r";
  strings[kEl] = "\x1b[K";
  strings[kEd] = "\x1b[J";
  strings[kInd] = "\n";
  strings[kIndn] = "\x1b[%p1%dS";
  strings[kCsr] = "\x1b[%i%p1%d;%p2%dr";
  strings[kDl] = "\x1b[%p1%dM";
  strings[kDl1] = "\x1b[M";
  strings[kIl] = "\x1b[%p1%dL";
  strings[kIl1] = "\x1b[L";
  strings[kCuf] = "\x1b[%p1%dC";
  strings[kCuf1] = "\x1b[C";
  strings[kEch] = ech ? "\x1b[%p1%dX" : nullptr;
  // The glyph is written once and then repeated p2 - 1 times: 'x' and 4 give "x" and ESC [ 3 b.
  strings[kRep] = rep ? "%p1%c\x1b[%p2%{1}%-%db" : nullptr;
  strings[kSmacs] = "\x1b(0";
  strings[kRmacs] = "\x1b(B";
  strings[kSgr0] = "\x1b[0m";
  strings[kBel] = "\a";
  // Split in two because a hex escape takes every hex digit that follows: "\x1b7" would be read as
  // one escape.
  strings[kSc] =
      "\x1b"
      "7";
  strings[kRc] =
      "\x1b"
      "8";
  // Goes through the same checks as a real entry; the pairs map each character the drawing sends
  // to itself, so the line-drawing set is used.
  return TraitsOfEntry(bce, strings, "jjkkllmmnnqqttuuvvwwxxaa");
}

}  // namespace kvr
