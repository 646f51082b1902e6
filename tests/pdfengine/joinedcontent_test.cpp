// The content of imported pages: one content stream goes out as stored, pages
// that draw alike share one form, the parts of a page are joined within a
// bound, and what a page's content loses is said in its warning line.
#include <filesystem>
#include <set>
#include <string_view>

#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/partcheck.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"

namespace pdfengine::test {
namespace {

// `count` spaces, deflated twice without ever being held whole.
std::string spacesDeflatedTwice(std::size_t count)
{
    Pl_Buffer buffer("fixture");
    Pl_Flate outer("fixture", &buffer, Pl_Flate::a_deflate);
    Pl_Flate inner("fixture", &outer, Pl_Flate::a_deflate);
    const std::string chunk(1 << 20, ' ');
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = std::min(left, chunk.size());
        inner.write(reinterpret_cast<const unsigned char*>(chunk.data()), n);
        left -= n;
    }
    inner.finish();
    auto bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

// A stream of `q` whose stored data is `raw`, filtered by `filter` (a name
// or an array of names; empty: none).
QPDFObjectHandle storedStream(QPDF& q, const std::string& raw, const std::string& filter)
{
    QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    stream.replaceStreamData(raw, filter.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::parse(filter),
                             QPDFObjectHandle::newNull());
    return stream;
}

// A source of pages that share one /Resources (Helvetica as /F1) unless
// they have their own; each page's /Contents is what `contents` makes for
// it, its media box and any other entries `pageEntries` (one page each:
// "[0 0 200 200] /Rotate 90").
std::string sourceOf(const std::vector<std::string>& pageEntries,
                     const std::function<QPDFObjectHandle(QPDF&, std::size_t page)>& contents)
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle resources = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
    QPDFPageDocumentHelper pages(q);
    for (std::size_t i = 0; i < pageEntries.size(); ++i) {
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox " + pageEntries[i] + " >>"));
        if (!page.hasKey("/Resources"))
            page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", contents(q, i));
        pages.addPage(QPDFPageObjectHelper(page), false);
    }
    return tamvero::test::writtenPdfAsStored(q);
}

// Each page of the source on an output page of its own.
std::vector<OutputPage> eachPage(int count)
{
    std::vector<OutputPage> pages;
    for (int p = 1; p <= count; ++p)
        pages.push_back({0, 0, {{0, p, 0, 0, "adjustpage"}}});
    return pages;
}

// The form XObjects the output's pages draw, page by page.
std::vector<QPDFObjectHandle> formsDrawn(QPDF& output)
{
    std::vector<QPDFObjectHandle> forms;
    for (QPDFObjectHandle page : output.getAllPages()) {
        QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
        for (auto& [name, xobject] : xobjects.getDictAsMap())
            if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
                forms.push_back(xobject);
    }
    return forms;
}

std::string rawData(QPDFObjectHandle stream)
{
    auto buffer = stream.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// How many streams of `output` hold `raw` as their data as stored.
int streamsHolding(QPDF& output, const std::string& raw)
{
    int count = 0;
    for (QPDFObjectHandle object : output.getAllObjects())
        if (object.isStream() && rawData(object) == raw)
            ++count;
    return count;
}

std::string decodedData(QPDFObjectHandle stream)
{
    auto buffer = stream.getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

class PageContent : public ::testing::TestWithParam<Writing> {};

// Pages sharing one content stream (and resources and boxes) share one form,
// whose data is the stream's as stored, its filter kept, and which draws as
// the source page does.
TEST_P(PageContent, SharedContentStreamStaysOneFormAsStored)
{
    TempDir dir;
    const std::string content = "BT /F1 24 Tf 20 20 Td (Shared) Tj ET 0 0 m 100 150 l S\n";
    const std::string stored = deflated(content);
    QPDFObjectHandle shared;
    const std::string source =
        sourceOf({"[10 20 210 220]", "[10 20 210 220]", "[10 20 210 220]"}, [&](QPDF& q, std::size_t) {
            if (!shared.isInitialized())
                shared = storedStream(q, stored, "/FlateDecode");
            return shared;
        });
    const std::string out = dir.file("out.pdf");
    writePlacedPages(out, {source}, eachPage(3), GetParam());
    const std::string plain = plainCopy(out, GetParam());
    QPDF output;
    output.processFile(plain.c_str());
    const std::vector<QPDFObjectHandle> forms = formsDrawn(output);
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0].getObjGen(), forms[1].getObjGen());
    EXPECT_EQ(forms[0].getObjGen(), forms[2].getObjGen());
    EXPECT_EQ(rawData(forms[0]), stored);
    EXPECT_TRUE(QPDFObjectHandle(forms[0]).getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, plain, 1), 0.002);
}

