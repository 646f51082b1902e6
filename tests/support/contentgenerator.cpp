#include "support/contentgenerator.h"

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "support/annotatedpdf.h"

namespace tamvero::test {

namespace {

// Draws from the seed the same way on every machine (the standard
// distributions may differ between libraries).
class Draw {
public:
    explicit Draw(std::uint32_t seed) : m_engine(seed) {}
    // A whole number in [0, n).
    int below(int n) { return static_cast<int>(m_engine() % static_cast<std::uint32_t>(n)); }
    // A whole number in [from, to].
    int within(int from, int to) { return from + below(to - from + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // A number as content writes it, in [from, to], with a decimal now and then.
    std::string number(int from, int to)
    {
        const int whole = within(from, to);
        return chance(25) ? std::to_string(whole) + "." + std::to_string(below(10)) : std::to_string(whole);
    }
    std::string colour() { return "0." + std::to_string(below(10)) + " 0." + std::to_string(below(10)) + " 0." +
                                  std::to_string(below(10)); }

private:
    std::mt19937 m_engine;
};

// A piece of content, and whether cutting it short inside is one of the
// cases the oracle seeks (a string, a hex string, a name, a number, a
// comment, an array, a dictionary, an inline image).
struct Piece {
    std::string text;
    bool cuttable = false;
};

std::string place(Draw& d) { return d.number(10, 230) + " " + d.number(10, 230) + " "; }
std::string size(Draw& d) { return d.number(20, 70) + " " + d.number(20, 70) + " "; }

// The data of an inline image of `bytes` bytes: any byte, "EI" too.
std::string imageData(Draw& d, int bytes)
{
    std::string data;
    for (int i = 0; i < bytes; ++i)
        data.push_back(static_cast<char>(d.below(256)));
    return data;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 15]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    return hex;
}

// The names by which a page's content names its resources: the same on
// every page (they clash between pages that share a sheet), or the page's own.
struct Names {
    std::string pattern, shading, form, type3, state;
    explicit Names(const std::string& suffix)
        : pattern("P" + suffix), shading("Sh" + suffix), form("Fm" + suffix), type3("T" + suffix), state("G" + suffix)
    {
    }
};

// A kind of piece: how often it is drawn, whether it ends in the state it
// began in (q/Q, BT/ET and marked content closed, no path left open, no
// operand short), and its maker.
struct PieceKind {
    int weight;
    bool balanced;
    std::function<Piece(Draw&, const Names&)> make;
};

// The pieces a page's content is drawn from, each made afresh.
const std::vector<PieceKind>& pieceKinds()
{
    static const std::vector<PieceKind> kinds = {
        {8, true, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"q " + d.colour() + " rg " + place(d) + size(d) + "re f Q"}; }},
        {5, true, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"q /Pattern cs /" + n.pattern + " scn " + place(d) + size(d) + "re f Q"}; }},
        {3, true, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"q " + place(d) + size(d) + "re W n /" + n.shading + " sh Q"}; }},
        {4, true, [](Draw& d, [[maybe_unused]] const Names& n) {
             return Piece{"BT /F1 " + d.number(12, 30) + " Tf " + place(d) + "Td (Text " + std::to_string(d.below(100)) +
                              " \\(x\\)) Tj ET",
                          true};
         }},
        {3, true, [](Draw& d, [[maybe_unused]] const Names& n) {
             return Piece{"BT /F1 " + d.number(12, 30) + " Tf " + place(d) + "Td <" + hexOf("Hex text") + "> Tj ET",
                          true};
         }},
        {2, true, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"BT /" + n.type3 + " " + d.number(30, 60) + " Tf " + place(d) + "Td (ab) Tj ET"}; }},
        {4, true, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"q 1 0 0 1 " + place(d) + "cm /" + n.form + " Do Q"}; }},
        {2, true, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"q /" + n.state + " gs 0 0 1 rg " + place(d) + size(d) + "re f Q"}; }},
        {4, true, [](Draw& d, [[maybe_unused]] const Names& n) {
             return Piece{"q 40 0 0 40 " + place(d) + "cm BI /W 4 /H 4 /BPC 8 /CS /G ID\n" + imageData(d, 16) +
                              "\nEI Q",
                          true};
         }},
        {1, true, [](Draw& d, [[maybe_unused]] const Names& n) {
             return Piece{"q 40 0 0 40 " + place(d) + "cm BI /W 4 /H 4 /BPC 8 /CS /G /F /AHx ID\n" +
                              hexOf(imageData(d, 16)) + ">\nEI Q",
                          true};
         }},
        {2, true, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"/Tag BMC q 0 0 0.5 rg " + place(d) + size(d) + "re f Q EMC", true}; }},
        {2, true, [](Draw& d, [[maybe_unused]] const Names& n) {
             return Piece{"/Span <</MCID " + std::to_string(d.below(9)) + " /Alt (a b)>> BDC q 0.5 0 0.5 rg " +
                              place(d) + size(d) + "re f Q EMC",
                          true};
         }},
        {2, true, [](Draw&, const Names&) { return Piece{"BX /Foo <</A [1 2 /N]>> 3 unknownop EX", true}; }},
        {2, true, [](Draw&, const Names&) { return Piece{"% a comment (with an open string\n", true}; }},
        {1, false, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"0.5 rg " + place(d) + size(d) + "re f"}; }},             // rg short
        {1, false, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{d.colour() + " rg " + place(d) + d.number(20, 70) + " re f"}; }},  // re short
        {1, false, [](Draw&, const Names&) { return Piece{"Q"}; }},
        {2, false, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"q 1 0 0 1 " + d.number(-20, 20) + " " + d.number(-20, 20) + " cm"}; }},
        {1, false, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"1 0 0 1 " + d.number(-9, 9) + " " + d.number(-9, 9) + " cm"}; }},
        {2, false, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{d.colour() + " rg"}; }},
        {1, false, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{"BT /F1 14 Tf " + place(d) + "Td (open) Tj"}; }},
        {1, false, [](Draw& d, [[maybe_unused]] const Names& n) { return Piece{place(d) + "m " + place(d) + "l"}; }},
        {1, false, [](Draw&, const Names&) { return Piece{"/Open BMC"}; }},
    };
    return kinds;
}

