// Small PDFs whose content is costly to copy, and a run that places their
// pages through the engine (bench/hostile_content.sh):
//   bench_hostile_content generate <folder>
//       bomb.pdf        /Contents [a b c]: b inflates (Flate twice) to 2 GB of
//                       spaces, c draws text
//       repeated.pdf    /Contents naming one stream of 1 MB 1 500 times, which
//                       sets the stroke colour for what follows
//       repeatedclosed.pdf  the same with a stream that sets it between q and Q
//       shared.pdf      100 pages sharing one content stream of 40 MB
//       sharedcrops.pdf the same, each page showing another window of it
//                       (/CropBox of half its width, 3 pt further right)
//       unusedfont.pdf  100 pages sharing 30 MB of content and a /Resources
//                       that lists a font nothing draws
//       sharedparts.pdf 100 pages of /Contents [header body footer], the
//                       header and footer (20 MB each, between q and Q)
//                       shared, each page showing another window of them
//       dr.pdf          a text field whose form's /DR /Font holds 3 000 names
//                       of one font
//       owntf.pdf       200 pages of /Contents [shared own]: the shared part
//                       670 KB as stored, the page's own part leaving the
//                       text state set (BT /F1 18 Tf ... ET, no q/Q)
//       sharedstate.pdf 100 pages of [shared own] whose shared part (670 KB)
//                       leaves a q open and a fill colour set
//       bombtwice.pdf   one page naming twice a part that inflates (Flate
//                       twice) to 1 GiB
//       threeparts.pdf  one page of three parts of 31 MB decoded each, the
//                       third drawing text
//       threepartstwice.pdf  two such pages, each of parts of its own
//     and pages that share stored bytes (bench/content_costs.sh), each of
//     [shared own] unless said, the shared part deflated:
//       plain.pdf       100 pages each of a part of its own (nothing shared)
//       bombstate.pdf   50 pages whose shared part inflates (Flate twice) to
//                       1 GiB and leaves a q and a fill colour
//       openstate.pdf   100 pages whose shared part (about 40 KB) leaves a q
//                       and a fill colour
//       openbdc.pdf     100 pages, the shared part 200 000 open BDC
//       inlineei.pdf    100 pages, the shared part balanced (5 MB) but for
//                       its 16-byte unfiltered inline image holding
//                       "Q EI q ET BT EMC" (its /L given)
//       closeq.pdf      100 pages, the shared part 1 000 000 Q
//       closeemc.pdf    100 pages, the shared part 500 000 EMC
//       openq.pdf       100 pages, the shared part 1 000 000 q
//       openbt.pdf      100 pages, the shared part (1 MB) leaving a BT open
//                       that each page's own part ends
//       sharedarray.pdf 50 pages of one indirect /Contents array of 40 001
//                       parts
//       drform.pdf      4 pages of 100 text fields whose form's /DR names
//                       3 000 fonts, each an object of its own (merged in
//                       copies)
//       sharedarraypacked.pdf  sharedarray.pdf, its objects in object
//                       streams (a few KB)
//       directpatterns.pdf  40 pages of one /Resources whose /Pattern
//                       holds 10 000 shading patterns as direct
//                       dictionaries, each page filling with one
//       indirectpatterns.pdf  the same with 6 000 patterns, each an
//                       object of its own
//   bench_hostile_content run <page|close|twoup> <output> <source> [times]
//       places every page of <source>, opened <times> times (default 1),
//       on a page of its own, written page by page or at close
//       (linearized), each page's content as stored where it can be (as
//       the jobs place it); prints each page's warning line once.
//   bench_hostile_content qpdf <output> <source>
//       libqpdf's own copy of every page of <source> into a new document
//       (QPDFPageDocumentHelper::addPage), streams as stored: the pairing.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"