// Pages that show one content stream differently (halves of one page, a
// box within another, turned, with a group, alone or two on a sheet) each
// draw it within their own box, and its data goes out once as stored, in a
// form every such page's form draws; once more only for a page whose
// /Resources differ (Courier as /F1), which draws with its own. Pages alike
// still share their whole form. Each page draws as its source page does.
TEST_P(PageContent, ContentSharedAcrossCropsGoesOutOnce)
{
    TempDir dir;
    const std::string content = "0 0 1 rg 20 20 100 80 re f BT /F1 24 Tf 30 150 Td (Shared content) Tj ET "
                                "1 0 0 rg 180 30 100 120 re f 0 g 0 0 m 300 200 l S\n";
    const std::string stored = deflated(content);
    QPDFObjectHandle shared;
    const std::string half = "[0 0 300 200] /CropBox ";
    const std::string source = sourceOf(
        {half + "[0 0 150 200]", half + "[150 0 300 200]", half + "[50 50 120 150]", "[0 0 300 200] /Rotate 90",
         half + "[100 0 250 200] /Group << /S /Transparency /CS /DeviceRGB >>", half + "[0 0 150 200]",
         "[0 0 300 200] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>",
         "[0 0 300 200]"},
        [&](QPDF& q, std::size_t) {
            if (!shared.isInitialized())
                shared = storedStream(q, stored, "/FlateDecode");
            return shared;
        });
    std::vector<OutputPage> pages = eachPage(8);
    pages.push_back({300, 200, {{0, 1, 0, 0, ""}, {0, 2, 150, 0, ""}}});  // the halves side by side
    const std::string out = dir.file("out.pdf");
    std::vector<std::string> warnings;
    writePlacedPages(out, {source}, pages, GetParam(), &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>(10, ""));
    const std::string plain = plainCopy(out, GetParam());
    QPDF output;
    output.processFile(plain.c_str());
    EXPECT_EQ(streamsHolding(output, stored), 2);
    for (QPDFObjectHandle object : output.getAllObjects())
        if (object.isStream() && rawData(object) == stored) {
            EXPECT_TRUE(object.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
            EXPECT_FALSE(object.getDict().hasKey("/Group"));
        }
    const std::vector<QPDFObjectHandle> forms = formsDrawn(output);
    ASSERT_EQ(forms.size(), 10u);
    EXPECT_EQ(forms[0].getObjGen(), forms[5].getObjGen());
    EXPECT_EQ(forms[0].getObjGen(), forms[8].getObjGen());
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    for (int page = 1; page <= 8; ++page)
        EXPECT_LT(tamvero::test::renderDifference(sourcePath, page, plain, page), 0.002) << "page " << page;
    EXPECT_LT(tamvero::test::renderDifference(sourcePath, 8, plain, 9), 0.002) << "the sheet of halves";
}

// A page that names the stream other pages share through an array object of
// its own, and shows more of it than they do, draws all of its box.
TEST_P(PageContent, ContentNamedThroughAnArrayObjectDrawsAllItsBox)
{
    TempDir dir;
    const std::string content = "0 0 1 rg 20 20 100 80 re f 1 0 0 rg 310 20 80 160 re f\n";
    QPDFObjectHandle shared;
    const std::string source = sourceOf(
        {"[0 0 400 200] /CropBox [0 0 150 200]", "[0 0 400 200] /CropBox [100 0 250 200]",
         "[0 0 400 200] /CropBox [250 0 400 200]"},
        [&](QPDF& q, std::size_t page) {
            if (!shared.isInitialized())
                shared = storedStream(q, deflated(content), "/FlateDecode");
            return page < 2 ? shared : q.makeIndirectObject(QPDFObjectHandle::newArray({shared}));
        });
    const std::string out = dir.file("out.pdf");
    writePlacedPages(out, {source}, eachPage(3), GetParam());
    const std::string plain = plainCopy(out, GetParam());
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    for (int page = 1; page <= 3; ++page)
        EXPECT_LT(tamvero::test::renderDifference(sourcePath, page, plain, page), 0.002) << "page " << page;
}

// Parts that split the graphics state between them are joined so that the
// page draws as the source does, in poppler and in MuPDF; filters of every
// kind decode, and nothing is said lost.
TEST_P(PageContent, JoinedPartsDrawAsTheSource)
{
    TempDir dir;
    const std::string source = sourceOf({"[0 0 200 200]"}, [](QPDF& q, std::size_t) {
        auto parts = QPDFObjectHandle::newArray();
        parts.appendItem(storedStream(q, deflated("q 0 0 1 rg 1 0 0 1 30 40 cm"), "/FlateDecode"));
        parts.appendItem(storedStream(q, "302030203130302036302072652066>", "/ASCIIHexDecode"));  // "0 0 100 60 re f"
        parts.appendItem(storedStream(q, deflated("Q BT /F1 30 Tf 20 150 Td (Joined) Tj"), "[/FlateDecode]"));
        parts.appendItem(storedStream(q, " ET", ""));
        return parts;
    });
    const std::string out = dir.file("out.pdf");
    std::vector<std::string> warnings;
    writePlacedPages(out, {source}, eachPage(1), GetParam(), &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{""});
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    const std::string plain = plainCopy(out, GetParam());
    EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, plain, 1), 0.002);
}

