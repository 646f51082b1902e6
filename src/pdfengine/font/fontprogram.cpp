/*
 * Opens one face of a font file and serves metrics, glyph lookup, shaping and embeddable bytes for
 * it. The whole file is read into a HarfBuzz blob; HarfBuzz's face and font and FreeType's face
 * all work on those same bytes, so the blob lives until the destructor has freed the FreeType
 * face. open() rejects files that are empty, over the size cap, or lack a usable face, em size,
 * sfnt outlines or glyf/CFF data, then fills FontMetrics in thousandths of the size. glyphFor,
 * glyphWidth and shape read the HarfBuzz font at em-size scale. embeddableProgram returns the
 * file, its bare CFF table or a HarfBuzz subset that keeps glyph ids.
 */
#include "pdfengine/font/fontprogram.h"

#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include "pdfengine/error.h"
#include "pdfengine/font/fonterrors.h"

namespace pdfengine::font {

namespace {

// Upper bound on the font file size, 256 MiB.
constexpr unsigned MaxFontFileBytes = 256u << 20;

Error unreadable(const std::string& path)
{
    return Error(errc::FontUnreadable, "The font file '" + path + "' cannot be used");
}

std::string blobBytes(hb_blob_t* blob)
{
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // A null data pointer gives an empty string, which the subset path of embeddableProgram treats
    // as failure.
    return data ? std::string(data, length) : std::string();
}

// A PostScript name for the font's entries: printable ASCII without the
// delimiters of PDF names.
std::string cleanName(std::string name)
{
    // Example: "My Font/Bold" becomes "MyFontBold"; a name with nothing left becomes "Font".
    std::string out;
    for (char ch : name)
        if (ch > 32 && ch < 127 && !std::strchr("()<>[]{}/%#", ch))
            out += ch;
    return out.empty() ? std::string("Font") : out;
}

bool hasTable(hb_face_t* face, hb_tag_t tag)
{
    hb_blob_t* table = hb_face_reference_table(face, tag);
    // A missing table comes back as an empty blob, so a length of 0 means absent.
    bool present = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return present;
}

}  // namespace

std::shared_ptr<FontProgram> FontProgram::open(std::shared_ptr<FreeTypeLibrary> library, const FontFileRef& ref)
{
    // The constructor is private, so the object is made with new rather than make_shared.
    std::shared_ptr<FontProgram> p(new FontProgram());
    p->m_library = std::move(library);
    p->m_blob = hb_blob_create_from_file_or_fail(ref.path.c_str());
    if (!p->m_blob || hb_blob_get_length(p->m_blob) == 0 || hb_blob_get_length(p->m_blob) > MaxFontFileBytes)
        throw unreadable(ref.path);
    unsigned faces = hb_face_count(p->m_blob);
    // A face count of 0 still lets index 0 through, because of the max with 1.
    if (ref.index < 0 || static_cast<unsigned>(ref.index) >= std::max(faces, 1u))
        throw unreadable(ref.path);
    p->m_collection = faces > 1;
    p->m_face = hb_face_create(p->m_blob, static_cast<unsigned>(ref.index));
    p->m_glyphCount = hb_face_get_glyph_count(p->m_face);
    unsigned upem = hb_face_get_upem(p->m_face);
    if (p->m_glyphCount == 0 || upem < 16 || upem > 16384)
        throw unreadable(ref.path);
    p->m_unitsPerEm = upem;
    p->m_font = hb_font_create(p->m_face);
    // A scale equal to the em size makes HarfBuzz report font units; callers multiply by
    // 1000/upem. Example: upem 2048 and an advance of 1024 give 500.
    hb_font_set_scale(p->m_font, static_cast<int>(upem), static_cast<int>(upem));

    unsigned length = 0;
    const char* data = hb_blob_get_data(p->m_blob, &length);
    // FreeType reads the blob's bytes in place, which is why m_blob must outlive m_ftFace.
    if (FT_New_Memory_Face(p->m_library->get(), reinterpret_cast<const FT_Byte*>(data), static_cast<FT_Long>(length),
                           ref.index, &p->m_ftFace) != 0)
        throw unreadable(ref.path);
    FT_Face ft = p->m_ftFace;
    std::string format = FT_Get_Font_Format(ft) ? FT_Get_Font_Format(ft) : "";
    bool hasGlyf = hasTable(p->m_face, HB_TAG('g', 'l', 'y', 'f'));
    bool hasCff = hasTable(p->m_face, HB_TAG('C', 'F', 'F', ' '));
    if (!FT_IS_SFNT(ft) || !FT_IS_SCALABLE(ft) || !(hasGlyf || hasCff))
        throw unreadable(ref.path);
    // A face with both glyf and CFF tables counts as TrueType; only a face without glyf is treated
    // as CFF.
    p->m_cff = !hasGlyf;
    const char* psName = FT_Get_Postscript_Name(ft);
    p->m_postscriptName = cleanName(psName ? psName : ref.family);

    FontMetrics& m = p->m_metrics;
    double scale = 1000.0 / upem;
    // A metric from the font's OpenType tables through HarfBuzz, scaled to thousandths, or the
    // fallback when the font lacks it.
    auto metric = [&](hb_ot_metrics_tag_t tag, double fallback) {
        hb_position_t value = 0;
        return hb_ot_metrics_get_position(p->m_font, tag, &value) ? value * scale : fallback;
    };
    // The top of a glyph's outline (its y bearing) in thousandths, used when the font records no
    // cap or x height.
    auto glyphTop = [&](char32_t c, double fallback) {
        hb_codepoint_t gid = 0;
        hb_glyph_extents_t extents{};
        if (hb_font_get_nominal_glyph(p->m_font, c, &gid) && hb_font_get_glyph_extents(p->m_font, gid, &extents))
            return extents.y_bearing * scale;
        return fallback;
    };
    m.ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, ft->ascender * scale);
    m.descent = metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, ft->descender * scale);
    m.capHeight = metric(HB_OT_METRICS_TAG_CAP_HEIGHT, 0);
    // Cap height falls back to the top of 'H', then to 70% of the ascent; x height to the top of
    // 'x', then to 70% of the cap height. Example: ascent 800 with no 'H' gives 560.
    if (m.capHeight <= 0)
        m.capHeight = glyphTop('H', m.ascent * 0.7);
    m.xHeight = metric(HB_OT_METRICS_TAG_X_HEIGHT, 0);
    if (m.xHeight <= 0)
        m.xHeight = glyphTop('x', m.capHeight * 0.7);
    m.underlinePosition = metric(HB_OT_METRICS_TAG_UNDERLINE_OFFSET, ft->underline_position * scale);
    m.underlineThickness = metric(HB_OT_METRICS_TAG_UNDERLINE_SIZE, ft->underline_thickness * scale);
    m.strikeoutPosition = metric(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, m.xHeight / 2 + 25);
    m.strikeoutThickness = metric(HB_OT_METRICS_TAG_STRIKEOUT_SIZE, m.underlineThickness);
    // The strikeout defaults below depend on this thickness, so zero or negative values are
    // replaced first.
    if (m.underlineThickness <= 0)
        m.underlineThickness = 50;
    if (m.strikeoutThickness <= 0)
        m.strikeoutThickness = m.underlineThickness;
    // Example: x height 500 and strikeout thickness 50 give a strikeout position of 275.
    if (m.strikeoutPosition <= 0)
        m.strikeoutPosition = m.xHeight / 2 + m.strikeoutThickness / 2;
    m.bbox = {static_cast<double>(ft->bbox.xMin) * scale, static_cast<double>(ft->bbox.yMin) * scale,
              static_cast<double>(ft->bbox.xMax) * scale, static_cast<double>(ft->bbox.yMax) * scale};
    m.fixedPitch = FT_IS_FIXED_WIDTH(ft);
    m.italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    m.bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    // The post table's italic angle is 16.16 fixed point: -786432 becomes -12 degrees.
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)))
        m.italicAngle = static_cast<double>(post->italicAngle) / 65536.0;
    // FreeType sets version 0xFFFF when the face has no OS/2 table; then embedding stays allowed.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
        // Bits 0-3: 2 is "restricted licence embedding"; the other values allow it.
        p->m_embeddable = (os2->fsType & 0x000F) != 0x0002;
    return p;
}

