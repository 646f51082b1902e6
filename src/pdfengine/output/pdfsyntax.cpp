#include "pdfengine/output/pdfsyntax.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pdfengine {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string& out, unsigned char byte)
{
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 15];
}

bool isNameDelimiterOrEscape(unsigned char c) { return c != 0 && std::strchr("#()<>[]{}/%", c) != nullptr; }

// A byte that a literal string holds only as an octal escape.
bool isBinary(unsigned char c)
{
    return (c < 0x20 || c > 0x7E) && c != '\n' && c != '\r' && c != '\t' && c != '\b' && c != '\f';
}

// The short escape of a byte of a literal string, or 0 for none.
char shortEscape(unsigned char c)
{
    switch (c) {
    case '(': return '(';
    case ')': return ')';
    case '\\': return '\\';
    // A raw CR (or CR LF) inside a literal string reads as one LF.
    case '\r': return 'r';
    case '\n': return 'n';
    case '\t': return 't';
    case '\b': return 'b';
    case '\f': return 'f';
    default: return 0;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "[+-]digits[.digits]" or "[+-].digits": what every reader takes for a real.
bool isPlainDecimal(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    bool digits = false;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        digits = true;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            digits = true;
        }
    }
    return digits && at == text.size();
}

}  // namespace

void appendPdfName(std::string& out, std::string_view name)
{
    out += '/';
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) {
            out += "#23";  // libqpdf's stand-in for a "#" that began no escape
        } else if (c < 0x21 || c > 0x7E || isNameDelimiterOrEscape(c)) {
            out += '#';
            appendHexByte(out, c);
        } else {
            out += ch;
        }
    }
}

std::string pdfName(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 1);
    appendPdfName(out, name);
    return out;
}

void appendPdfString(std::string& out, std::string_view bytes)
{
    std::size_t binary = 0;
    for (char ch : bytes)
        binary += isBinary(static_cast<unsigned char>(ch)) ? 1 : 0;
    // An octal escape takes four bytes, a hex digit pair two.
    if (binary * 4 > bytes.size()) {
        out += '<';
        for (char ch : bytes)
            appendHexByte(out, static_cast<unsigned char>(ch));
        out += '>';
        return;
    }
    out += '(';
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (char escape = shortEscape(c)) {
            out += '\\';
            out += escape;
        } else if (isBinary(c)) {
            // Always three digits: a digit that follows is never taken in.
            out += '\\';
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        } else {
            out += ch;
        }
    }
    out += ')';
}

void appendPdfReal(std::string& out, std::string_view text)
{
    if (isPlainDecimal(text)) {
        out += text;
        return;
    }
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);  // from_chars reads no plus sign
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        throw std::invalid_argument("a real number that is no finite number");
    char buffer[400];  // the longest fixed form of a finite double is 310 bytes
    auto [last, failed] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (failed != std::errc())
        throw std::invalid_argument("a real number out of range");
    out.append(buffer, last);
}

}  // namespace pdfengine