// What a page's parts lose is said in the page's line, part by part, and the
// parts after it are still drawn: a damaged part goes out as far as it
// decodes, one of an unknown filter is left out, and a part that inflates
// to 40 MB goes out whole, without a line: readers draw it all.
TEST_P(PageContent, LostPartsAreNamedInTheLine)
{
    struct Case {
        const char* name;
        std::function<QPDFObjectHandle(QPDF&)> middlePart;
        std::vector<std::string> said;
        bool laterPartDrawn;
    };
    // A zlib header, then a block of a type that does not exist.
    const std::string damaged = std::string("x\x9c\xff\xff\xff\xff", 6);
    const std::vector<Case> cases = {
        {"damaged", [&](QPDF& q) { return storedStream(q, damaged, "/FlateDecode"); },
         {"part 2 of the page's content cannot be decoded to the end"}, true},
        {"unknown filter", [](QPDF& q) { return storedStream(q, "0 0 m 50 50 l S", "/NoSuchDecode"); },
         {"part 2 of the page's content cannot be decoded: left out"}, true},
        {"inflating", [](QPDF& q) { return storedStream(q, spacesDeflatedTwice(40u << 20), "[/FlateDecode /FlateDecode]"); },
         {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = sourceOf({"[0 0 200 200]"}, [&](QPDF& q, std::size_t) {
            auto parts = QPDFObjectHandle::newArray();
            parts.appendItem(storedStream(q, "q 0 0 1 rg", ""));
            parts.appendItem(c.middlePart(q));
            parts.appendItem(storedStream(q, "Q BT /F1 30 Tf 20 150 Td (Later) Tj ET", ""));
            return parts;
        });
        const std::string out = dir.file("out.pdf");
        std::vector<std::string> warnings;
        writePlacedPages(out, {source}, eachPage(1), GetParam(), &warnings);
        ASSERT_EQ(warnings.size(), 1u);
        for (const std::string& said : c.said)
            EXPECT_NE(warnings[0].find(said), std::string::npos) << warnings[0];
        if (c.said.empty()) {
            EXPECT_EQ(warnings[0], "");
        }
        QPDF output;
        output.processFile(plainCopy(out, GetParam()).c_str());
        const std::vector<QPDFObjectHandle> forms = formsDrawn(output);
        ASSERT_EQ(forms.size(), 1u);
        const std::string drawn = decodedData(forms[0]);
        EXPECT_EQ(drawn.rfind("q 0 0 1 rg\n", 0), 0u);
        EXPECT_EQ(drawn.find("(Later)") != std::string::npos, c.laterPartDrawn);
        if (c.said.empty()) {
            EXPECT_GT(drawn.size(), 40u << 20);
        }
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(GetParam())), "");
    }
}

