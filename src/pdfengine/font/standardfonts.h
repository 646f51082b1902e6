#pragma once
// The 14 standard fonts every PDF viewer has: names, metrics and the widths of
// the codes 32-255 (WinAnsiEncoding for the text fonts, the fonts' own
// encodings for Symbol and ZapfDingbats), in thousandths of the font size.

#include <array>
#include <string_view>

namespace pdfengine::font {

struct StandardFont {
    std::string_view name;          // PostScript name, e.g. "Helvetica-Bold"
    bool symbolic;                  // Symbol, ZapfDingbats: their own encoding, not WinAnsi
    bool fixedPitch;
    double italicAngle;
    double ascent, descent, capHeight, xHeight;  // thousandths of the size
    double underlinePosition, underlineThickness;
    std::array<double, 4> bbox;
    // An installed family with the same metrics, embedded for "embedding true"
    // and for text outside WinAnsi; empty for the symbolic fonts.
    std::string_view companionFamily;
    bool bold, italic;
    const std::array<unsigned short, 224>* widths;  // codes 32..255; 0: no glyph

    double width(unsigned char code) const { return code < 32 ? 0 : (*widths)[code - 32]; }
};

// The standard font of that exact name, or nullptr.
const StandardFont* findStandardFont(std::string_view name);

}  // namespace pdfengine::font
