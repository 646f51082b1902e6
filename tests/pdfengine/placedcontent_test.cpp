// A page drawn with its content streams as stored among the sheet's own
// content draws as the same page drawn as its form, in poppler and MuPDF,
// in every layout a build or a tool gives it: at its own size, fitted,
// turned, two and four a sheet (sharing the sheet and alone on it), with
// a footer or a photo drawn after it. The pages are those whose content does
// what a prefix before it cannot contain (patterns, a stray Q, an operator
// short of operands, TD outside q), and the first page of every corpus PDF.
#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "imagefixtures.h"
#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "sheetlayouts.h"
#include "support/annotatedpdf.h"
#include "support/corpus.h"
#include "support/placedcontentpdf.h"
#include "support/sanitized.h"
#include "support/sharedpartspdf.h"

namespace pdfengine::test {
namespace {

using tamvero::test::pagesDrawnUnlike;
using tamvero::test::placedContentPages;

// Every fixture page in every layout: drawn as stored, it draws as drawn
// as its form, and says the same. Where the page copy may go as stored,
// it does (a page that fills with patterns too: their copies carry the
// placement); where the stored copy's rule does not admit it, it does
// not: a Q restoring what came before the page, an operator short of
// operands (a reader stops drawing there). At the page's own size, both
// draw as the source itself (TD outside q leaves the leading that the next
// part's T* moves by).
TEST(PlacedContent, StoredPagesDrawAsTheirFormsInEveryLayout)
{
    TempDir dir;
    const std::string source = tamvero::test::placedContentPdf();
    const std::string sourcePath = dir.file("source.pdf");
    writeFile(sourcePath, source);
    const std::string photo = dir.file("photo.jpg");
    writeJpeg(photo, JpegFixture{});
    const std::vector<tamvero::test::PlacedContentPage>& kinds = placedContentPages();
    std::vector<std::pair<int, int>> pages;
    for (std::size_t p = 1; p <= kinds.size(); ++p)
        pages.emplace_back(0, static_cast<int>(p));
    // Pages that go as stored alone at their own size, a footer after
    // them, and fitted on Letter. At its own size with nothing after it,
    // a page whose boxes start at 0 0 is the sheet itself: its content goes
    // as it stands, a stray Q too.
    const auto storedWhere = [&](const std::string& layout, std::size_t page) {
        const std::string kind = kinds[page].name;
        if (layout == "at its own size, as the tools place it")
            return true;
        return kind.find("stray Q") == std::string::npos && kind.find("short of operands") == std::string::npos;
    };
    for (const SheetLayout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        const std::string stored = dir.file("stored.pdf"), forms = dir.file("forms.pdf");
        const LaidOut asStored = layOut(stored, {source}, pages, layout, true, photo);
        const LaidOut asForms = layOut(forms, {source}, pages, layout, false, photo);
        EXPECT_EQ(asStored.lines, asForms.lines);
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(stored), "");
        for (const std::string& unlike : pagesDrawnUnlike(stored, forms))
            ADD_FAILURE() << "drawn as stored unlike its form: " << unlike;
        const std::string layoutName = layout.name;
        if (layoutName.rfind("at its own size", 0) == 0 || layoutName == "fitted on Letter") {
            for (std::size_t p = 0; p < kinds.size(); ++p) {
                EXPECT_EQ(asStored.asStored.at(p), storedWhere(layoutName, p)) << kinds[p].name;
            }
        }
        if (layoutName == "at its own size, as the tools place it") {
            for (const std::string& unlike : pagesDrawnUnlike(sourcePath, forms))
                ADD_FAILURE() << "the forms drawn unlike the source: " << unlike;
        }
    }
}

// Pages of two streams laid two and four a sheet as the build job lays
// them (a header in each cell after its page, a footer after the sheet's
// pages) go as stored each where their forms would draw as they do: pages
// sharing a part that leaves a q, a cm and a colour, 2 000 marked sequences
// open, or a text object open, and a page of another source naming its own
// fonts by names free on the sheet or naming there what it names. As their
// forms go a page whose second stream begins with a stray Q, a page with a
// transparency group, a page of another source naming another font by the
// name a page drawn before it on the sheet took, and a page of one stream
// (drawn as stored first on its sheet, it is its form once another page
// follows; the page after it stays as stored). Each draws as the same layout drawn from
// forms (poppler and MuPDF), says the same, and each shared part goes out
// once.
TEST(PlacedContent, PagesSharingASheetGoAsStoredWhereTheirFormsWould)
{
    TempDir dir;
    const std::vector<std::string> sources = {tamvero::test::sheetSharingPdf(), tamvero::test::sheetSharingOtherPdf()};
    // (source, page), and whether it goes as stored.
    const std::vector<std::tuple<int, int, bool>> placed = {
        {0, 1, true},  {0, 2, true},
        {0, 3, true},  {0, 4, true},
        {0, 5, true},  {0, 6, true},
        {0, 1, true},  {0, 7, false},  // a stray Q
        {0, 3, true},  {0, 8, false},  // a group
        {0, 5, true},  {1, 1, false},  // /F1 names Helvetica on the sheet
        {1, 3, false}, {1, 2, true},   // one stream: its form; /C9 names the same font
        {1, 3, false}, {1, 2, true},
        {0, 2, true},  {1, 2, true},   // /C9 is free
        {0, 4, true},  {0, 6, true},
    };
    std::vector<std::pair<int, int>> pages;
    std::vector<bool> expected;
    for (const auto& [source, page, stored] : placed) {
        pages.emplace_back(source, page);
        expected.push_back(stored);
    }
    QPDF input;
    input.processMemoryFile("source", sources.front().data(), sources.front().size());
    std::vector<std::string> sharedStored;
    for (const std::string& part : tamvero::test::sheetSharingParts()) {
        for (QPDFObjectHandle page : input.getAllPages()) {
            QPDFObjectHandle first = page.getKey("/Contents").getArrayItem(0);
            if (first.getStreamData(qpdf_dl_all)->getSize() == part.size()) {
                auto raw = first.getRawStreamData();
                sharedStored.emplace_back(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
                break;
            }
        }
    }
    ASSERT_EQ(sharedStored.size(), tamvero::test::sheetSharingParts().size());
    for (const SheetLayout& layout : layouts()) {
        if (!layout.headers)
            continue;
        SCOPED_TRACE(layout.name);
        const std::string stored = dir.file("stored.pdf"), forms = dir.file("forms.pdf");
        const LaidOut asStored = layOut(stored, sources, pages, layout, true, {});
        const LaidOut asForms = layOut(forms, sources, pages, layout, false, {});
        EXPECT_EQ(asStored.lines, asForms.lines);
        EXPECT_EQ(asStored.cellsAsStored, expected);
        EXPECT_EQ(asForms.cellsAsStored, std::vector<bool>(pages.size(), false));
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(stored), "");
        for (const std::string& unlike : pagesDrawnUnlike(stored, forms))
            ADD_FAILURE() << "drawn as stored unlike its form: " << unlike;
        for (std::size_t part = 0; part < sharedStored.size(); ++part)
            EXPECT_EQ(tamvero::test::streamsStoredAs(stored, sharedStored[part]), 1) << "shared part " << part;
    }
}

// Pages that paint with one pattern, placed alike, share one copy of it
// whose /Matrix carries their placement; placed otherwise, another copy.
TEST(PlacedContent, PagesPlacedAlikeShareTheirPatternsCopy)
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle pattern = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /PatternType 2 /Matrix [1 0 0 1 10 0] /Shading << /ShadingType 2 /ColorSpace /DeviceGray "
        "/Coords [0 0 300 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >>"));
    for (int p = 0; p < 3; ++p) {
        QPDFObjectHandle page = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] /Resources << /Pattern << >> >> >>"));
        page.getKey("/Resources").getKey("/Pattern").replaceKey("/P0", pattern);
        page.replaceKey("/Contents", q.makeIndirectObject(QPDFObjectHandle::newStream(
                                         &q, "/Pattern cs /P0 scn 0 0 " + std::to_string(100 * (p + 1)) + " 300 re f")));
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    }
    const std::string source = tamvero::test::writtenPdf(q);
    TempDir dir;
    const std::string out = dir.file("out.pdf");
    const SheetLayout letter{"fitted on Letter", 612, 792, {{0, 0, Letter}}};
    const SheetLayout a4{"fitted on A4", 595, 842, {{0, 0, "boxsize {595 842} fitmethod meet"}}};
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "on Letter and on A4" : "on Letter");
        Context c;
        c.setParameter("storedpagecontent", "true");
        ASSERT_EQ(c.beginDocument(out, ""), 1) << c.errmsg();
        const int document = c.openPdiData(source, "source", "");
        for (int p = 1; p <= 3; ++p) {
            const SheetLayout& layout = both && p == 3 ? a4 : letter;
            c.beginPage(layout.width, layout.height);
            const int handle = c.openPdiPage(document, p, "");
            c.fitPdiPage(handle, 0, 0, layout.cells.front().options);
            c.closePdiPage(handle);
            c.endPage();
        }
        c.close();
        QPDF output;
        output.processFile(out.c_str());
        std::set<std::string> matrices;
        for (QPDFObjectHandle page : output.getAllPages()) {
            EXPECT_TRUE(page.getKey("/Contents").isArray());
            matrices.insert(page.getKey("/Resources").getKey("/Pattern").getKey("/P0").getKey("/Matrix").unparse());
        }
        int copies = 0;
        for (QPDFObjectHandle object : output.getAllObjects())
            copies += object.isDictionary() && object.getKey("/PatternType").isInteger();
        EXPECT_EQ(copies, both ? 2 : 1);
        EXPECT_EQ(matrices.size(), both ? 2u : 1u);
    }
}