// A /Contents that names streams several times, each of which leaves the
// graphics state as it found it, is drawn part by part: each distinct part a
// form with its data as stored, named in turn; the page draws as the source
// does. A part that sets the colour for the next is followed by what sets it
// again; one that leaves marked content open makes the page joined.
TEST_P(PageContent, RepeatedPartsAreDrawnPartByPart)
{
    TempDir dir;
    const std::vector<std::string> content = {"q 0 0 1 rg 1 0 0 1 10 10 cm 0 0 40 40 re f Q",
                                              "q BT /F1 20 Tf 20 150 Td (Parts) Tj ET Q",
                                              "q 1 0 0 rg 0 0 m 190 190 l S Q"};
    for (const char* setting : {"", "0 1 0 rg", "/Tag BMC 0 1 0 rg"}) {
        const bool closed = *setting == 0;
        SCOPED_TRACE(closed ? "every part draws alone" : std::string("a part ") + setting);
        std::vector<std::string> stored;
        const std::string source = sourceOf({"[0 0 200 200]"}, [&](QPDF& q, std::size_t) {
            std::vector<QPDFObjectHandle> streams;
            for (const std::string& text : content) {
                stored.push_back(deflated(text));
                streams.push_back(storedStream(q, stored.back(), "/FlateDecode"));
            }
            if (!closed)
                streams.push_back(storedStream(q, setting, ""));
            auto parts = QPDFObjectHandle::newArray();
            for (int i : {0, 1, 0, 0, 2, 1})
                parts.appendItem(streams[static_cast<std::size_t>(i)]);
            if (!closed)
                parts.insertItem(1, streams.back());
            return parts;
        });
        const std::string out = dir.file(std::to_string(std::string_view(setting).size()) + ".pdf");
        std::vector<std::string> warnings;
        writePlacedPages(out, {source}, eachPage(1), GetParam(), &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{""});
        const std::string plain = plainCopy(out, GetParam());
        QPDF output;
        output.processFile(plain.c_str());
        const std::vector<QPDFObjectHandle> forms = formsDrawn(output);
        ASSERT_EQ(forms.size(), 1u);
        if (closed) {
            EXPECT_EQ(decodedData(forms[0]), "/P1 Do\n/P2 Do\n/P1 Do\n/P1 Do\n/P3 Do\n/P2 Do\n");
            QPDFObjectHandle partForms = QPDFObjectHandle(forms[0]).getDict().getKey("/Resources").getKey("/XObject");
            ASSERT_EQ(partForms.getKeys().size(), 3u);
            for (std::size_t i = 0; i < 3; ++i) {
                QPDFObjectHandle part = partForms.getKey("/P" + std::to_string(i + 1));
                EXPECT_EQ(rawData(part), stored[i]);
                EXPECT_TRUE(part.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
                EXPECT_TRUE(part.getDict().getKey("/Resources").getKey("/Font").hasKey("/F1"));
            }
        } else if (setting == std::string_view("0 1 0 rg")) {
            EXPECT_EQ(decodedData(forms[0]), "/P1 Do\n/P2 Do\n0 1 0 rg\n/P3 Do\n/P1 Do\n/P1 Do\n/P4 Do\n/P3 Do\n");
        } else {
            EXPECT_NE(decodedData(forms[0]).find(std::string(setting) + "\n" + content[1]), std::string::npos);
        }
        const std::string sourcePath = dir.file("source.pdf");
        writeFile(sourcePath, source);
        EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, plain, 1), 0.002);
    }
}

