// The PC character set (code page 437) and its Unicode counterparts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace px {

// The character shown on screen for a CP437 byte (control codes show their
// PC glyphs; 0 shows as a blank).
char32_t cp437_glyph(unsigned char byte);

// CP437 text as UTF-8: bytes 128-255 mapped, bytes below 128 kept as they are
// (so line ends and form feeds of printer text pass through).
std::string cp437_to_utf8(std::string_view cp437);
// The same, appended to `out`.
void append_cp437_as_utf8(std::string& out, std::string_view cp437);

// The CP437 byte of a typed Unicode character: printable ASCII as it is,
// the upper half by the table; nothing for a character outside CP437.
std::optional<unsigned char> unicode_to_cp437(char32_t ch);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t ch);

}  // namespace px
