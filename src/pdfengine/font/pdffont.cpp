/*
 * Builds the PDF font objects for the three kinds of PdfFont and turns text into the operators
 * that show it. The standard and simple factories write their whole dictionary at once. The
 * composite factory builds a Type0 font over a CID font whose font file and ToUnicode streams are
 * filled by providers sharing one CompositeState with the PdfFont. encode records each glyph it
 * draws, with its text, in that state, and the providers read it only when qpdf asks for stream
 * data.
 */
#include "pdfengine/font/pdffont.h"

#include <cmath>

#include <qpdf/Pipeline.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/font/tounicode.h"
#include "pdfengine/font/winansi.h"

namespace pdfengine::font {

namespace {

QPDFObjectHandle name(const std::string& text) { return QPDFObjectHandle::newName(text); }
// Three decimal places with trailing zeros trimmed, so 1/3 is written as 0.333.
QPDFObjectHandle real(double value) { return QPDFObjectHandle::newReal(value, 3, true); }

QPDFObjectHandle rectangle(const std::array<double, 4>& box)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box[0], box[1], box[2], box[3]));
}

QPDFObjectHandle fontDescriptor(QPDF& out, const std::string& fontName, const FontMetrics& m, bool symbolic)
{
    QPDFObjectHandle d = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    d.replaceKey("/Type", name("/FontDescriptor"));
    d.replaceKey("/FontName", name("/" + fontName));
    // Descriptor flag bits as PDF defines them: 1 FixedPitch, 4 Symbolic or 32 Nonsymbolic (only
    // one of the two), 64 Italic. A non-italic face with a non-zero angle still gets 64; a regular
    // fixed-pitch face gives 1 | 32 = 33.
    int flags = (m.fixedPitch ? 1 : 0) | (symbolic ? 4 : 32) | (m.italic || m.italicAngle != 0 ? 64 : 0);
    d.replaceKey("/Flags", QPDFObjectHandle::newInteger(flags));
    d.replaceKey("/FontBBox", rectangle(m.bbox));
    d.replaceKey("/ItalicAngle", real(m.italicAngle));
    d.replaceKey("/Ascent", real(m.ascent));
    d.replaceKey("/Descent", real(m.descent));
    d.replaceKey("/CapHeight", real(m.capHeight));
    d.replaceKey("/XHeight", real(m.xHeight));
    d.replaceKey("/StemV", QPDFObjectHandle::newInteger(m.bold ? 140 : 80));
    return d;
}

// Writes the low `digits` hex digits, most significant first, and drops higher bits: 0x1F4 gives
// 01F4 with 4 digits and F4 with 2.
void appendHex(std::string& out, unsigned value, int digits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 15];
}

}  // namespace

// Glyphs used by an embedded font, shared with the providers that write its
// font file and CMap when the document is written.
struct PdfFont::CompositeState {
    std::shared_ptr<FontProgram> program;
    // Set when a subset tag was given; then only the glyph ids recorded in textOfGlyph are
    // embedded.
    bool subset = false;
    std::map<unsigned, std::u32string> textOfGlyph;  // every glyph drawn, with its text ("" for none)
    QPDFObjectHandle cidFont;
};