// Parts that pages of several parts share (a header and a footer around each
// page's own body, every part leaving the graphics state as it found it) go
// out once each, as stored, whatever the pages' crop boxes; each page draws
// as its source page does. A page whose parts must be joined (one sets the
// colour for the next) is still joined, and draws as its source too.
TEST_P(PageContent, PartsSharedAcrossPagesGoOutOnce)
{
    TempDir dir;
    const std::string header = deflated("q 0 0 1 rg 20 150 260 40 re f Q q BT /F1 18 Tf 30 130 Td (Header) Tj ET Q");
    const std::string footer = deflated("q 1 0 0 rg 20 10 260 20 re f 0 g 0 0 m 300 200 l S Q");
    std::vector<std::string> bodies;
    QPDFObjectHandle sharedHeader, sharedFooter;
    const std::string media = "[0 0 300 200] /CropBox ";
    const std::string source = sourceOf(
        {"[0 0 300 200]", media + "[0 0 150 200]", media + "[100 0 300 200]", media + "[50 50 250 180]",
         "[0 0 300 200] /Rotate 90", "[0 0 300 200]"},
        [&](QPDF& q, std::size_t page) {
            if (!sharedHeader.isInitialized()) {
                sharedHeader = storedStream(q, header, "/FlateDecode");
                sharedFooter = storedStream(q, footer, "/FlateDecode");
            }
            bodies.push_back(deflated("q 0 0.5 0 rg " + std::to_string(20 + 40 * page) +
                                      " 50 30 60 re f Q q BT /F1 24 Tf 30 90 Td (Body " + std::to_string(page) +
                                      ") Tj ET Q"));
            auto parts = QPDFObjectHandle::newArray({sharedHeader, storedStream(q, bodies.back(), "/FlateDecode"),
                                                     sharedFooter});
            if (page == 5)
                parts.insertItem(1, storedStream(q, "0 1 0 rg", ""));  // joined
            return parts;
        });
    const std::string out = dir.file("out.pdf");
    std::vector<std::string> warnings;
    writePlacedPages(out, {source}, eachPage(6), GetParam(), &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>(6, ""));
    const std::string plain = plainCopy(out, GetParam());
    QPDF output;
    output.processFile(plain.c_str());
    EXPECT_EQ(streamsHolding(output, header), 1);
    EXPECT_EQ(streamsHolding(output, footer), 1);
    for (std::size_t page = 0; page < 5; ++page)
        EXPECT_EQ(streamsHolding(output, bodies[page]), 1) << "body " << page + 1;
    for (QPDFObjectHandle object : output.getAllObjects()) {
        if (object.isStream() && (rawData(object) == header || rawData(object) == footer)) {
            EXPECT_TRUE(object.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
        }
    }
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    for (int page = 1; page <= 6; ++page)
        EXPECT_LT(tamvero::test::renderDifference(sourcePath, page, plain, page), 0.002) << "page " << page;
}

INSTANTIATE_TEST_SUITE_P(Writings, PageContent, ::testing::Values(Writing::PageByPage, Writing::AtClose),
                         [](const auto& written) { return written.param == Writing::PageByPage ? "PageByPage" : "AtClose"; });

// Every part is joined whole however long the page's content is, and
// writing again gives what was measured.
TEST(JoinedContent, EveryPartGoesOutWhole)
{
    QPDF q;
    q.emptyPDF();
    std::vector<QPDFObjectHandle> parts{storedStream(q, "AAAA", ""), storedStream(q, deflated("BBBBBBBB"), "/FlateDecode"),
                                        storedStream(q, "CC", "")};
    std::string measured;
    Pl_String into("measured", nullptr, measured);
    const JoinedContent joined = joinContent(parts, &into);
    EXPECT_EQ(joined.lengths, (std::vector<std::uint64_t>{4, 8, 2}));
    EXPECT_EQ(measured, "AAAA\nBBBBBBBB\nCC\n");
    EXPECT_EQ(joined.problem, "");
    std::string written;
    Pl_String again("written", nullptr, written);
    writeJoinedContent(joined, again);
    EXPECT_EQ(written, measured);
}

// Which content may be drawn alone, as a form of its own, among the parts of
// a page: only content that leaves the graphics state as it found it and
// needs nothing of what parts before it left open. The verdict is the same
// however the decoded content comes in pieces, each window read as soon as
// it is full: a token cut by a window's end is read again whole, and an
// inline image ends where libqpdf places its end reading the whole content.
TEST(JoinedContent, PartsThatDrawAloneLeaveTheStateAsFound)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"q 1 0 0 rg 1 0 0 1 5 5 cm 0 0 10 10 re f Q", true},
        {"0 0 m 10 10 l S 0 0 5 5 re f", true},
        {"BT (inherits the font) Tj 0 -12 Td [(a) 5 (b)] TJ ET", true},
        {"/P <</MCID 0>> BDC q 0 g 0 0 5 5 re f Q EMC /Im1 Do /Sh sh", true},
        {"q BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI Q % comment\n", true},
        // The first EI is followed by what is no content: libqpdf takes the
        // second as the image's end.
        {"q BI /W 4 /H 1 /CS /G /BPC 8 ID \x01 EI \x02\x03 EI Q", true},
        {"q BI /W 4 /H 1 /CS /G /BPC 8 ID \x01 EI \x02\x03 0 0 0 0 0 0 0 0 0 0 0 EI Q", true},
        {"q q 0 0 1 RG Q 0 0 m 1 1 l S Q", true},
        {"q Q % a comment, then more\n0 0 m 1 1 l S", true},
        {"q Q % a comment at the very end", false},  // libqpdf reads it as a bad token
        {"q BT (a string \\) Q ( nested ) enough) Tj ET Q", true},
        {"1 0 0 rg 0 0 10 10 re f", false},
        {"BT /F1 12 Tf (x) Tj ET", false},
        {"BT 0 Tc (x) Tj ET", false},
        {"BT 1 2 (x) \" ET", false},
        {"0 0 10 10 re W n", false},
        {"q", false},
        {"Q q", false},
        {"(x) Tj", false},
        {"BT", false},
        {"ET", false},
        {"S", false},
        {"0 0 m 5 5 l", false},
        {"/P BMC", false},
        {"EMC", false},
        {"q 0 g Q 0 0 m 1 1 l S 5 w", false},
        {"q unknownop Q", false},
        {"q { } Q", false},
        {"q (open string Q", false},
        // An unfiltered inline image's data is read by its length, as
        // readers read it, whatever text it holds ("EI" among it too).
        {"q BI /W 16 /H 1 /CS /G /BPC 8 ID Q EI q ET BT EMC EI Q", true},
        {"q BI /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 ID EI Q EI q\nEI Q", true},
        {"q BI /W 16 /H 1 /CS /G /BPC 8 ID Q EI q ET BT EMC EI", false},
        // TD sets the leading, which outlasts the text object.
        {"BT 0 -30 TD (x) Tj ET", false},
        {"q BT 0 -30 TD (x) Tj ET Q", true},
        {"BT 0 -30 Td (x) Tj T* ET", true},
        // An operator short of the operands readers need: poppler stops
        // drawing there, in a form of the part alone as in the whole.
        {"q gs Q", false},
        {"q [3 2] d Q", false},
        {"q 1 0 0 rg 0 0 5 re f Q", false},
        {"q [3 2] 0 d /P << /MCID 0 >> BDC EMC Q", true},
    };
    for (const auto& [text, alone] : cases) {
        EXPECT_EQ(partLeavesStateAsFound(text), alone) << text;
        for (std::size_t piece : {1, 2, 3, 7}) {
            for (std::size_t window : {1, 5}) {
                PartStateCheck check(text.size(), window);
                try {
                    for (std::size_t at = 0; at < text.size(); at += piece) {
                        const std::string_view next = std::string_view(text).substr(at, piece);
                        check.write(reinterpret_cast<const unsigned char*>(next.data()), next.size());
                    }
                    check.finish();
                } catch (const PartStateCheck::Decided&) {
                    EXPECT_EQ(check.verdict(), false);
                }
                EXPECT_EQ(check.verdict(), alone) << text << " in pieces of " << piece << ", window " << window;
            }
        }
    }
}