namespace {

// One piece of a deflated stream: `data` repeated up to `size` bytes (whole
// copies, at least one).
struct Repeat {
    std::string data;
    std::size_t size = 0;
};

// The pieces one after the other, deflated `times` times (1 or 2), never
// held decoded.
std::string deflated(const std::vector<Repeat>& pieces, int times)
{
    Pl_Buffer buffer("bench");
    Pl_Flate outer("bench", &buffer, Pl_Flate::a_deflate);
    Pl_Flate inner("bench", &outer, Pl_Flate::a_deflate);
    Pipeline& first = times == 2 ? static_cast<Pipeline&>(inner) : outer;
    for (const Repeat& piece : pieces) {
        std::string chunk;
        while (chunk.size() < (1u << 20))
            chunk += piece.data;
        const std::size_t whole = std::max(piece.size - piece.size % piece.data.size(), piece.data.size());
        for (std::size_t left = whole; left > 0;) {
            const std::size_t n = std::min(left, chunk.size());
            first.write(reinterpret_cast<const unsigned char*>(chunk.data()), n);
            left -= n;
        }
    }
    first.finish();
    auto bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

// `data` repeated up to `size` bytes (whole copies, at least one), deflated
// `times` times.
std::string deflatedRepeat(const std::string& data, std::size_t size, int times)
{
    return deflated({{data, size}}, times);
}

QPDFObjectHandle flateStream(QPDF& q, const std::string& raw, int times = 1)
{
    QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    stream.replaceStreamData(raw, QPDFObjectHandle::parse(times == 2 ? "[/FlateDecode /FlateDecode]" : "/FlateDecode"),
                             QPDFObjectHandle::newNull());
    return stream;
}

QPDFObjectHandle helvetica(QPDF& q)
{
    return q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
}

// Resources that give the Helvetica above as /F1 (a direct dictionary).
QPDFObjectHandle helveticaResources(QPDF& q)
{
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    resources.getKey("/Font").replaceKey("/F1", helvetica(q));
    return resources;
}

// A page of A4 with `entries` besides (" /CropBox [0 0 298 842]").
void addPage(QPDF& q, QPDFObjectHandle resources, QPDFObjectHandle contents, QPDFObjectHandle annots = {},
             const std::string& entries = {})
{
    QPDFObjectHandle page =
        q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842]" + entries + " >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", contents);
    if (annots.isInitialized())
        page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
}

void save(QPDF& q, const std::filesystem::path& path)
{
    QPDFWriter w(q, path.c_str());
    w.setStreamDataMode(qpdf_s_preserve);
    w.setDecodeLevel(qpdf_dl_none);
    w.write();
}

const char* const TextLine = "BT /F1 12 Tf 72 700 Td (The quick brown fox jumps over the lazy dog) Tj ET\n";

void generateContentCosts(const std::filesystem::path& folder);
void generateSharingCosts(const std::filesystem::path& folder);

void generate(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = helveticaResources(q);
        auto parts = QPDFObjectHandle::newArray();
        parts.appendItem(flateStream(q, deflatedRepeat("q 0 0 1 rg 72 72 200 100 re f Q\n", 32, 1)));
        parts.appendItem(flateStream(q, deflatedRepeat(" ", 2ull << 30, 2), 2));
        parts.appendItem(flateStream(q, deflatedRepeat(TextLine, std::string(TextLine).size(), 1)));
        addPage(q, resources, parts);
        save(q, folder / "bomb.pdf");
    }
    for (auto [name, line] : {std::pair{"repeated.pdf", "1 0 0 RG 0 0 m 300 300 l S\n"},
                              {"repeatedclosed.pdf", "q 1 0 0 RG 0 0 m 300 300 l S Q\n"}}) {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle part = flateStream(q, deflatedRepeat(line, 1u << 20, 1));
        auto parts = QPDFObjectHandle::newArray();
        for (int i = 0; i < 1500; ++i)
            parts.appendItem(part);
        addPage(q, resources, parts);
        save(q, folder / name);
    }
    for (auto [name, size, unused, windows] : {std::tuple{"shared.pdf", 40u << 20, false, false},
                                              {"sharedcrops.pdf", 40u << 20, false, true},
                                              {"unusedfont.pdf", 30u << 20, true, false}}) {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = q.makeIndirectObject(helveticaResources(q));
        if (unused)
            resources.getKey("/Font").replaceKey("/F2", helvetica(q));
        QPDFObjectHandle content = flateStream(q, deflatedRepeat(TextLine, size, 1));
        for (int i = 0; i < 100; ++i)
            addPage(q, resources, content, {},
                    windows ? " /CropBox [" + std::to_string(3 * i) + " 0 " + std::to_string(3 * i + 298) + " 842]" : "");
        save(q, folder / name);
    }
    {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = q.makeIndirectObject(helveticaResources(q));
        const std::string closedLine = std::string("q ") + TextLine + "Q\n";
        QPDFObjectHandle header = flateStream(q, deflatedRepeat(closedLine, 20u << 20, 1));
        QPDFObjectHandle footer = flateStream(q, deflatedRepeat("q 0 0 1 rg 72 72 200 100 re f Q\n", 20u << 20, 1));
        for (int i = 0; i < 100; ++i) {
            QPDFObjectHandle body = flateStream(q, deflatedRepeat(closedLine, closedLine.size(), 1));
            addPage(q, resources, QPDFObjectHandle::newArray({header, body, footer}), {},
                    " /CropBox [" + std::to_string(3 * i) + " 0 " + std::to_string(3 * i + 298) + " 842]");
        }
        save(q, folder / "sharedparts.pdf");
    }
    {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle font = helvetica(q);
        auto fonts = QPDFObjectHandle::newDictionary();
        for (int i = 0; i < 3000; ++i)
            fonts.replaceKey("/F" + std::to_string(i), font);
        QPDFObjectHandle field = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (value) /DA (/F7 12 Tf 0 g) "
            "/Rect [72 700 300 720] >>"));
        auto form = QPDFObjectHandle::newDictionary();
        form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
        auto dr = QPDFObjectHandle::newDictionary();
        dr.replaceKey("/Font", fonts);
        form.replaceKey("/DR", dr);
        form.replaceKey("/DA", QPDFObjectHandle::newString("/F1 0 Tf 0 g"));
        q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(form));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        addPage(q, resources, flateStream(q, deflatedRepeat(TextLine, std::string(TextLine).size(), 1)),
                QPDFObjectHandle::newArray({field}));
        save(q, folder / "dr.pdf");
    }
    generateContentCosts(folder);
    generateSharingCosts(folder);
}