namespace {

// Supplies the font-file stream on demand. It holds the state by shared_ptr, so the glyph record
// stays alive as long as the provider does, even after the PdfFont is destroyed.
class FontFileProvider : public QPDFObjectHandle::StreamDataProvider {
public:
    FontFileProvider(QPDF& owner, std::shared_ptr<PdfFont::CompositeState> state)
        : m_owner(owner), m_state(std::move(state))
    {
    }
    void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override
    {
        // The program is cut once and cached, so a later request for the same stream gives the
        // same bytes even if glyphs were recorded in between.
        if (m_bytes.empty()) {
            std::set<unsigned> glyphs;
            for (auto& entry : stateGlyphs())
                glyphs.insert(entry.first);
            m_bytes = programOf(glyphs);
            // The writer serialises a stream's dictionary after its data, so the
            // decoded length of a TrueType program can be recorded here.
            if (!programIsCff())
                m_owner.getObject(og).getDict().replaceKey(
                    "/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(m_bytes.size())));
        }
        pipeline->write(reinterpret_cast<const unsigned char*>(m_bytes.data()), m_bytes.size());
        pipeline->finish();
    }

private:
    const std::map<unsigned, std::u32string>& stateGlyphs() const;
    std::string programOf(const std::set<unsigned>& glyphs) const;
    bool programIsCff() const;

    QPDF& m_owner;
    std::shared_ptr<PdfFont::CompositeState> m_state;
    std::string m_bytes;
};

class ToUnicodeProvider : public QPDFObjectHandle::StreamDataProvider {
public:
    explicit ToUnicodeProvider(std::shared_ptr<PdfFont::CompositeState> state) : m_state(std::move(state)) {}
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override;

private:
    std::shared_ptr<PdfFont::CompositeState> m_state;
};

}  // namespace

const std::map<unsigned, std::u32string>& FontFileProvider::stateGlyphs() const { return m_state->textOfGlyph; }

std::string FontFileProvider::programOf(const std::set<unsigned>& glyphs) const
{
    return m_state->program->embeddableProgram(m_state->subset ? &glyphs : nullptr);
}

bool FontFileProvider::programIsCff() const { return m_state->program->isCff(); }

// Unlike the font file, the CMap is rebuilt from the current textOfGlyph on every request.
void ToUnicodeProvider::provideStreamData(QPDFObjGen const&, Pipeline* pipeline)
{
    std::string cmap = toUnicodeCMap(m_state->textOfGlyph);
    pipeline->write(reinterpret_cast<const unsigned char*>(cmap.data()), cmap.size());
    pipeline->finish();
}

// Makes a Type1 font of the standard set: only its name and, for text fonts, its encoding are
// written; the metrics come from the StandardFont table.
std::unique_ptr<PdfFont> PdfFont::standard(QPDF& out, const StandardFont& font)
{
    std::unique_ptr<PdfFont> f(new PdfFont());
    f->m_kind = Kind::Standard;
    f->m_standard = &font;
    FontMetrics& m = f->m_metrics;
    m.ascent = font.ascent;
    m.descent = font.descent;
    m.capHeight = font.capHeight;
    m.xHeight = font.xHeight;
    m.underlinePosition = font.underlinePosition;
    m.underlineThickness = font.underlineThickness;
    // The table has no strikeout metrics, so they come from the underline: same thickness,
    // position xHeight/2 + thickness/2, e.g. 250 + 25 = 275 for xHeight 500 and thickness 50.
    m.strikeoutThickness = font.underlineThickness;
    m.strikeoutPosition = font.xHeight / 2 + font.underlineThickness / 2;
    m.italicAngle = font.italicAngle;
    m.bbox = font.bbox;
    m.fixedPitch = font.fixedPitch;
    m.italic = font.italic;
    m.bold = font.bold;
    f->m_dict = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    f->m_dict.replaceKey("/Type", name("/Font"));
    f->m_dict.replaceKey("/Subtype", name("/Type1"));
    f->m_dict.replaceKey("/BaseFont", name("/" + std::string(font.name)));
    // Symbol and ZapfDingbats get no /Encoding, so their built-in encodings apply to the codes
    // canEncode and encode pass through.
    if (!font.symbolic)
        f->m_dict.replaceKey("/Encoding", name("/WinAnsiEncoding"));
    return f;
}

// Makes a TrueType font that names the program without embedding it: name, WinAnsi widths and
// descriptor only.
std::unique_ptr<PdfFont> PdfFont::simple(QPDF& out, std::shared_ptr<FontProgram> program)
{
    std::unique_ptr<PdfFont> f(new PdfFont());
    f->m_kind = Kind::Simple;
    f->m_metrics = program->metrics();
    auto widths = QPDFObjectHandle::newArray();
    // One width per code 32..255, kept both in /Widths and in m_simpleWidths so measure need not
    // ask the program again.
    for (unsigned code = 32; code < 256; ++code) {
        char32_t c = winAnsiChar(static_cast<unsigned char>(code));
        // Codes WinAnsi leaves unused (winAnsiChar answers 0, e.g. 0x81) get width 0 without a
        // glyph lookup.
        unsigned gid = c ? program->glyphFor(c) : 0;
        double w = c ? program->glyphWidth(gid) : 0;
        f->m_simpleWidths[code - 32] = w;
        widths.appendItem(real(w));
    }
    f->m_dict = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    f->m_dict.replaceKey("/Type", name("/Font"));
    f->m_dict.replaceKey("/Subtype", name("/TrueType"));
    f->m_dict.replaceKey("/BaseFont", name("/" + program->postscriptName()));
    f->m_dict.replaceKey("/Encoding", name("/WinAnsiEncoding"));
    f->m_dict.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(32));
    f->m_dict.replaceKey("/LastChar", QPDFObjectHandle::newInteger(255));
    f->m_dict.replaceKey("/Widths", widths);
    f->m_dict.replaceKey("/FontDescriptor", fontDescriptor(out, program->postscriptName(), f->m_metrics, false));
    f->m_program = std::move(program);
    return f;
}