// Four pages sharing one /Resources whose /Pattern lists /P0, /P1 and /P2
// (direct dictionaries, or objects of their own); each paints with /P0 and
// /P1, in one stream or in a part that the pages share and one of its own.
std::string sharedPatternsPdf(bool direct, bool twoParts)
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle patterns = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    for (int i = 0; i < 3; ++i) {
        QPDFObjectHandle pattern = QPDFObjectHandle::parse(
            "<< /PatternType 2 /Matrix [1 0 0 1 " + std::to_string(10 * i) +
            " 0] /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] /Function << "
            "/FunctionType 2 /Domain [0 1] /C0 [0 0.3 0.9] /C1 [0.9 " + std::to_string(0.3 * i) + " 0] /N 1 >> >> >>");
        patterns.replaceKey("/P" + std::to_string(i), direct ? pattern : q.makeIndirectObject(pattern));
    }
    QPDFObjectHandle resources = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    resources.replaceKey("/Pattern", patterns);
    QPDFObjectHandle shared =
        q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "q /Pattern cs /P0 scn 0 0 150 300 re f Q\n"));
    for (int p = 0; p < 4; ++p) {
        const std::string own = "/Pattern cs /P1 scn " + std::to_string(150 + 30 * p) + " 0 30 300 re f\n";
        QPDFObjectHandle page =
            q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] >>"));
        page.replaceKey("/Resources", resources);
        QPDFObjectHandle ownPart = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, own));
        page.replaceKey("/Contents", twoParts ? QPDFObjectHandle::newArray({shared, ownPart})
                                              : q.makeIndirectObject(QPDFObjectHandle::newStream(
                                                    &q, "/Pattern cs /P0 scn 0 0 150 300 re f\n" + own)));
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    }
    return tamvero::test::writtenPdf(q);
}