// `size` bytes (about) of small squares at places of their own: content
// that compresses as drawings do.
std::string squares(std::size_t size)
{
    std::mt19937 random(11);
    std::string text;
    while (text.size() < size)
        text += std::to_string(random() % 560) + " " + std::to_string(random() % 800) + " " +
                std::to_string(1 + random() % 9) + " " + std::to_string(1 + random() % 9) + " re\n";
    return text + "f\n";
}

// A page's own part: `own`, then the page's number (from 1) in a text
// object of its own.
std::function<std::string(int)> numbered(const std::string& own)
{
    return [own](int page) { return own + " BT /F1 10 Tf 72 40 Td (" + std::to_string(page) + ") Tj ET\n"; };
}

// Pages of [shared own]: the shared part of the stored (deflated `times`
// times) bytes `sharedStored`, each page's own part `own(page)`.
void sharedAndOwn(const std::filesystem::path& path, int pages, const std::string& sharedStored, int times,
                  const std::function<std::string(int)>& own)
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle resources = q.makeIndirectObject(helveticaResources(q));
    QPDFObjectHandle sharedPart = flateStream(q, sharedStored, times);
    for (int i = 1; i <= pages; ++i) {
        const std::string text = own(i);
        addPage(q, resources, QPDFObjectHandle::newArray({sharedPart, flateStream(q, deflatedRepeat(text, text.size(), 1))}));
    }
    save(q, path);
}

