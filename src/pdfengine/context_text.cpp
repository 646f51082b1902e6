// The font, text, colour, graphics-state and link calls of the engine.
//
// Fonts belong to one output document: loadFont caches them by name, and the
// cache ends with the document (handles of an earlier document are invalid).
// Font files are opened once per Context and kept across its documents.
// The graphics state the engine tracks (the current transformation matrix for
// link rectangles) belongs to the page being built and starts afresh on each
// page.
#include "pdfengine/context.h"

#include <cmath>
#include <functional>

#include <hb.h>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/font/fonterrors.h"
#include "pdfengine/font/fontprogram.h"
#include "pdfengine/font/fontsystem.h"
#include "pdfengine/font/pdffont.h"
#include "pdfengine/font/standardfonts.h"
#include "pdfengine/font/winansi.h"
#include "pdfengine/graphicsstate.h"
#include "pdfengine/links.h"
#include "pdfengine/output/randombits.h"

namespace pdfengine {

using font::PdfFont;

struct TextState {
    std::shared_ptr<font::FreeTypeLibrary> freetype;
    std::map<font::FontFileRef, std::shared_ptr<font::FontProgram>> programs;  // opened files, all documents

    // --- the current document ---
    unsigned documentSerial = 0;
    std::vector<std::unique_ptr<PdfFont>> fonts;                 // loadFont handles
    std::map<std::string, int, std::less<>> fontByName;
    std::map<int, std::unique_ptr<PdfFont>> embeddedFallback;    // by handle; null: none available
    // Embedded fonts that draw characters an embedded font lacks (see
    // fontRuns), by file, and the one chosen per character (null: none).
    std::map<font::FontFileRef, std::unique_ptr<PdfFont>> characterFonts;
    std::map<char32_t, PdfFont*> fontByCharacter;
    int currentFont = -1;
    double fontSize = 0;
    // Subset tags differ between documents and Contexts, so that documents
    // merged later never hold two different subsets under one name.
    unsigned subsetCounter = static_cast<unsigned>(randomBits());

    // --- the current page ---
    unsigned page = 0;  // ContextImpl::pageSerial
    GraphicsState graphics;

    LinkBorder border;  // kept for the Context's life, like the parameters

    std::shared_ptr<font::FontProgram> program(const font::FontFileRef& ref)
    {
        auto found = programs.find(ref);
        if (found != programs.end())
            return found->second;
        if (!freetype)
            freetype = std::make_shared<font::FreeTypeLibrary>();
        auto opened = font::FontProgram::open(freetype, ref);
        programs.emplace(ref, opened);
        return opened;
    }
};

namespace {

constexpr double MaxExtent = 1e6;

TextState& textState(ContextImpl& c)
{
    if (!c.text)
        c.text = std::make_shared<TextState>();
    return *c.text;
}

// The text state of the open document; the font cache of an earlier document is dropped.
TextState& documentText(ContextImpl& c, std::string_view call)
{
    c.requireDocument(call);
    TextState& t = textState(c);
    if (t.documentSerial != c.documentSerial) {
        t.documentSerial = c.documentSerial;
        t.fonts.clear();
        t.fontByName.clear();
        t.embeddedFallback.clear();
        t.fontByCharacter.clear();
        t.characterFonts.clear();
        t.currentFont = -1;
        t.fontSize = 0;
        t.page = 0;
        t.graphics.reset();
    }
    return t;
}

// The graphics state of the open page, reset when a new page has begun.
GraphicsState& pageGraphics(ContextImpl& c, std::string_view call)
{
    c.currentPage(call);
    TextState& t = documentText(c, call);
    if (t.page != c.pageSerial) {
        t.page = c.pageSerial;
        t.graphics.reset();
    }
    return t.graphics;
}

void requireFinite(std::initializer_list<double> values, std::string_view what)
{
    for (double v : values)
        if (!std::isfinite(v) || std::fabs(v) > MaxExtent)
            throw Error(errc::BadParameterValue, std::string(what) + " is out of range");
}

// Six capital letters naming a subset, distinct for the fonts of one document.
std::string subsetTag(TextState& t, const std::string& fontName)
{
    size_t h = std::hash<std::string>{}(fontName + '/' + std::to_string(t.documentSerial) + '/' +
                                        std::to_string(t.subsetCounter++));
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + h % 26);
        h /= 26;
    }
    return tag;
}

