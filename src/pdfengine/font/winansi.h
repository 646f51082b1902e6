#pragma once
// WinAnsiEncoding (Windows code page 1252 as PDF defines it) and UTF-8 decoding.

#include <optional>
#include <string>
#include <string_view>

namespace pdfengine::font {

// The WinAnsi code of a character, or nothing when the encoding lacks it.
// Codes below 32 are never answered.
std::optional<unsigned char> winAnsiCode(char32_t c);
// The character of a WinAnsi code (0 for the unused codes).
char32_t winAnsiChar(unsigned char code);

// Decodes UTF-8 for drawing: an invalid or overlong sequence becomes U+FFFD,
// tabs become spaces and other control characters are dropped (a text line
// has no line breaks).
std::u32string decodeTextLine(std::string_view utf8);

}  // namespace pdfengine::font