// The same with `shared` deflated once and `own` before each page's number.
void sharedAndOwn(const std::filesystem::path& path, int pages, const std::string& shared, const std::string& own)
{
    sharedAndOwn(path, pages, deflatedRepeat(shared, shared.size(), 1), 1, numbered(own));
}

void generateContentCosts(const std::filesystem::path& folder)
{
    // About 670 KB once deflated.
    const std::string drawing = squares(2'000'000);
    sharedAndOwn(folder / "owntf.pdf", 200, "q 0 0 0.8 rg\n" + drawing + "Q\n",
                 "BT /F1 18 Tf 72 760 Td (Own part) Tj ET");
    sharedAndOwn(folder / "sharedstate.pdf", 100, "q 0 0 0.8 rg\n" + drawing + "0.8 0 0 rg\n",
                 "72 700 100 40 re f");
    {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle part = flateStream(q, deflatedRepeat("q 0 0 1 rg 72 72 200 100 re f Q\n", 1ull << 30, 2), 2);
        addPage(q, resources, QPDFObjectHandle::newArray({part, part}));
        save(q, folder / "bombtwice.pdf");
    }
    for (const int pages : {1, 2}) {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = helveticaResources(q);
        for (int p = 0; p < pages; ++p) {
            auto parts = QPDFObjectHandle::newArray();
            for (const char* line : {"0 0 1 RG 0 0 m 300 300 l S\n", "1 0 0 RG 0 300 m 300 0 l S\n"})
                parts.appendItem(flateStream(q, deflatedRepeat(line, 31u << 20, 1)));
            parts.appendItem(flateStream(q, deflatedRepeat(TextLine, 31u << 20, 1)));
            addPage(q, resources, parts);
        }
        save(q, folder / (pages == 1 ? "threeparts.pdf" : "threepartstwice.pdf"));
    }
}