FontProgram::~FontProgram()
{
    // The FreeType face goes first because it reads from m_blob, which is destroyed last.
    if (m_ftFace)
        FT_Done_Face(m_ftFace);
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
    hb_blob_destroy(m_blob);
}

unsigned FontProgram::glyphFor(char32_t c) const
{
    hb_codepoint_t gid = 0;
    // Glyph 0 is the font's .notdef glyph, which stands for a missing character.
    return hb_font_get_nominal_glyph(m_font, c, &gid) ? gid : 0;
}

double FontProgram::glyphWidth(unsigned gid) const
{
    // Example: upem 2048 and a raw advance of 1229 give about 600.1.
    return hb_font_get_glyph_h_advance(m_font, gid) * 1000.0 / m_unitsPerEm;
}

std::vector<ShapedGlyph> FontProgram::shape(const std::u32string& text) const
{
    std::vector<ShapedGlyph> out;
    if (text.empty())
        return out;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    // Script, language and direction are guessed from the text itself.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(m_font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    // Both arrays have `count` entries; clusters are indices into `text`, since the buffer was
    // filled from its first character.
    hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    double scale = 1000.0 / m_unitsPerEm;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        out.push_back({info[i].codepoint, position[i].x_advance * scale, position[i].x_offset * scale, info[i].cluster});
    hb_buffer_destroy(buffer);
    return out;
}