std::unique_ptr<PdfFont> embedded(ContextImpl& c, TextState& t, const std::shared_ptr<font::FontProgram>& program)
{
    if (!program->embeddingAllowed())
        throw Error(errc::EmbeddingNotAllowed, "The licence of font '" + program->postscriptName() +
                                                   "' does not allow embedding it");
    std::string tag = c.font.autosubsetting ? subsetTag(t, program->postscriptName()) : std::string();
    return PdfFont::composite(c.output(), program, tag);
}

std::unique_ptr<PdfFont> makeFont(ContextImpl& c, TextState& t, std::string_view name, bool embed)
{
    if (const font::StandardFont* standard = font::findStandardFont(name)) {
        // A standard font never fails: without an installed twin it stays unembedded.
        if (embed && !standard->companionFamily.empty()) {
            try {
                if (auto ref = font::findInstalledFace(standard->companionFamily, standard->bold, standard->italic)) {
                    auto program = t.program(*ref);
                    if (program->embeddingAllowed())
                        return embedded(c, t, program);
                }
            } catch (const Error&) {
            }
        }
        return PdfFont::standard(c.output(), *standard);
    }
    auto ref = font::findInstalledFamily(name);
    if (!ref)
        throw Error(errc::FontNotFound, "Font '" + std::string(name) + "' is not installed");
    auto program = t.program(*ref);
    return embed ? embedded(c, t, program) : PdfFont::simple(c.output(), program);
}

// The embedded font that draws text the encoding of font `handle` lacks; null
// when no font can be embedded for it.
PdfFont* fallbackFor(ContextImpl& c, TextState& t, int handle)
{
    auto found = t.embeddedFallback.find(handle);
    if (found != t.embeddedFallback.end())
        return found->second.get();
    std::unique_ptr<PdfFont> fallback;
    const PdfFont& base = *t.fonts[static_cast<size_t>(handle)];
    try {
        std::shared_ptr<font::FontProgram> program;
        const font::StandardFont* standard = base.standardFont();
        bool bold = base.metrics().bold, italic = base.metrics().italic;
        if (base.program() && base.program()->embeddingAllowed())
            program = base.program();
        else if (standard && !standard->companionFamily.empty())
            if (auto ref = font::findInstalledFace(standard->companionFamily, bold, italic))
                program = t.program(*ref);
        if (!program || !program->embeddingAllowed())
            if (auto ref = font::findDefaultFace(bold, italic))
                program = t.program(*ref);
        if (program && program->embeddingAllowed())
            fallback = embedded(c, t, program);
    } catch (const Error&) {
        fallback.reset();
    }
    PdfFont* result = fallback.get();
    t.embeddedFallback.emplace(handle, std::move(fallback));
    return result;
}

PdfFont& fontOf(TextState& t, int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= t.fonts.size())
        throw Error(errc::BadHandle, "Invalid font handle " + std::to_string(handle));
    return *t.fonts[static_cast<size_t>(handle)];
}

// The font that draws `text` for font `handle`: the font itself, or its
// embedded stand-in when the font's encoding lacks characters of the text.
PdfFont& drawingFont(ContextImpl& c, TextState& t, int handle, const std::u32string& text)
{
    PdfFont& base = fontOf(t, handle);
    if (base.canEncode(text))
        return base;
    PdfFont* fallback = fallbackFor(c, t, handle);
    return fallback ? *fallback : base;
}

// An installed font, embedded, that draws `c`, for a line in a font lacking
// it; null when no installed font has the character or may be embedded.
PdfFont* fontForCharacter(ContextImpl& c, TextState& t, char32_t ch, const font::FontMetrics& style)
{
    auto [entry, isNew] = t.fontByCharacter.try_emplace(ch, nullptr);
    if (!isNew)
        return entry->second;
    try {
        auto ref = font::findFaceForCharacter(ch, style.bold, style.italic);
        if (!ref)
            return nullptr;
        std::unique_ptr<PdfFont>& font = t.characterFonts[*ref];
        if (!font) {
            auto program = t.program(*ref);
            if (!program->embeddingAllowed() || program->glyphFor(ch) == 0)
                return nullptr;
            font = embedded(c, t, program);
        }
        if (font->program()->glyphFor(ch) != 0)
            entry->second = font.get();
    } catch (const Error&) {
        // The font file could not be read: the character keeps the line's font.
    }
    return entry->second;
}

