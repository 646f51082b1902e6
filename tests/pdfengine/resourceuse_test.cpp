// Resources of imported pages: a page carries the fonts and images it draws
// with, not every one its source's shared /Resources lists, and still shows
// the same; what forms and annotation appearances take from the page stays.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "support/annotatedpdf.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

QPDFObjectHandle standardFont(QPDF& q, const std::string& baseFont)
{
    return q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " >>"));
}

// A grey image `width` pixels wide and 8 high; the width tells the images apart.
QPDFObjectHandle greyImage(QPDF& q, int width, char shade)
{
    auto image = QPDFObjectHandle::newStream(&q, std::string(static_cast<std::size_t>(width) * 8, shade));
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return image;
}

QPDFObjectHandle formStream(QPDF& q, const std::string& content, double width, double height)
{
    auto form = QPDFObjectHandle::newStream(&q, content);
    auto dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, width, height)));
    return form;
}

// Page 1's /Contents, made in place of one stream of its content.
using ContentsMaker = std::function<QPDFObjectHandle(QPDF&)>;

// Two pages sharing one /Resources of five fonts (Helvetica /F1, Courier
// /F2, Times-Roman /F3, Times-Bold /F4, Symbol /F5) and three XObjects: the
// images /Im1 (8 pixels wide) and /Im2 (9 wide), and the form /Fm1, which
// has no resources of its own and writes in /F3. Page 1 draws `content`
// (by default /F1, /Im1 and /Fm1) and has a square annotation whose
// appearance, without resources of its own, writes in /F4. Page 2 writes
// in /F2 and draws /Im2. /F5 is used nowhere.
std::string sharedResourcesPdf(const std::string& content = "BT /F1 24 Tf 72 700 Td (Helvetica) Tj ET\n"
                                                            "q 100 0 0 100 72 500 cm /Im1 Do Q\n"
                                                            "q 1 0 0 1 72 400 cm /Fm1 Do Q\n",
                               const ContentsMaker& pageOneContents = {})
{
    QPDF q;
    q.emptyPDF();
    auto resources = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>"));
    auto fonts = resources.getKey("/Font");
    fonts.replaceKey("/F1", standardFont(q, "Helvetica"));
    fonts.replaceKey("/F2", standardFont(q, "Courier"));
    fonts.replaceKey("/F3", standardFont(q, "Times-Roman"));
    fonts.replaceKey("/F4", standardFont(q, "Times-Bold"));
    fonts.replaceKey("/F5", standardFont(q, "Symbol"));
    auto xobjects = resources.getKey("/XObject");
    xobjects.replaceKey("/Im1", greyImage(q, 8, '\x40'));
    xobjects.replaceKey("/Im2", greyImage(q, 9, '\x80'));
    xobjects.replaceKey("/Fm1", formStream(q, "BT /F3 30 Tf 0 10 Td (Times in a form) Tj ET", 400, 50));

    auto appearance = formStream(q, "0 0 1 RG 2 w 1 1 198 48 re S BT /F4 20 Tf 10 15 Td (Bold note) Tj ET", 200, 50);
    auto square = q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [300 100 500 150] /F 4 >>"));
    square.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
    square.getKey("/AP").replaceKey("/N", appearance);

    const std::vector<std::string> contents{content,
                                            "BT /F2 24 Tf 72 700 Td (Courier) Tj ET\n"
                                            "q 100 0 0 100 72 500 cm /Im2 Do Q\n"};
    auto kids = QPDFObjectHandle::newArray();
    QPDFObjectHandle tree = q.getRoot().getKey("/Pages");
    for (const std::string& text : contents) {
        auto page = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
        page.replaceKey("/Parent", tree);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, text));
        kids.appendItem(page);
    }
    kids.getArrayItem(0).replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{square}));
    if (pageOneContents)
        kids.getArrayItem(0).replaceKey("/Contents", pageOneContents(q));
    tree.replaceKey("/Kids", kids);
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
    return tamvero::test::writtenPdf(q);
}