// A piece of any kind, or of a balanced kind only.
Piece drawPiece(Draw& d, const Names& names, bool balancedOnly)
{
    int total = 0;
    for (const PieceKind& kind : pieceKinds())
        if (kind.balanced || !balancedOnly)
            total += kind.weight;
    int pick = d.below(total);
    for (const PieceKind& kind : pieceKinds()) {
        if (!kind.balanced && balancedOnly)
            continue;
        if (pick < kind.weight)
            return kind.make(d, names);
        pick -= kind.weight;
    }
    return pieceKinds().front().make(d, names);
}

std::string axialShading(Draw& d)
{
    return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 " + d.number(100, 300) + " " + d.number(0, 300) +
           "] /Function << /FunctionType 2 /Domain [0 1] /C0 [" + d.colour() + "] /C1 [" + d.colour() +
           "] /N 1 >> /Extend [true true] >>";
}

std::string pattern(Draw& d)
{
    if (d.chance(70))
        return "<< /PatternType 2 /Matrix [1 0 0 1 " + d.number(0, 40) + " " + d.number(0, 40) + "] /Shading " +
               axialShading(d) + " >>";
    return "<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 150 0 150 150 " +
           d.number(60, 200) + "] /Function << /FunctionType 2 /Domain [0 1] /C0 [" + d.colour() + "] /C1 [" +
           d.colour() + "] /N 1 >> >> >>";
}

// A stream of `text`, deflated where `deflate` says so; with `cut`, its
// Flate data cut short (the part does not decode to its end).
QPDFObjectHandle contentStream(QPDF& q, const std::string& text, bool deflate, bool cut)
{
    QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    if (!deflate) {
        stream.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return stream;
    }
    std::string data = deflated(text);
    if (cut)
        data.resize(data.size() * 2 / 3);
    stream.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    return stream;
}

// The Type 3 font /T3 of a page: glyphs a and b fill their square with a
// device colour, or with a pattern of the font's own resources, or with the
// page's /P0 (the font has no resources of its own).
QPDFObjectHandle type3Font(QPDF& q, Draw& d, const Names& names, std::string& described)
{
    const int kind = d.below(3);
    const std::string glyph = kind == 0 ? "1000 0 d0 0 0.6 0 rg 100 100 800 800 re f"
                                        : "1000 0 d0 /Pattern cs /" + names.pattern + " scn 0 0 1000 1000 re f";
    QPDFObjectHandle proc = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, glyph));
    QPDFObjectHandle font = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/Encoding << /Type /Encoding /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
        "/Widths [1000 1000] /CharProcs << >> >>"));
    font.getKey("/CharProcs").replaceKey("/a", proc);
    font.getKey("/CharProcs").replaceKey("/b", proc);
    if (kind == 1)
        font.replaceKey("/Resources",
                        QPDFObjectHandle::parse("<< /Pattern << /" + names.pattern + " " + pattern(d) + " >> >>"));
    described += kind == 0 ? " T3:plain" : kind == 1 ? " T3:own-pattern" : " T3:page-pattern";
    return font;
}

}  // namespace

