#pragma once
// One installed font file opened for measuring, shaping and embedding.
//
// FreeType reads the face's names and tables of record; HarfBuzz shapes text
// into glyphs and cuts subsets. Objects are used by one Context (one thread)
// at a time; they are immutable after open() apart from HarfBuzz's caches.

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdfengine/font/fontsystem.h"

typedef struct hb_blob_t hb_blob_t;
typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;
typedef struct FT_FaceRec_* FT_Face;

namespace pdfengine::font {

// Metrics in thousandths of the font size.
struct FontMetrics {
    double ascent = 0, descent = 0, capHeight = 0, xHeight = 0;
    double underlinePosition = -100, underlineThickness = 50;
    double strikeoutPosition = 250, strikeoutThickness = 50;
    double italicAngle = 0;
    std::array<double, 4> bbox{0, 0, 1000, 1000};
    bool fixedPitch = false;
    bool italic = false;
    bool bold = false;
};

struct ShapedGlyph {
    unsigned gid = 0;
    double advance = 0;   // thousandths of the size
    double xOffset = 0;
    unsigned cluster = 0; // index of the first character of the glyph's cluster
};

class FontProgram {
public:
    // Opens the face; throws Error(FontUnreadable) for files that are not
    // TrueType or CFF-flavoured OpenType.
    static std::shared_ptr<FontProgram> open(std::shared_ptr<FreeTypeLibrary> library, const FontFileRef& ref);
    ~FontProgram();
    FontProgram(const FontProgram&) = delete;
    FontProgram& operator=(const FontProgram&) = delete;

    const std::string& postscriptName() const { return m_postscriptName; }
    const FontMetrics& metrics() const { return m_metrics; }
    bool isCff() const { return m_cff; }
    // False when the font's licence bits forbid embedding (restricted licence).
    bool embeddingAllowed() const { return m_embeddable; }
    unsigned glyphCount() const { return m_glyphCount; }

    // The nominal glyph of a character, 0 when the font lacks it.
    unsigned glyphFor(char32_t c) const;
    // Advance width of a glyph, thousandths of the size.
    double glyphWidth(unsigned gid) const;
    // Shapes a line left to right in visual order.
    std::vector<ShapedGlyph> shape(const std::u32string& text) const;

    // The bytes to embed: a TrueType font (FontFile2) or a bare CFF program
    // (FontFile3 /CIDFontType0C). With `glyphs`, a subset that keeps the glyph
    // ids, so that content streams written with the full font stay valid.
    std::string embeddableProgram(const std::set<unsigned>* glyphs) const;

private:
    FontProgram() = default;

    std::shared_ptr<FreeTypeLibrary> m_library;  // outlives m_ftFace
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    FT_Face m_ftFace = nullptr;
    bool m_collection = false;
    bool m_cff = false;
    bool m_embeddable = true;
    unsigned m_glyphCount = 0;
    double m_unitsPerEm = 1000;
    std::string m_postscriptName;
    FontMetrics m_metrics;
};

}  // namespace pdfengine::font