// Sources whose pages share stored bytes: shared parts that leave state,
// a /Contents array shared by pages, a /DR shared by many fields
// (bench/content_costs.sh lays each 1, 2 and 4 a sheet, merges and splits
// it). Each shared part is deflated, a few KB as stored.
void generateSharingCosts(const std::filesystem::path& folder)
{
    const std::string box = "72 72 200 100 re f\n";
    const std::string closedBox = "q 0 0 1 rg " + box + "Q\n";
    const auto shared = [&](const char* name, int pages, const std::vector<Repeat>& part, int times = 1,
                            const std::function<std::string(int)>& own = numbered("72 700 100 40 re f")) {
        sharedAndOwn(folder / name, pages, deflated(part, times), times, own);
    };
    {
        // Nothing shared: what the jobs' own work (decorations, page
        // objects) costs beside qpdf's copy.
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = q.makeIndirectObject(helveticaResources(q));
        for (int i = 1; i <= 100; ++i) {
            const std::string text = numbered("q 0 0 0.8 rg " + box + "Q")(i);
            addPage(q, resources, flateStream(q, deflatedRepeat(text, text.size(), 1)));
        }
        save(q, folder / "plain.pdf");
    }
    // A part that decodes to 1 GiB (Flate twice) and leaves a q and a fill
    // colour, shared by 50 pages.
    shared("bombstate.pdf", 50, {{"q 0 0.8 0 rg\n", 1}, {box, 1ull << 30}}, 2);
    // About 40 KB as stored, leaving a q and a fill colour.
    shared("openstate.pdf", 100, {{"q 0 0 0.8 rg\n" + squares(120'000) + "0.8 0 0 rg\n", 1}});
    shared("openbdc.pdf", 100, {{"/Span <<>> BDC\n", 200'000 * 15}, {box, 1}});
    // Balanced, 5 MB decoded; its inline image (16 bytes, unfiltered, its
    // length given) holds text that reads as operators to a reader that
    // ends the image at the first "EI" between blanks.
    shared("inlineei.pdf", 100,
           {{"q 200 0 0 200 72 400 cm BI /W 4 /H 4 /BPC 8 /CS /G /L 16 ID Q EI q ET BT EMC\nEI Q\n", 1},
            {closedBox, 5u << 20}});
    shared("closeq.pdf", 100, {{box, 1}, {"Q\n", 1'000'000 * 2}});
    shared("closeemc.pdf", 100, {{box, 1}, {"EMC\n", 500'000 * 4}});
    shared("openq.pdf", 100, {{"q\n", 1'000'000 * 2}, {box, 1}});
    // 1 MB of text objects, then one left open that each page's own part
    // goes on with and ends.
    shared("openbt.pdf", 100, {{TextLine, 1u << 20}, {"BT /F1 12 Tf 72 720 Td (Shared) Tj\n", 1}}, 1,
           [](int page) { return "0 -14 Td (Page " + std::to_string(page) + ") Tj ET\n"; });
    {
        // One indirect /Contents array of 40 001 parts (one part named
        // 40 000 times, then a text) shared by 50 pages.
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle resources = q.makeIndirectObject(helveticaResources(q));
        QPDFObjectHandle part = flateStream(q, deflatedRepeat(closedBox, closedBox.size(), 1));
        QPDFObjectHandle parts = q.makeIndirectObject(QPDFObjectHandle::newArray());
        for (int i = 0; i < 40'000; ++i)
            parts.appendItem(part);
        parts.appendItem(flateStream(q, deflatedRepeat(TextLine, std::string(TextLine).size(), 1)));
        for (int i = 0; i < 50; ++i)
            addPage(q, resources, parts);
        save(q, folder / "sharedarray.pdf");
    }
    {
        // A form of 4 pages of 100 text fields each, the form's /DR naming
        // 3 000 fonts (each an object of its own): bench/content_costs.sh
        // merges copies of it.
        QPDF q;
        q.emptyPDF();
        auto fonts = QPDFObjectHandle::newDictionary();
        for (int i = 0; i < 3000; ++i)
            fonts.replaceKey("/F" + std::to_string(i), helvetica(q));
        auto dr = QPDFObjectHandle::newDictionary();
        dr.replaceKey("/Font", fonts);
        auto fields = QPDFObjectHandle::newArray();
        QPDFObjectHandle resources = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", fonts.getKey("/F0"));
        for (int p = 0; p < 4; ++p) {
            auto widgets = QPDFObjectHandle::newArray();
            for (int i = 0; i < 100; ++i) {
                const std::string number = std::to_string(100 * p + i + 1);
                const std::string top = std::to_string(820 - 8 * i);
                QPDFObjectHandle field = q.makeIndirectObject(QPDFObjectHandle::parse(
                    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + number + ") /V (value " + number +
                    ") /DA (/F7 6 Tf 0 g) /Rect [72 " + std::to_string(820 - 8 * i - 7) + " 300 " + top + "] >>"));
                widgets.appendItem(field);
                fields.appendItem(field);
            }
            addPage(q, resources, flateStream(q, deflatedRepeat(TextLine, std::string(TextLine).size(), 1)), widgets);
        }
        auto form = QPDFObjectHandle::newDictionary();
        form.replaceKey("/Fields", fields);
        form.replaceKey("/DR", dr);
        form.replaceKey("/DA", QPDFObjectHandle::newString("/F1 0 Tf 0 g"));
        q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(form));
        save(q, folder / "drform.pdf");
    }
    {
        // The same array of 40 001 parts, its objects packed into object
        // streams: the file is a few KB.
        QPDF q;
        q.processFile((folder / "sharedarray.pdf").c_str());
        QPDFWriter w(q, (folder / "sharedarraypacked.pdf").c_str());
        w.setStreamDataMode(qpdf_s_preserve);
        w.setObjectStreamMode(qpdf_o_generate);
        w.write();
    }
    // 40 pages sharing one /Resources whose /Pattern names 10 000 shading
    // patterns (each moved elsewhere), direct dictionaries in it, or 6 000
    // patterns that are objects of their own; each page fills with one of
    // them.
    for (const auto& [name, count, direct] : {std::tuple{"directpatterns.pdf", 10'000, true},
                                               std::tuple{"indirectpatterns.pdf", 6'000, false}}) {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle shading = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 595 0] /Function << /FunctionType 2 "
            "/Domain [0 1] /C0 [0 0.3 0.9] /C1 [0.9 0.6 0] /N 1 >> >>"));
        QPDFObjectHandle patterns = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle pattern = QPDFObjectHandle::parse("<< /PatternType 2 /Matrix [1 0 0 1 " +
                                                               std::to_string(i % 500) + " " +
                                                               std::to_string(i / 500) + "] >>");
            pattern.replaceKey("/Shading", shading);
            patterns.replaceKey("/P" + std::to_string(i), direct ? pattern : q.makeIndirectObject(pattern));
        }
        QPDFObjectHandle resources = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        resources.replaceKey("/Pattern", patterns);
        for (int p = 0; p < 40; ++p) {
            const std::string text = "/Pattern cs /P" + std::to_string(p * (count / 40)) + " scn 72 72 451 698 re f\n";
            addPage(q, resources, flateStream(q, deflatedRepeat(text, text.size(), 1)));
        }
        save(q, folder / name);
    }
}

// libqpdf's copy of every page of `source`, streams as stored.
int qpdfCopy(const std::string& output, const std::string& source)
{
    QPDF in;
    in.processFile(source.c_str());
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper into(out);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(in).getAllPages())
        into.addPage(page, false);
    QPDFWriter w(out, output.c_str());
    w.setStreamDataMode(qpdf_s_preserve);
    w.write();
    return 0;
}

int run(const std::string& mode, const std::string& output, const std::string& source, int times)
{
    pdfengine::Context c;
    // As the jobs lay them out: a page alone on its sheet as stored, pages
    // that share a sheet as forms.
    const bool twoUp = mode == "twoup";
    c.setParameter("storedpagecontent", "true");
    if (c.beginDocument(output, mode == "close" ? "linearize true" : "") != 1) {
        std::fprintf(stderr, "%s\n", c.errmsg().c_str());
        return 1;
    }
    std::set<std::string> said;
    for (int t = 0; t < times; ++t) {
        const int doc = c.openPdi(source, "");
        if (doc < 0) {
            std::fprintf(stderr, "%s: %s\n", source.c_str(), c.errmsg().c_str());
            return 1;
        }
        const int n = static_cast<int>(c.pdiValue("/Root/Pages/Count", doc, -1));
        for (int p = 1; p <= n; ++p) {
            const int page = c.openPdiPage(doc, p, "");
            if (!twoUp)
                c.beginPage(595, 842);
            else if (p % 2 == 1)
                c.beginPage(1190, 842);
            c.fitPdiPage(page, twoUp && p % 2 == 0 ? 595 : 0, 0, twoUp ? "boxsize {595 842} fitmethod meet" : "adjustpage");
            if (const std::string& line = c.pageImportWarning(); !line.empty() && said.insert(line).second)
                std::fprintf(stderr, "page %d: %s\n", p, line.c_str());
            c.closePdiPage(page);
            if (!twoUp || p % 2 == 0 || p == n)
                c.endPage();
        }
        c.closePdi(doc);
    }
    c.close();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 3) {
        generate(argv[2]);
        return 0;
    }
    if (mode == "qpdf" && argc == 4)
        return qpdfCopy(argv[2], argv[3]);
    if (mode == "run" && (argc == 5 || argc == 6))
        return run(argv[2], argv[3], argv[4], argc == 6 ? std::stoi(argv[5]) : 1);
    std::fprintf(stderr, "usage: %s generate <folder> | run <page|close|twoup> <output> <source> [times] | qpdf <output> <source>\n", argv[0]);
    return 2;
}