// A part is read to its end however long it is, held a window at a time,
// within what is left of its source's budget, which it spends: a part
// compressed twice (a bomb) is read to the budget only, and taken as not
// drawing alone. The reading stays linear: the tokenizer sees each decoded
// byte a bounded number of times, a token that windows cut included.
TEST(JoinedContent, LongPartsAreReadWithinTheBudget)
{
    QPDF q;
    q.emptyPDF();
    std::string closed;
    while (closed.size() < (20u << 20))
        closed += "q 1 0 0 rg 0 0 5 5 re f Q\n";
    const std::uint64_t roomy = 4 * closed.size();
    {
        ContentReadBudget budget(roomy);
        EXPECT_TRUE(partDrawsAlone(storedStream(q, deflated(closed), "/FlateDecode"), budget));
        EXPECT_EQ(budget.spent(), closed.size());
        EXPECT_FALSE(partDrawsAlone(storedStream(q, deflated(closed + "0 g\n"), "/FlateDecode"), budget));
        EXPECT_EQ(budget.spent(), 2 * closed.size() + 4);
        EXPECT_TRUE(partDrawsAlone(storedStream(q, closed, ""), budget));
        // Spent: later checks answer no without reading.
        EXPECT_FALSE(partDrawsAlone(storedStream(q, closed, ""), budget));
        EXPECT_EQ(budget.left(), 0u);
    }
    {
        ContentReadBudget budget(8u << 20);
        EXPECT_FALSE(partDrawsAlone(storedStream(q, spacesDeflatedTwice(64u << 20), "[/FlateDecode /FlateDecode]"),
                                    budget));
        EXPECT_EQ(budget.left(), 0u);
        EXPECT_LE(budget.spent(), 9u << 20);
    }

    // A token that windows cut is held until it is whole, up to its bound;
    // bytes handed to the tokenizer stay within 3 times the part.
    for (const std::size_t length :
         {std::size_t{3} << 20, PartStateCheck::MaxHeldToken + 2 * PartStateCheck::DefaultWindow}) {
        const std::string text = "BT (" + std::string(length, 'x') + ") Tj ET";
        ContentReadBudget budget(roomy);
        EXPECT_EQ(partDrawsAlone(storedStream(q, deflated(text), "/FlateDecode"), budget),
                  length < PartStateCheck::MaxHeldToken);
    }
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{65536}, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        PartStateCheck check(roomy);
        std::string text = "BT (" + std::string(5u << 20, 'x') + ") Tj ET\n" + closed;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::string_view next = std::string_view(text).substr(at, piece);
            check.write(reinterpret_cast<const unsigned char*>(next.data()), next.size());
        }
        check.finish();
        EXPECT_EQ(check.verdict(), true);
        EXPECT_LE(check.bytesTokenized(), 3 * text.size());
    }
}