// Each listed page of `source` into a document of its own (as a split
// makes them), all from one opening of the source. Answers the documents'
// bytes.
std::vector<std::string> splitPages(const std::string& source, const std::vector<int>& pages)
{
    Context c;
    const int doc = c.openPdiData(source, "source", "");
    EXPECT_GE(doc, 0) << c.errmsg();
    std::vector<std::string> parts;
    for (int number : pages) {
        EXPECT_EQ(c.beginDocument("", ""), 1) << c.errmsg();
        const int page = c.openPdiPage(doc, number, "");
        c.beginPage(612, 792);
        c.fitPdiPage(page, 0, 0, "adjustpage");
        c.closePdiPage(page);
        c.endPage();
        c.close();
        parts.push_back(c.buffer());
    }
    c.closePdi(doc);
    return parts;
}

struct Carried {
    std::set<std::string> fonts;  // /BaseFont of every font object
    std::set<int> imageWidths;
};

Carried carried(const std::string& pdf)
{
    QPDF q;
    q.processMemoryFile("part", pdf.data(), pdf.size());
    Carried c;
    for (QPDFObjectHandle& object : q.getAllObjects()) {
        QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
        if (!dict.isDictionary())
            continue;
        if (dict.getKey("/Type").isNameAndEquals("/Font"))
            c.fonts.insert(dict.getKey("/BaseFont").getName());
        if (dict.getKey("/Subtype").isNameAndEquals("/Image"))
            c.imageWidths.insert(static_cast<int>(dict.getKey("/Width").getIntValue()));
    }
    return c;
}

TEST(PageResources, APartCarriesOnlyWhatItsPageDrawsWithAndShowsTheSame)
{
    TempDir dir;
    const std::string source = sharedResourcesPdf();
    writeFile(dir.file("source.pdf"), source);
    // Page 2 after page 1 from the same opening: leaving resources out of
    // page 1 changed nothing that page 2 reads.
    const std::vector<std::string> parts = splitPages(source, {1, 2, 1});
    ASSERT_EQ(parts.size(), 3u);

    const Carried first = carried(parts[0]);
    EXPECT_EQ(first.fonts, (std::set<std::string>{"/Helvetica", "/Times-Roman", "/Times-Bold"}))
        << "its own font, the form's and the annotation appearance's";
    EXPECT_EQ(first.imageWidths, std::set<int>{8});
    const Carried second = carried(parts[1]);
    EXPECT_EQ(second.fonts, std::set<std::string>{"/Courier"});
    EXPECT_EQ(second.imageWidths, std::set<int>{9});
    EXPECT_EQ(carried(parts[2]).fonts, first.fonts) << "page 1 again";

    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(i + 1));
        const std::string path = dir.file("part" + std::to_string(i + 1) + ".pdf");
        writeFile(path, parts[i]);
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(path), "");
        EXPECT_LT(tamvero::test::renderDifference(dir.file("source.pdf"), i == 1 ? 2 : 1, path, 1), 0.002);
    }
}

// Page content of about 200 KB (some 60 KB deflated) that draws lines
// between `head` and `tail`.
std::string longContent(const std::string& head, const std::string& tail)
{
    std::string content = head;
    unsigned value = 12345;
    for (int i = 0; i < 8000; ++i) {
        value = value * 1103515245u + 12345u;
        content += std::to_string(value % 612) + ' ' + std::to_string(value / 612 % 792) + " m 306 396 l S\n";
    }
    return content + tail;
}

// `content` stored as `data(content)` with `filter`.
ContentsMaker storedContent(const std::string& content, std::function<std::string(const std::string&)> data,
                            const std::string& filter)
{
    return [=](QPDF& q) {
        auto stream = QPDFObjectHandle::newStream(&q);
        stream.replaceStreamData(data(content), QPDFObjectHandle::newName(filter), QPDFObjectHandle::newNull());
        return stream;
    };
}

// Flate-compressed data cut after half of it.
std::string cutShort(const std::string& content)
{
    std::string data = deflated(content);
    return data.substr(0, data.size() / 2);
}

// Page 1 of sharedResourcesPdf drawing `content` (or `contents`), split
// off, carries the fonts `fonts`.
struct PartFontsCase {
    const char* what;
    std::string content;
    ContentsMaker contents;
    std::set<std::string> fonts;
};