// Makes an embedded Type0 font. The codes encode writes are glyph ids taken as CIDs through
// Identity-H; /W starts empty and is filled by refreshWidths as glyphs are drawn.
std::unique_ptr<PdfFont> PdfFont::composite(QPDF& out, std::shared_ptr<FontProgram> program,
                                            const std::string& subsetTag)
{
    std::unique_ptr<PdfFont> f(new PdfFont());
    f->m_kind = Kind::Composite;
    f->m_metrics = program->metrics();
    auto state = std::make_shared<CompositeState>();
    state->program = program;
    state->subset = !subsetTag.empty();
    // With tag ABCDEF and program name Foo-Bold the name becomes ABCDEF+Foo-Bold; without a tag it
    // stays Foo-Bold.
    std::string baseName = (subsetTag.empty() ? "" : subsetTag + "+") + program->postscriptName();

    QPDFObjectHandle descriptor = fontDescriptor(out, baseName, f->m_metrics, true);
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&out);
    file.replaceStreamData(std::make_shared<FontFileProvider>(out, state), QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
    // CFF outlines go to /FontFile3 with subtype CIDFontType0C, TrueType outlines to /FontFile2,
    // the only kind that gets /Length1.
    if (program->isCff()) {
        file.getDict().replaceKey("/Subtype", name("/CIDFontType0C"));
        descriptor.replaceKey("/FontFile3", file);
    } else {
        descriptor.replaceKey("/FontFile2", file);
    }

    QPDFObjectHandle cid = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    cid.replaceKey("/Type", name("/Font"));
    cid.replaceKey("/Subtype", name(program->isCff() ? "/CIDFontType0" : "/CIDFontType2"));
    cid.replaceKey("/BaseFont", name("/" + baseName));
    auto systemInfo = QPDFObjectHandle::newDictionary();
    systemInfo.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    systemInfo.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    systemInfo.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));
    cid.replaceKey("/CIDSystemInfo", systemInfo);
    cid.replaceKey("/FontDescriptor", descriptor);
    cid.replaceKey("/DW", QPDFObjectHandle::newInteger(1000));
    cid.replaceKey("/W", QPDFObjectHandle::newArray());
    // Only a CIDFontType2 font carries /CIDToGIDMap; Identity makes each code its own glyph id.
    if (!program->isCff())
        cid.replaceKey("/CIDToGIDMap", name("/Identity"));
    state->cidFont = cid;

    QPDFObjectHandle toUnicode = QPDFObjectHandle::newStream(&out);
    toUnicode.replaceStreamData(std::make_shared<ToUnicodeProvider>(state), QPDFObjectHandle::newNull(),
                                QPDFObjectHandle::newNull());

    f->m_dict = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    f->m_dict.replaceKey("/Type", name("/Font"));
    f->m_dict.replaceKey("/Subtype", name("/Type0"));
    f->m_dict.replaceKey("/BaseFont", name("/" + baseName));
    f->m_dict.replaceKey("/Encoding", name("/Identity-H"));
    f->m_dict.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{cid}));
    f->m_dict.replaceKey("/ToUnicode", toUnicode);
    f->m_program = std::move(program);
    f->m_composite = std::move(state);
    return f;
}

// Composite fonts accept any text, since encode shapes it into glyph ids instead of looking up
// codes.
bool PdfFont::canEncode(const std::u32string& text) const
{
    if (m_kind == Kind::Composite)
        return true;
    for (char32_t c : text) {
        // For Symbol and ZapfDingbats the code point is used as the code, and it must lie in
        // 32..255 with a non-zero width in the table; every other font needs a WinAnsi code.
        if (m_standard && m_standard->symbolic) {
            if (c < 32 || c > 255 || m_standard->width(static_cast<unsigned char>(c)) == 0)
                return false;
        } else if (!winAnsiCode(c)) {
            return false;
        }
    }
    return true;
}

// Falls back to '?' for unencodable characters exactly as encode does, which lets encode take its
// width from here.
double PdfFont::measure(const std::u32string& text) const
{
    if (m_kind == Kind::Composite) {
        double width = 0;
        for (const ShapedGlyph& g : m_program->shape(text))
            width += g.advance;
        return width;
    }
    double width = 0;
    for (char32_t c : text) {
        unsigned char code = '?';
        if (m_standard && m_standard->symbolic)
            code = c >= 32 && c <= 255 ? static_cast<unsigned char>(c) : '?';
        else
            code = winAnsiCode(c).value_or('?');
        // Code is never below 32 here (winAnsiCode answers none, the symbolic branch keeps
        // 32..255, '?' is 63), so code - 32 stays within the 224 widths.
        width += m_standard ? m_standard->width(code) : m_simpleWidths[code - 32];
    }
    return width;
}