// Large content that pages share is read for its names once; each page
// still keeps exactly the fonts it draws from its own /Resources, split into
// documents of their own from one opening of the source, and again.
TEST(JoinedContent, SharedContentNamesServeEachPagesOwnResources)
{
    QPDF q;
    q.emptyPDF();
    std::string text;
    while (text.size() < 200 * 1024)
        text += "BT /F1 12 Tf 20 20 Td (Only the first font) Tj ET\n";
    QPDFObjectHandle content = storedStream(q, deflated(text), "/FlateDecode");
    QPDFPageDocumentHelper pages(q);
    for (const char* unused : {"/F2", "/F3"}) {
        QPDFObjectHandle resources = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Font << >> >>"));
        for (const char* name : {"/F1", unused})
            resources.getKey("/Font").replaceKey(
                name, q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")));
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", content);
        pages.addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFWriter w(q);
    w.setOutputMemory();
    w.write();
    auto written = w.getBufferSharedPointer();
    const std::string source(reinterpret_cast<const char*>(written->getBuffer()), written->getSize());

    Context c;
    const int doc = c.openPdiData(source, "source", "");
    ASSERT_GE(doc, 0) << c.errmsg();
    for (int number : {1, 2, 1, 2}) {
        ASSERT_EQ(c.beginDocument("", ""), 1) << c.errmsg();
        const int page = c.openPdiPage(doc, number, "");
        c.beginPage(200, 200);
        c.fitPdiPage(page, 0, 0, "adjustpage");
        c.closePdiPage(page);
        c.endPage();
        c.close();
        QPDF part;
        part.processMemoryFile("part", c.buffer().data(), c.buffer().size());
        const std::vector<QPDFObjectHandle> forms = formsDrawn(part);
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(QPDFObjectHandle(forms[0]).getDict().getKey("/Resources").getKey("/Font").getKeys(),
                  std::set<std::string>{"/F1"})
            << "page " << number;
    }
}

// Forms with clashing /DR names (each names another font /Helv), taken
// from several sources: each later source's name gets the next free number.
TEST(JoinedContent, DefaultResourcesTakeTheNextFreeNumber)
{
    TempDir dir;
    const std::string out = dir.file("out.pdf");
    tamvero::test::AnnotatedPdfOptions courier, times;
    courier.font = "/Courier";
    times.font = "/Times-Roman";
    writePlacedPages(out, {tamvero::test::annotatedPdf(), tamvero::test::annotatedPdf(courier),
                           tamvero::test::annotatedPdf(times)},
                     {{0, 0, {{0, 1, 0, 0, "adjustpage"}}},
                      {0, 0, {{1, 1, 0, 0, "adjustpage"}}},
                      {0, 0, {{2, 1, 0, 0, "adjustpage"}}}},
                     Writing::PageByPage);
    const tamvero::test::SeenDocument seen = tamvero::test::readAnnotations(out);
    EXPECT_EQ(seen.resourceFonts, (std::vector<std::string>{"/Helv", "/Helv_1", "/Helv_2"}));
}

}  // namespace
}  // namespace pdfengine::test