bool isMark(char32_t c)
{
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    default:
        return false;
    }
}

// A piece of a text line drawn in one font.
struct FontRun {
    PdfFont* font;
    std::u32string text;
};

// Splits a line to be drawn in `font` into runs of one font each. An embedded
// font draws what it has glyphs for; a character it lacks goes to an installed
// font that has it (a mark or format character stays with the character
// before it), so that scripts the chosen font does not cover never show as
// empty boxes. Other fonts draw the whole line (drawingFont has already
// chosen an embedded stand-in when their encoding lacks characters).
std::vector<FontRun> fontRuns(ContextImpl& c, TextState& t, PdfFont& font, const std::u32string& line)
{
    std::vector<FontRun> runs;
    const bool drawsWholeLine = font.kind() != PdfFont::Kind::Composite;
    for (char32_t ch : line) {
        PdfFont* chosen = &font;
        if (!drawsWholeLine && font.program()->glyphFor(ch) == 0) {
            if (isMark(ch) && !runs.empty())
                chosen = runs.back().font;
            else if (PdfFont* other = fontForCharacter(c, t, ch, font.metrics()))
                chosen = other;
        }
        if (runs.empty() || runs.back().font != chosen)
            runs.push_back({chosen, {}});
        runs.back().text += ch;
    }
    return runs;
}

std::span<const OptionSpec> textlineSchema()
{
    static const std::vector<OptionSpec> schema = [] {
        std::vector<OptionSpec> s(fitOptionSchema().begin(), fitOptionSchema().end());
        s.push_back({"underline", OptionType::Boolean});
        s.push_back({"overline", OptionType::Boolean});
        s.push_back({"strikeout", OptionType::Boolean});
        s.push_back({"textrendering", OptionType::Number});
        return s;
    }();
    return schema;
}

Error badOption(std::string_view key)
{
    return Error(errc::BadOptionValue, "Bad value for option '" + std::string(key) + "'");
}

std::string rect(double x, double y, double w, double h)
{
    return pdfNumber(x) + " " + pdfNumber(y) + " " + pdfNumber(w) + " " + pdfNumber(h) + " re";
}

}  // namespace

int Context::loadFont(std::string_view name, std::string_view encoding, std::string_view options)
{
    ContextImpl& c = impl();
    TextState& t = documentText(c, "loadFont");
    try {
        std::string enc = asciiLower(encoding);
        if (enc != "host" && enc != "winansi" && enc != "unicode" && enc != "auto")
            throw Error(errc::UnknownEncoding, "Unknown font encoding");
        OptionList list = OptionList::parse(options, {{"embedding", OptionType::Boolean}});
        auto cached = t.fontByName.find(name);
        if (cached != t.fontByName.end())
            return cached->second;
        std::unique_ptr<PdfFont> font = makeFont(c, t, name, list.boolean("embedding"));
        int handle = static_cast<int>(t.fonts.size());
        t.fonts.push_back(std::move(font));
        t.fontByName.emplace(std::string(name), handle);
        return handle;
    } catch (const Error& e) {
        return c.failSoft(e, c.fontWarning);
    }
}

void Context::setFont(int font, double size)
{
    ContextImpl& c = impl();
    TextState& t = documentText(c, "setFont");
    fontOf(t, font);
    if (!std::isfinite(size) || size <= 0 || size > 10000)
        throw Error(errc::BadParameterValue, "The font size is out of range");
    t.currentFont = font;
    t.fontSize = size;
}

double Context::stringWidth(std::string_view text, int font, double size)
{
    ContextImpl& c = impl();
    TextState& t = documentText(c, "stringWidth");
    if (!std::isfinite(size) || size <= 0 || size > 10000)
        throw Error(errc::BadParameterValue, "The font size is out of range");
    std::u32string line = font::decodeTextLine(text);
    double width = 0;
    for (const FontRun& run : fontRuns(c, t, drawingFont(c, t, font, line), line))
        width += run.font->measure(run.text);
    return width * size / 1000.0;
}