// The pattern objects of the PDF at `path` (placed copies and the source's
// own), and whether any /Pattern of its pages or their forms lists /P2.
std::pair<int, bool> patternObjects(const std::string& path)
{
    QPDF output;
    output.processFile(path.c_str());
    int objects = 0;
    bool listsUnused = false;
    for (QPDFObjectHandle object : output.getAllObjects()) {
        QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
        if (!dict.isDictionary())
            continue;
        objects += dict.getKey("/PatternType").isInteger();
        QPDFObjectHandle resources = dict.getKey("/Resources");
        if (QPDFObjectHandle named = resources.isDictionary() ? resources.getKey("/Pattern") : resources;
            named.isDictionary())
            listsUnused = listsUnused || named.hasKey("/P2");
    }
    return {objects, listsUnused};
}

// Pages that share a /Pattern dictionary take one copy of each pattern
// they paint with for each placement, direct dictionaries as well as
// objects of their own, and none of the pattern they do not paint with.
// Where a page drawn as stored goes to its form after all (a page of one
// stream once another shares its sheet), the copy made for it is not
// written. Each draws as the same pages drawn as their forms.
TEST(PlacedContent, PagesSharingPatternsTakeOneCopyOfEachForEachPlacement)
{
    struct Case {
        const char* layout;
        bool direct;
        bool twoParts;
        int patternObjects;  // in the output drawn as stored where it may
    };
    // Four pages a Letter sheet each: two copies placed alike. Two a sheet,
    // of two parts: the first page as stored (two copies), the second as
    // its form (its /P0 is taken), and so the others, whose shared part that
    // form holds: the source's patterns, inline or one object each. Of one
    // stream: all forms, no copy written.
    const std::vector<Case> cases = {
        {"fitted on Letter", true, false, 2},  {"fitted on Letter", false, false, 2},
        {"two a sheet", true, true, 2},        {"two a sheet", false, true, 4},
        {"two a sheet", true, false, 0},       {"two a sheet", false, false, 2},
    };
    TempDir dir;
    const std::vector<std::pair<int, int>> pages = {{0, 1}, {0, 2}, {0, 3}, {0, 4}};
    for (const Case& test : cases) {
        const std::vector<SheetLayout> all = layouts();
        const SheetLayout& layout = *std::find_if(all.begin(), all.end(), [&](const SheetLayout& l) {
            return std::string(l.name) == test.layout;
        });
        SCOPED_TRACE(std::string(test.layout) + (test.direct ? ", direct" : ", indirect") +
                     (test.twoParts ? ", two parts" : ", one stream"));
        const std::string source = sharedPatternsPdf(test.direct, test.twoParts);
        const std::string stored = dir.file("stored.pdf"), forms = dir.file("forms.pdf");
        const LaidOut asStored = layOut(stored, {source}, pages, layout, true, {});
        const LaidOut asForms = layOut(forms, {source}, pages, layout, false, {});
        EXPECT_EQ(asStored.lines, asForms.lines);
        const auto [objects, listsUnused] = patternObjects(stored);
        EXPECT_EQ(objects, test.patternObjects);
        EXPECT_FALSE(listsUnused);
        EXPECT_FALSE(patternObjects(forms).second);
        if (test.twoParts)  // the shared part went out in the right page's form: later pages are forms too
            EXPECT_EQ(asStored.cellsAsStored, (std::vector<bool>{true, false, false, false}));
        else
            EXPECT_EQ(asStored.asStored.front(), std::string(test.layout) == "fitted on Letter");
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(stored), "");
        for (const std::string& unlike : pagesDrawnUnlike(stored, forms))
            ADD_FAILURE() << "drawn as stored unlike its form: " << unlike;
    }
}

