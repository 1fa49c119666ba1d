// Shell-escape quoting of file names for messages.
#include "runtime/quote_name.h"

#include <cstdint>

namespace kvr {
namespace {

// The length of the printable character that starts at name[i]: 1 for printable ASCII, 2 to 4 for
// a well-formed UTF-8 sequence (no overlong form, no surrogate, at most U+10FFFF) that is not a
// C1 control; 0 when the byte at i must be escaped.
size_t PrintableLength(std::string_view name, size_t i) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(name[i + k]); };
  const uint8_t lead = at(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte, narrower after some leads
  uint8_t high = 0xBF;
  if (lead == 0xC2) {
    length = 2;
    low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (lead > 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3;
    low = 0xA0;
  } else if (lead == 0xED) {
    length = 3;
    high = 0x9F;  // beyond are the UTF-16 surrogates
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    length = 3;
  } else if (lead == 0xF0) {
    length = 4;
    low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4;
    high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > name.size()) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (at(k) < 0x80 || at(k) > 0xBF) return 0;
  }
  return length;
}

// Whether c, at position i of a name, makes a shell read the name otherwise than as it stands.
bool IsShellSpecial(char c, size_t i) {
  switch (c) {
    case ' ':
    case '!':
    case '"':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|':
      return true;
    case '#':
    case '~':
      return i == 0;  // a comment or a home directory only at the start of a word
    default:
      return false;
  }
}

// Whether c, printable at position i, stands for itself between double quotes as well as between
// single ones, so that a name whose only trouble is a single quote can go in double quotes.
bool IsSafeInDoubleQuotes(char c, size_t i) {
  if (static_cast<uint8_t>(c) >= 0x80) return true;  // a printable UTF-8 character's byte
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ']':
    case '_':
    case '{':
    case '}':
    case '@':
    case ' ':
    case '\'':
      return true;
    case '#':
    case '~':
      return i == 0;
    default:
      return false;
  }
}

// The escape of a byte inside $'...': the C name of the common controls, else three octal digits.
size_t WriteEscape(uint8_t byte, char* out) {
  char named = 0;
  switch (byte) {
    case '\a':
      named = 'a';
      break;
    case '\b':
      named = 'b';
      break;
    case '\t':
      named = 't';
      break;
    case '\n':
      named = 'n';
      break;
    case '\v':
      named = 'v';
      break;
    case '\f':
      named = 'f';
      break;
    case '\r':
      named = 'r';
      break;
    default:
      break;
  }
  out[0] = '\\';
  if (named != 0) {
    out[1] = named;
    return 2;
  }
  out[1] = static_cast<char>('0' + (byte >> 6));
  out[2] = static_cast<char>('0' + ((byte >> 3) & 7));
  out[3] = static_cast<char>('0' + (byte & 7));
  return 4;
}

size_t Put(char* out, size_t at, std::string_view text) {
  for (char c : text)
    out[at++] = c;
  return at;
}

}  // namespace

size_t QuoteName(std::string_view name, char* out) {
  bool plain = !name.empty();
  bool needs_escape = false;
  bool double_quotes_do = true;
  bool has_single_quote = false;
  for (size_t i = 0; i < name.size();) {
    const size_t length = PrintableLength(name, i);
    if (length == 0) {
      needs_escape = true;
      plain = false;
      ++i;
      continue;
    }
    if (length == 1) {
      if (IsShellSpecial(name[i], i)) plain = false;
      if (!IsSafeInDoubleQuotes(name[i], i)) double_quotes_do = false;
      if (name[i] == '\'') has_single_quote = true;
    }
    i += length;
  }
  if (plain) return Put(out, 0, name);
  size_t n = 0;
  if (has_single_quote && double_quotes_do && !needs_escape) {
    n = Put(out, n, "\"");
    n = Put(out, n, name);
    return Put(out, n, "\"");
  }
  n = Put(out, n, "'");
  bool in_escape = false;  // inside a $'...' opened for the bytes just escaped
  for (size_t i = 0; i < name.size();) {
    const size_t length = PrintableLength(name, i);
    if (length == 0) {
      if (!in_escape) n = Put(out, n, "'$'");
      in_escape = true;
      n += WriteEscape(static_cast<uint8_t>(name[i]), out + n);
      ++i;
      continue;
    }
    if (name[i] == '\'') {
      // Ends the quoted part, whichever kind, gives the quote by itself and opens a plain part.
      n = Put(out, n, "'\\''");
      in_escape = false;
    } else {
      if (in_escape) n = Put(out, n, "''");
      in_escape = false;
      n = Put(out, n, std::string_view(name.data() + i, length));
    }
    i += length;
  }
  return Put(out, n, "'");
}

size_t FirstCharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const size_t length = PrintableLength(text, 0);
  return length == 0 ? 1 : length;
}

}  // namespace kvr
