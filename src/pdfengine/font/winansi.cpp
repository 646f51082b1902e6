/*
 * Maps between Unicode and WinAnsi codes, using the table for codes 0x80-0x9F and identity
 * elsewhere, and decodes UTF-8 into the characters a single drawn text line may hold.
 */
#include "pdfengine/font/winansi.h"

namespace pdfengine::font {

namespace {

// Codes 0x80-0x9F; the rest of 0x20-0xFF is Latin-1.
constexpr char32_t High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::optional<unsigned char> winAnsiCode(char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return static_cast<unsigned char>(c);
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<unsigned char>(c);
    // The table marks unused codes with 0; without this check U+0000 would match slot 1 and come
    // back as 0x81.
    if (c == 0)
        return std::nullopt;
    for (unsigned i = 0; i < 32; ++i)
        if (High[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

char32_t winAnsiChar(unsigned char code)
{
    // Unused codes in this range answer 0 straight from the table.
    if (code >= 0x80 && code < 0xA0)
        return High[code - 0x80];
    if (code < 0x20 || code == 0x7F)
        return 0;
    return code;
}

std::u32string decodeTextLine(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(utf8[at]); };
    while (i < utf8.size()) {
        unsigned char b = byte(i);
        char32_t c = 0xFFFD;
        size_t length = 1;
        if (b < 0x80) {
            c = b;
        } else {
            // F0-F4 expect 3 continuation bytes, E0-EF 2, C2-DF 1; continuation bytes, C0, C1 and
            // F5-FF (reset below) get 0 and so become U+FFFD.
            size_t extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
            if (b >= 0xF5)
                extra = 0;
            // Keeps the lead byte's payload bits (0x1F, 0x0F or 0x07); E2 82 AC builds 0x20AC.
            char32_t value = b & (0x3F >> extra);
            bool ok = extra > 0;
            for (size_t k = 1; ok && k <= extra; ++k) {
                if (i + k >= utf8.size() || (byte(i + k) & 0xC0) != 0x80)
                    ok = false;
                else
                    value = (value << 6) | (byte(i + k) & 0x3F);
            }
            static constexpr char32_t Minimum[] = {0, 0x80, 0x800, 0x10000};
            // Rejects overlong forms (E0 80 80 gives 0, below 0x800), values past U+10FFFF and
            // surrogates; a rejected sequence consumes only its lead byte, and each continuation
            // byte after it becomes its own U+FFFD.
            if (ok && value >= Minimum[extra] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                c = value;
                length = extra + 1;
            }
        }
        i += length;
        if (c == '\t')
            c = ' ';
        // U+FFFD is kept; C0 and C1 controls and DEL are dropped.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            continue;
        out.push_back(c);
    }
    return out;
}

}  // namespace pdfengine::font