// The corpus PDFs that open with a page, and their names: read once a test
// program.
struct OpeningCorpus {
    std::vector<std::string> sources;
    std::vector<std::string> names;
};

const OpeningCorpus& openingCorpus()
{
    static const OpeningCorpus corpus = [] {
        OpeningCorpus opening;
        const QString folder = tamvero::test::corpusDir() + QStringLiteral("/pdf");
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            std::string bytes = tamvero::test::readFile(QFile::encodeName(folder + u'/' + name).toStdString());
            Context probe;
            if (probe.beginDocument("", "") != 1)
                return OpeningCorpus{};
            const int document = probe.openPdiData(bytes, "source", "");
            if (document < 0 || probe.pdiValue("/Root/Pages/Count", document, 0) < 1)
                continue;
            opening.sources.push_back(std::move(bytes));
            opening.names.push_back(name.toStdString());
        }
        return opening;
    }();
    return corpus;
}

// The layouts that give the stored copy its cases: its own size, scaled,
// alone on a sheet of several, a footer after it. One instance a layout,
// so that they run side by side.
struct CorpusLayout {
    const char* id;
    const char* layout;
    std::size_t share;  // which quarter of the corpus it draws under the sanitizers
};

void PrintTo(const CorpusLayout& layout, std::ostream* os) { *os << layout.layout; }

