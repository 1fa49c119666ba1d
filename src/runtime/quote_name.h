// Quoting a file name for a message, so that no byte of it can act on the terminal or pass for
// another line.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvr {

// The most bytes QuoteName writes for a name of name_size bytes: each byte costs at most seven (an
// escape opened, '$', a backslash and three octal digits), and two for the outer quotes.
constexpr size_t QuotedNameRoom(size_t name_size) {
  return 7 * name_size + 2;
}

// Writes name into out (room for QuotedNameRoom(name.size()) bytes) as a POSIX shell would read it
// back, the way ls shows names in its shell-escape style, and returns the length in bytes. A name
// of letters, digits and harmless punctuation stays as it is. One with blanks or characters the
// shell treats specially is put in single quotes ('a b'), or in double quotes when a single quote
// is its only trouble ("it's"). Control characters (ESC, BEL, a line feed), DEL, C1 controls and
// bytes that are not valid UTF-8 are written as $'...' escapes ('a'$'\033''b'), so the result holds
// printable ASCII and valid printable UTF-8 alone. Never allocates.
size_t QuoteName(std::string_view name, char* out);

// The bytes of the character text begins with: a whole printable UTF-8 character (2 to 4 bytes)
// where one begins it, else its first byte alone; 0 for an empty text.
size_t FirstCharacterLength(std::string_view text);

}  // namespace kvr
