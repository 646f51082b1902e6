/*
 * Writes the ToUnicode CMap of a composite font: a fixed header declaring two-byte codes
 * 0000-FFFF, then bfchar blocks mapping each code that has text to that text in UTF-16, then the
 * closing operators.
 */
#include "pdfengine/font/tounicode.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace pdfengine::font {

namespace {

void appendHex4(std::string& out, unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    out += text;
}

void appendUtf16(std::string& out, const std::u32string& text)
{
    for (char32_t c : text) {
        // Characters past U+FFFF become surrogate pairs: U+1F600 gives v = 0xF600, written as D83D
        // DE00.
        if (c >= 0x10000) {
            char32_t v = c - 0x10000;
            appendHex4(out, 0xD800 + (v >> 10));
            appendHex4(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendHex4(out, c);
        }
    }
}

}  // namespace

std::string toUnicodeCMap(const std::map<unsigned, std::u32string>& textOfCode)
{
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most 100 entries per block, as the CMap format asks.
    std::vector<std::pair<unsigned, const std::u32string*>> entries;
    // Empty text and codes beyond two bytes get no entry.
    for (auto& [code, text] : textOfCode)
        if (!text.empty() && code <= 0xFFFF)
            entries.emplace_back(code, &text);
    // 250 entries give blocks of 100, 100 and 50; no entries give no block at all.
    for (size_t start = 0; start < entries.size(); start += 100) {
        size_t end = std::min(entries.size(), start + 100);
        out += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            out += '<';
            appendHex4(out, entries[i].first);
            out += "> <";
            appendUtf16(out, *entries[i].second);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

}  // namespace pdfengine::font
