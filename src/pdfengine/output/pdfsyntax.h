#pragma once
// The spelling of PDF's simple values in the engine's output: names,
// strings and reals written so that any reader (ISO 32000-1, 7.3) reads back
// the very bytes the engine holds. The engine spells these itself, never
// through libqpdf's unparse: the libqpdf of Debian 12 writes a "#" inside a
// name as it stands, which readers take for the start of an escape.
//
// Names are given as libqpdf holds them: their bytes after a leading "/".
// libqpdf's tokenizer keeps a "#" that is not followed by two hex digits (a
// malformed source name) as a NUL byte; a name never holds a real NUL (ISO
// 32000-1 forbids #00), so NUL is written as the "#" it stands for.
#include <charconv>
#include <string>
#include <string_view>

namespace pdfengine {

// Appends the integer `value` in decimal.
inline void appendPdfInteger(std::string& out, long long value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// Appends `name` ("/" and its bytes) escaped: "#", the delimiters, blanks and
// every byte outside 0x21..0x7E as #xx.
void appendPdfName(std::string& out, std::string_view name);
std::string pdfName(std::string_view name);

// Appends `bytes` as a literal string with its specials escaped, or as a
// hex string where most of it is binary (shorter so).
void appendPdfString(std::string& out, std::string_view bytes);

// Appends the real whose text libqpdf holds as `text` in plain decimal
// notation: "[+-]digits.digits" as it stands, anything else (an exponent,
// made by code rather than read from a file) converted. Throws
// std::invalid_argument for text that is no finite number.
void appendPdfReal(std::string& out, std::string_view text);

}  // namespace pdfengine
