#pragma once
// A font of the output document: its font dictionary and how text is encoded
// for it.
//
//   Standard   one of the 14 standard fonts, no font file, WinAnsiEncoding
//              (Symbol and ZapfDingbats: their own encodings)
//   Simple     an installed TrueType font referred to by name, not embedded,
//              WinAnsiEncoding with its own /Widths
//   Composite  an embedded font: Type0 with Identity-H over a CIDFontType2
//              (TrueType, FontFile2) or CIDFontType0 (CFF, FontFile3
//              /CIDFontType0C); codes are glyph ids; a ToUnicode CMap gives
//              back the text. With subsetting, only the glyphs used are
//              written, cut when the document is written, with their ids kept.
//
// The glyph widths (/W) are kept up to date as text is drawn; the font file and
// the ToUnicode CMap are produced when the document is written, from every
// glyph the document used.

#include <map>
#include <memory>
#include <set>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/font/fontprogram.h"
#include "pdfengine/font/standardfonts.h"

namespace pdfengine::font {

// Text as a text-showing operator and its advance.
struct EncodedText {
    std::string operators;  // "<...> Tj" or "[...] TJ"
    double width = 0;       // thousandths of the font size
};

class PdfFont {
public:
    enum class Kind { Standard, Simple, Composite };

    static std::unique_ptr<PdfFont> standard(QPDF& out, const StandardFont& font);
    static std::unique_ptr<PdfFont> simple(QPDF& out, std::shared_ptr<FontProgram> program);
    // `subsetTag` is six capital letters, or empty to embed the whole font.
    static std::unique_ptr<PdfFont> composite(QPDF& out, std::shared_ptr<FontProgram> program,
                                              const std::string& subsetTag);

    Kind kind() const { return m_kind; }
    const QPDFObjectHandle& dictionary() const { return m_dict; }
    const FontMetrics& metrics() const { return m_metrics; }
    // The standard font behind a Standard font, else nullptr.
    const StandardFont* standardFont() const { return m_standard; }
    const std::shared_ptr<FontProgram>& program() const { return m_program; }

    // Whether every character of `text` has a code in this font's encoding.
    bool canEncode(const std::u32string& text) const;
    // Advance of `text` without drawing it (thousandths of the size).
    double measure(const std::u32string& text) const;
    // Encodes `text` for drawing and records the glyphs it uses. Characters
    // the encoding lacks become '?'.
    EncodedText encode(const std::u32string& text);

    struct CompositeState;  // glyphs of an embedded font (pdffont.cpp)

private:
    PdfFont() = default;
    void refreshWidths();

    Kind m_kind = Kind::Standard;
    QPDFObjectHandle m_dict;
    FontMetrics m_metrics;
    const StandardFont* m_standard = nullptr;
    std::shared_ptr<FontProgram> m_program;
    std::array<double, 224> m_simpleWidths{};  // Simple: widths of codes 32..255
    std::shared_ptr<CompositeState> m_composite;
};

}  // namespace pdfengine::font