void expectPartFonts(const std::vector<PartFontsCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> parts = splitPages(sharedResourcesPdf(c.content, c.contents), {1});
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(carried(parts[0]).fonts, c.fonts);
    }
}

TEST(PageResources, ContentIsReadToItsEndAndAcrossItsStreams)
{
    const std::string usesF1 = "BT /F1 24 Tf 72 700 Td (Helvetica) Tj ET\n";
    const std::string usesF2 = "BT /F2 24 Tf 72 600 Td (Courier) Tj ET\n";
    expectPartFonts({
        {"a font named only at the end of long content", longContent(usesF1, usesF2), {},
         {"/Helvetica", "/Courier", "/Times-Bold"}},
        {"a font named only at the start of long content", longContent(usesF2, ""), {},
         {"/Courier", "/Times-Bold"}},
        {"compressed content cut short: read as far as it decodes, as any reader draws it", "",
         storedContent(longContent(usesF1, usesF2), cutShort, "/FlateDecode"), {"/Helvetica", "/Times-Bold"}},
        {"a name and its operator in two content streams", "",
         [](QPDF& q) {
             return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                 QPDFObjectHandle::newStream(&q, "BT /F2 24"),
                 QPDFObjectHandle::newStream(&q, "Tf 72 700 Td (Courier) Tj ET")});
         },
         {"/Courier", "/Times-Bold"}},
        {"a stream listed again, read where each listing stands", "",
         [usesF2](QPDF& q) {
             QPDFObjectHandle named = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, usesF2));
             return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                 named, q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "0 0 m 9 9 l S")), named});
         },
         {"/Courier", "/Times-Bold"}},
        {"a stream listed again until the content passes what is read for names: everything stays", "",
         [usesF2](QPDF& q) {
             QPDFObjectHandle part = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
             part.replaceStreamData(deflated(longContent(usesF2, "")), QPDFObjectHandle::newName("/FlateDecode"),
                                    QPDFObjectHandle::newNull());
             // About 200 KB decoded, 200 times: past 32 MiB.
             return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>(200, part));
         },
         {"/Helvetica", "/Courier", "/Times-Roman", "/Times-Bold", "/Symbol"}},
    });
}

TEST(PageResources, ResourcesStayWheneverTheirUseCannotBeToldForSure)
{
    const std::set<std::string> everyFont{"/Helvetica", "/Courier", "/Times-Roman", "/Times-Bold", "/Symbol"};
    expectPartFonts({
        {"a name written with # escapes", "BT /F#32 24 Tf 72 700 Td (Courier) Tj ET", {},
         {"/Courier", "/Times-Bold"}},
        {"an inline image whose data would be a bad token", "BI /W 2 /H 1 /CS /G /BPC 8 ID )> EI BT /F1 24 Tf (x) Tj ET",
         {},
         {"/Helvetica", "/Times-Bold"}},
        {"a bad token", "BT /F1 24 Tf 72 700 Td (Helvetica) Tj ET } >", {}, everyFont},
        {"content in a filter no reader decodes", "",
         storedContent("BT /F1 24 Tf 72 700 Td (Helvetica) Tj ET", deflated, "/NoSuchDecode"), everyFont},
    });
}

// The document takes every page of the source: resources that no page uses
// still go, and what the pages share is written once.
TEST(PageResources, AMergedSourceCarriesWhatAnyOfItsPagesUsesOnce)
{
    const std::string source = sharedResourcesPdf();
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    const int doc = c.openPdiData(source, "source", "");
    for (int number : {1, 2, 1, 2}) {
        const int page = c.openPdiPage(doc, number, "");
        c.beginPage(612, 792);
        c.fitPdiPage(page, 0, 0, "adjustpage");
        c.closePdiPage(page);
        c.endPage();
    }
    c.closePdi(doc);
    c.close();
    QPDF q;
    q.processMemoryFile("merged", c.buffer().data(), c.buffer().size());
    std::multiset<std::string> fonts;
    for (QPDFObjectHandle& object : q.getAllObjects())
        if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font"))
            fonts.insert(object.getKey("/BaseFont").getName());
    EXPECT_EQ(fonts, (std::multiset<std::string>{"/Helvetica", "/Courier", "/Times-Roman", "/Times-Bold"}));
}

}  // namespace