void Context::fitTextline(std::string_view text, double x, double y, std::string_view options)
{
    ContextImpl& c = impl();
    c.currentPage("fitTextline");
    pageGraphics(c, "fitTextline");
    TextState& t = documentText(c, "fitTextline");
    if (t.currentFont < 0)
        throw Error(errc::NoFontSet, "fitTextline needs a font set with setFont");
    OptionList list = OptionList::parse(options, textlineSchema());
    FitOptions fit = fitOptionsFrom(list);
    int rendering = 0;
    if (auto mode = list.number("textrendering")) {
        if (*mode < 0 || *mode > 7 || *mode != std::floor(*mode))
            throw badOption("textrendering");
        rendering = static_cast<int>(*mode);
    }
    std::u32string line = font::decodeTextLine(text);
    if (line.empty())
        return;

    PdfFont& font = drawingFont(c, t, t.currentFont, line);
    double size = t.fontSize;
    // The text object's body: the rendering mode, then each run's font and
    // text; the line's width is the runs' together.
    std::string showText = rendering != 0 ? std::to_string(rendering) + " Tr\n" : std::string();
    double width = 0;
    for (const FontRun& run : fontRuns(c, t, font, line)) {
        font::EncodedText encoded = run.font->encode(run.text);
        showText += c.resourceName("/Font", run.font->dictionary(), "F") + " " + pdfNumber(size) + " Tf\n" +
                    encoded.operators + "\n";
        width += encoded.width;
    }
    const font::FontMetrics& metrics = font.metrics();
    double w0 = width * size / 1000.0;
    double capHeight = metrics.capHeight > 0 ? metrics.capHeight : 700;
    double h0 = capHeight * size / 1000.0;

    // Text space: the box [0 w0] x [0 h0] with the baseline at 0.
    const FitPlacement placed = placeInFit({1, 0, 0, 1, 0, 0}, w0, h0, x, y, fit);
    std::string ops = placed.openingOperators() + "BT\n" + showText + "ET\n";

    // Decoration lines, painted as the text is (fill, outline, both; none when invisible).
    static constexpr const char* Paint[] = {"f", "S", "B", nullptr};
    const char* paint = Paint[rendering % 4];
    auto decoration = [&](double position, double thickness) {
        double th = thickness * size / 1000.0;
        ops += rect(0, position * size / 1000.0 - th / 2, w0, th) + " " + paint + "\n";
    };
    if (paint && w0 > 0) {
        if (list.boolean("underline"))
            decoration(metrics.underlinePosition, metrics.underlineThickness);
        if (list.boolean("overline"))
            decoration(std::max(metrics.ascent, capHeight) + metrics.underlineThickness, metrics.underlineThickness);
        if (list.boolean("strikeout"))
            decoration(metrics.strikeoutPosition, metrics.strikeoutThickness);
    }
    ops += "Q";
    c.appendContent(ops);
}

// ---------------------------------------------------------------------------
// Colour and graphics state

