// CP437, the PC screen's character set, as UTF-8.
#pragma once

namespace kvr {

// kCp437Utf8[c] is the NUL-terminated UTF-8 form (1 to 3 bytes) of CP437 code c.
extern const char* const kCp437Utf8[256];

}  // namespace kvr