std::string FontProgram::embeddableProgram(const std::set<unsigned>* glyphs) const
{
    // A single-face file with no glyph set is embedded as it is: the whole file for TrueType, only
    // the CFF table for CFF. Collections always go through the subsetter, which cuts out this one
    // face.
    if (!glyphs && !m_collection) {
        if (!m_cff)
            return blobBytes(m_blob);
        hb_blob_t* cff = hb_face_reference_table(m_face, HB_TAG('C', 'F', 'F', ' '));
        std::string bytes = blobBytes(cff);
        hb_blob_destroy(cff);
        return bytes;
    }
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw Error(errc::FontUnreadable, "Cutting a font subset failed");
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    // Glyph 0 is kept in every subset.
    hb_set_add(keep, 0);
    if (glyphs) {
        // Ids beyond this face's glyph count are ignored.
        for (unsigned gid : *glyphs)
            if (gid < m_glyphCount)
                hb_set_add(keep, gid);
    } else {
        // A collection with no glyph set keeps every glyph of its face.
        hb_set_add_range(keep, 0, m_glyphCount - 1);
    }
    // Text is drawn by glyph id: no character map needs to survive, and the
    // layout tables are of no use inside a PDF.
    hb_set_clear(hb_subset_input_unicode_set(input));
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                         HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
                         HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('k', 'e', 'r', 'n'),
                         HB_TAG('D', 'S', 'I', 'G'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x')})
        hb_set_add(drop, tag);
    // Glyphs keep their original ids and unused ids stay as empty slots, so content streams need
    // no remapping.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(m_face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        throw Error(errc::FontUnreadable, "Cutting a font subset failed");
    // CFF subsets yield only their CFF table (FontFile3); TrueType subsets yield the whole rebuilt
    // font file.
    hb_blob_t* blob = m_cff ? hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' ')) : hb_face_reference_blob(subset);
    std::string bytes = blobBytes(blob);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (bytes.empty())
        throw Error(errc::FontUnreadable, "Cutting a font subset failed");
    return bytes;
}

}  // namespace pdfengine::font