void Context::setColor(std::string_view fstype, std::string_view colorspace, double c1, double c2, double c3,
                       double c4)
{
    ContextImpl& c = impl();
    pageGraphics(c, "setColor");
    std::string type = asciiLower(fstype);
    std::string space = asciiLower(colorspace);
    bool fill = type == "fill" || type == "fillstroke" || type == "both";
    bool stroke = type == "stroke" || type == "fillstroke" || type == "both";
    if (!fill && !stroke)
        throw Error(errc::BadColor, "Unknown colour target (fill, stroke or fillstroke)");
    std::vector<double> values;
    std::string op;
    if (space == "rgb")
        values = {c1, c2, c3}, op = "rg";
    else if (space == "gray")
        values = {c1}, op = "g";
    else if (space == "cmyk")
        values = {c1, c2, c3, c4}, op = "k";
    else
        throw Error(errc::BadColor, "Unknown colour space (rgb, gray or cmyk)");
    std::string operands;
    for (double v : values) {
        if (!std::isfinite(v) || v < 0 || v > 1)
            throw Error(errc::BadColor, "Colour values must lie between 0 and 1");
        operands += pdfNumber(v) + " ";
    }
    std::string ops;
    if (fill)
        ops += operands + op;
    if (stroke) {
        std::string upper = op;
        for (char& ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        ops += (ops.empty() ? "" : "\n") + operands + upper;
    }
    c.appendContent(ops);
}

void Context::save()
{
    ContextImpl& c = impl();
    pageGraphics(c, "save").save();
    c.appendContent("q");
}

void Context::restore()
{
    ContextImpl& c = impl();
    pageGraphics(c, "restore").restore();
    c.appendContent("Q");
}

void Context::translate(double tx, double ty)
{
    ContextImpl& c = impl();
    GraphicsState& g = pageGraphics(c, "translate");
    requireFinite({tx, ty}, "The translation");
    Matrix m{1, 0, 0, 1, tx, ty};
    g.concat(m);
    c.appendContent(pdfMatrix(m) + "cm");
}

void Context::rotate(double degrees)
{
    ContextImpl& c = impl();
    GraphicsState& g = pageGraphics(c, "rotate");
    requireFinite({degrees}, "The rotation");
    double turns = std::fmod(degrees, 360.0);
    double cosine, sine;
    // Quarter turns exactly, so that upright rectangles stay upright.
    if (std::fmod(turns, 90.0) == 0) {
        int quarter = (static_cast<int>(turns / 90.0) % 4 + 4) % 4;
        static constexpr int Cos[] = {1, 0, -1, 0}, Sin[] = {0, 1, 0, -1};
        cosine = Cos[quarter];
        sine = Sin[quarter];
    } else {
        double radians = turns * M_PI / 180.0;
        cosine = std::cos(radians);
        sine = std::sin(radians);
    }
    Matrix m{cosine, sine, -sine, cosine, 0, 0};
    g.concat(m);
    c.appendContent(pdfMatrix(m) + "cm");
}

// ---------------------------------------------------------------------------
// Links

void Context::setBorderColor(double red, double green, double blue)
{
    for (double v : {red, green, blue})
        if (!std::isfinite(v) || v < 0 || v > 1)
            throw Error(errc::BadColor, "Colour values must lie between 0 and 1");
    textState(impl()).border.color = {red, green, blue};
}

void Context::setBorderStyle(std::string_view style, double width)
{
    std::string s = asciiLower(style);
    if (s != "solid" && s != "dashed")
        throw Error(errc::BadParameterValue, "The border style must be solid or dashed");
    if (!std::isfinite(width) || width < 0 || width > 1000)
        throw Error(errc::BadParameterValue, "The border width is out of range");
    LinkBorder& border = textState(impl()).border;
    border.dashed = s == "dashed";
    border.width = width;
}

void Context::setBorderDash(double black, double white)
{
    if (!std::isfinite(black) || !std::isfinite(white) || black < 0 || white < 0 || black > 1000 ||
        white > 1000 || black + white <= 0)
        throw Error(errc::BadParameterValue, "The border dash lengths are out of range");
    textState(impl()).border.dash = {black, white};
}

void Context::addWeblink(double llx, double lly, double urx, double ury, std::string_view url)
{
    ContextImpl& c = impl();
    GraphicsState& g = pageGraphics(c, "addWeblink");
    requireFinite({llx, lly, urx, ury}, "The link rectangle");
    if (url.empty() || url.size() > 65535)
        throw Error(errc::BadLink, "A link needs an address");
    std::array<Point, 4> corners{Point{llx, lly}, Point{urx, lly}, Point{urx, ury}, Point{llx, ury}};
    if (c.font.usercoordinates)
        for (Point& p : corners)
            p = transformPoint(g.ctm(), p);
    QPDFObjectHandle link = makeWeblink(c.pageObjects(), corners, textState(c).border, linkUri(url));
    PageState& page = c.currentPage("addWeblink");
    QPDFObjectHandle annots = page.dict.getKey("/Annots");
    if (!annots.isArray()) {
        annots = QPDFObjectHandle::newArray();
        page.dict.replaceKey("/Annots", annots);
        annots = page.dict.getKey("/Annots");
    }
    annots.appendItem(link);
}

}  // namespace pdfengine