// Non-composite text becomes one hex string shown with Tj, e.g. U"Ab" gives <4162> Tj; composite
// text is shaped and written as a TJ array of glyph ids with position adjustments.
EncodedText PdfFont::encode(const std::u32string& text)
{
    EncodedText result;
    if (m_kind != Kind::Composite) {
        std::string hex = "<";
        for (char32_t c : text) {
            unsigned char code = '?';
            if (m_standard && m_standard->symbolic)
                code = c >= 32 && c <= 255 ? static_cast<unsigned char>(c) : '?';
            else
                code = winAnsiCode(c).value_or('?');
            appendHex(hex, code, 2);
        }
        result.operators = hex + "> Tj";
        result.width = measure(text);
        return result;
    }

    std::vector<ShapedGlyph> glyphs = m_program->shape(text);
    // The text of each cluster goes to the cluster's first glyph.
    std::set<unsigned> starts;
    // Cluster values are offsets into `text`; their sorted set lets each cluster's text run up to
    // the next cluster's start.
    for (const ShapedGlyph& g : glyphs)
        starts.insert(g.cluster);
    // Size before drawing, so /W is rebuilt only when this call added a glyph id.
    size_t before = m_composite->textOfGlyph.size();
    std::set<unsigned> given;
    std::string ops = "[<";
    // Emits a TJ number by closing and reopening the hex string; magnitudes under 0.001 are left
    // out, so unadjusted glyphs stay in one string.
    auto adjust = [&](double thousandths) {
        if (std::fabs(thousandths) >= 0.001)
            ops += "> " + pdfNumber(thousandths) + " <";
    };
    for (const ShapedGlyph& g : glyphs) {
        unsigned gid = g.gid;
        // Identity-H codes are two bytes, so larger ids are drawn as glyph 0.
        if (gid > 0xFFFF)
            gid = 0;
        std::u32string clusterText;
        // Only the first glyph met for a cluster gets its text: a ligature for "fi" with cluster 0
        // gets "fi", U"ab" with clusters 0 and 1 gives "a" and "b", and further glyphs of a
        // cluster get "".
        if (given.insert(g.cluster).second) {
            auto next = starts.upper_bound(g.cluster);
            size_t end = next == starts.end() ? text.size() : *next;
            clusterText = text.substr(g.cluster, end - g.cluster);
        }
        // Glyph 0 is always recorded with empty text, so it gets no CMap entry.
        auto [entry, inserted] = m_composite->textOfGlyph.try_emplace(gid, gid == 0 ? U"" : clusterText);
        // A glyph first recorded with empty text takes the text of the first cluster it later
        // starts; text already recorded is kept.
        if (!inserted && entry->second.empty() && gid != 0)
            entry->second = clusterText;
        // The PDF advance is the glyph's own width; shaping may move the glyph
        // (offset) and change the advance (kerning): TJ numbers move left.
        double nominal = m_program->glyphWidth(gid);
        // TJ numbers are subtracted from the position, hence the signs. With nominal 500, advance
        // 480 and xOffset 0, no number precedes the glyph and 20 follows it, so the pen moves 500
        // - 20 = 480; in general xOffset + nominal + (advance - nominal - xOffset) = advance.
        adjust(-g.xOffset);
        appendHex(ops, gid, 4);
        adjust(-(g.advance - nominal - g.xOffset));
        result.width += g.advance;
    }
    ops += ">] TJ";
    result.operators = std::move(ops);
    if (m_composite->textOfGlyph.size() != before)
        refreshWidths();
    return result;
}

// Rebuilds the whole /W from the recorded ids in ascending order: ids 3, 4, 5 and 9 give [3 [w3 w4
// w5] 9 [w9]], with the program's nominal widths.
void PdfFont::refreshWidths()
{
    // /W as runs of consecutive glyph ids: [first [w1 w2 ...] first [...] ...]
    auto w = QPDFObjectHandle::newArray();
    QPDFObjectHandle run;
    unsigned previous = 0;
    bool any = false;
    for (auto& [gid, text] : m_composite->textOfGlyph) {
        // A run opens at the first glyph and at each gap; without `any`, a first id of 1 would
        // equal previous + 1 and be appended to a run not yet opened.
        if (!any || gid != previous + 1) {
            w.appendItem(QPDFObjectHandle::newInteger(gid));
            run = QPDFObjectHandle::newArray();
            w.appendItem(run);
            // appendItem stores a copy of a direct array: keep the stored one.
            run = w.getArrayItem(w.getArrayNItems() - 1);
        }
        run.appendItem(real(m_program->glyphWidth(gid)));
        previous = gid;
        any = true;
    }
    m_composite->cidFont.replaceKey("/W", w);
}

}  // namespace pdfengine::font