GeneratedPdf generatedContentPdf(std::uint32_t seed, int pages)
{
    Draw d(seed);
    GeneratedPdf generated;
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle previousFirst;
    std::string previousNames;
    for (int p = 0; p < pages; ++p) {
        // Two pages in five are sound: balanced pieces only, nothing cut
        // short, no damaged part. The stored copy is meant to take them, so
        // the oracle holds it to account on them; the rest seek the cases
        // it must refuse.
        const bool sound = d.chance(40);
        // Half the pages name their resources by names of their own.
        const Names names(d.chance(50) ? "0" : std::to_string(p + 1));
        std::string described = std::string(sound ? "sound, " : "") + "resources /" + names.pattern + "...:";
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 300 300] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
            "/BaseFont /Helvetica >> >> /ExtGState << /" +
            names.state + " << /CA 0.6 /ca 0.6 >> >> >> >>"));
        QPDFObjectHandle resources = page.getKey("/Resources");
        resources.getKey("/Font").replaceKey("/" + names.type3, type3Font(q, d, names, described));
        resources.replaceKey("/Pattern", QPDFObjectHandle::parse("<< /" + names.pattern + " " + pattern(d) + " >>"));
        resources.replaceKey("/Shading", QPDFObjectHandle::parse("<< /" + names.shading + " " + axialShading(d) + " >>"));
        QPDFObjectHandle form = q.makeIndirectObject(QPDFObjectHandle::newStream(
            &q, "/Pattern cs /P0 scn 0 0 60 60 re f 0 0 0 rg 20 20 20 20 re f"));
        form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 60 60]"));
        form.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /Pattern << /P0 " + pattern(d) + " >> >>"));
        resources.replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
        resources.getKey("/XObject").replaceKey("/" + names.form, form);
        if (d.chance(12)) {
            page.replaceKey("/Group", QPDFObjectHandle::parse(
                                          std::string("<< /S /Transparency /CS /DeviceRGB") +
                                          (d.chance(30) ? " /K true" : "") + " >>"));
            described += " group";
        }

        // The pieces, then where the streams part: at piece boundaries, and
        // where a cut falls (within a piece that holds a token to cut).
        std::vector<Piece> pieces{Piece{"q " + d.colour() + " rg 0 0 300 40 re f Q"}};
        for (int n = d.within(3, 9); n > 0; --n)
            pieces.push_back(drawPiece(d, names, sound));
        std::string text;
        std::vector<std::size_t> bounds;
        std::size_t cutAt = std::string::npos;
        const bool cutting = !sound && d.chance(25);
        for (const Piece& piece : pieces) {
            if (!text.empty()) {
                if (d.chance(30))
                    bounds.push_back(text.size());
                text += d.chance(20) ? "\n" : " ";
            }
            if (cutting && piece.cuttable && cutAt == std::string::npos && d.chance(50))
                cutAt = text.size() + static_cast<std::size_t>(d.within(1, static_cast<int>(piece.text.size()) - 1));
            text += piece.text;
        }
        text += "\n";
        const bool cutGoesOn = d.chance(50);
        if (cutAt != std::string::npos) {
            if (cutGoesOn) {
                bounds.push_back(cutAt);
            } else {
                text.resize(cutAt);
                while (!bounds.empty() && bounds.back() >= cutAt)
                    bounds.pop_back();
            }
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        bounds.push_back(text.size());

        auto contents = QPDFObjectHandle::newArray();
        std::size_t from = 0;
        // Pages share a first stream now and then. Shared with a page that
        // names its resources otherwise, it names resources its page lacks:
        // readers then look for them in what draws the page (poppler in the
        // sheet's resources), where the source page alone draws nothing.
        const bool shareFirst = previousFirst.isInitialized() && d.chance(25);
        if (shareFirst && names.pattern != previousNames)
            described += " (names otherwise)";
        if (shareFirst) {
            contents.appendItem(previousFirst);
            described += " shares-first-stream";
        }
        for (const std::size_t to : bounds) {
            if (to <= from)
                continue;
            const std::string part = text.substr(from, to - from);
            const bool deflate = d.chance(50);
            const bool damaged = deflate && !sound && d.chance(6);
            contents.appendItem(contentStream(q, part, deflate, damaged));
            described += std::string(" | ") + (damaged ? "[cut flate] " : "") + part;
            from = to;
        }
        if (!shareFirst)
            previousFirst = contents.getArrayItem(0);
        previousNames = names.pattern;
        page.replaceKey("/Contents", contents.getArrayNItems() == 1 ? contents.getArrayItem(0) : contents);
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
        generated.pages.push_back(described);
    }
    generated.pdf = writtenPdfAsStored(q);
    return generated;
}

}  // namespace tamvero::test