class CorpusPagesInALayout : public ::testing::TestWithParam<CorpusLayout> {};

// The first page of every corpus PDF that opens, drawn as stored, draws as
// its form. Under the sanitizers the memory checks are what this run is
// for: a smaller instance of the same shape, a quarter of the corpus a
// layout (each layout its own quarter, so that the four still draw every
// PDF); the release run keeps the full one.
TEST_P(CorpusPagesInALayout, DrawAsStoredAsTheirForms)
{
    ASSERT_FALSE(tamvero::test::corpusDir().isEmpty());
    ASSERT_GT(openingCorpus().sources.size(), 100u);
    std::vector<std::string> sources, names;
    for (std::size_t s = 0; s < openingCorpus().sources.size(); ++s) {
        if (tamvero::test::caseRunsHere(s, 4, GetParam().share)) {
            sources.push_back(openingCorpus().sources[s]);
            names.push_back(openingCorpus().names[s]);
        }
    }
    std::vector<std::pair<int, int>> pages;
    for (std::size_t s = 0; s < sources.size(); ++s)
        pages.emplace_back(static_cast<int>(s), 1);
    const std::vector<SheetLayout> all = layouts();
    const auto layout = std::find_if(all.begin(), all.end(), [](const SheetLayout& l) {
        return std::string(l.name) == GetParam().layout;
    });
    ASSERT_NE(layout, all.end()) << GetParam().layout;
    TempDir dir;
    const std::string stored = dir.file("stored.pdf"), forms = dir.file("forms.pdf");
    const LaidOut asStored = layOut(stored, sources, pages, *layout, true, {});
    const LaidOut asForms = layOut(forms, sources, pages, *layout, false, {});
    ASSERT_EQ(asStored.lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(asStored.lines[i], asForms.lines[i]) << names[i];
    }
    for (const std::string& unlike : pagesDrawnUnlike(stored, forms)) {
        const std::string source = unlike.rfind("page ", 0) == 0 ? names.at(std::stoul(unlike.substr(5)) - 1) : "";
        ADD_FAILURE() << source << ": drawn as stored unlike its form: " << unlike;
    }
}

INSTANTIATE_TEST_SUITE_P(PlacedContent, CorpusPagesInALayout,
                         ::testing::Values(CorpusLayout{"OwnSize", "at its own size, as the tools place it", 0},
                                           CorpusLayout{"FittedOnLetter", "fitted on Letter", 1},
                                           CorpusLayout{"AloneOnASheetOfFour", "alone on a sheet of four", 2},
                                           CorpusLayout{"OwnSizeFooterAfter", "at its own size, a footer after it", 3}),
                         [](const ::testing::TestParamInfo<CorpusLayout>& param) { return std::string(param.param.id); });

}  // namespace
}  // namespace pdfengine::test
