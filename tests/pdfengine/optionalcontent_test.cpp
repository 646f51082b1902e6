// Optional content of imported pages: what a source hides stays hidden in
// the output, whatever the placement, with the sources' groups declared as
// the very objects the pages name and their orders kept.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"
#include "support/layeredpdf.h"

using namespace pdfengine::test;
using tamvero::test::layeredPdf;
using tamvero::test::LayeredPdfOptions;
using tamvero::test::SeenLayers;

namespace {

const std::vector<std::string> fixtureGroups = {"Shown", "Hidden", "Watermark", "Note"};
const std::vector<std::string> fixtureHidden = {"Hidden", "Note", "Watermark"};
const std::string fixtureOrder = "[Shown Hidden [Watermark Note]]";

// `times` copies of `items`, one after the other.
std::vector<std::string> repeated(const std::vector<std::string>& items, int times)
{
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), items.begin(), items.end());
    return all;
}

}  // namespace

// The fixture itself: a reader hides what its configuration hides, so a
// render of the layered page equals that of the page without the hidden
// drawing; without the declaration the hidden parts show.
TEST(OptionalContent, TheFixtureHidesItsHiddenPartsInAReader)
{
    TempDir dir;
    const std::string layered = dir.file("layered.pdf"), plain = dir.file("plain.pdf"),
                      undeclared = dir.file("undeclared.pdf");
    writeFile(layered, layeredPdf());
    writeFile(plain, layeredPdf({false, false}));
    writeFile(undeclared, layeredPdf({false, true, false}));
    for (int page : {1, 2}) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_LT(tamvero::test::renderDifference(layered, page, plain, page), 0.002);
        // The red square of page 1 alone is a quarter of it.
        EXPECT_GT(tamvero::test::renderDifference(undeclared, page, plain, page), 0.2);
    }
    EXPECT_EQ(tamvero::test::readLayers(layered).hidden, fixtureHidden);
}

// Every way a page is placed keeps its hidden parts hidden, written page by
// page and at close: each source's groups declared once per source (two
// copies of one file keep two sets), the groups it hides off, its order,
// radio-button groups and locks carried; nothing names an undeclared group.
TEST(OptionalContent, HiddenPartsStayHiddenWhereverThePageGoes)
{
    struct Case {
        const char* name;
        int sources;  // copies of the fixture, opened one by one
        std::vector<OutputPage> pages;
        bool baseStateOff = false;
        std::string order;         // the output's /Order
        std::string radioButtons;  // the output's /RBGroups
    };
    const std::string twoOrders = "[" + fixtureOrder + " " + fixtureOrder + "]";
    const Case cases[] = {
        {"both pages as they are", 1,
         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{0, 2, 0, 0, "adjustpage"}}}},
         false, fixtureOrder, "[[Shown Hidden]]"},
        {"hidden by the base state", 1, {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}}, true, fixtureOrder,
         "[[Shown Hidden]]"},
        {"the second page alone", 1, {{0, 0, {{0, 2, 0, 0, "adjustpage"}}}}, false, fixtureOrder, "[[Shown Hidden]]"},
        {"one page placed twice", 1,
         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{0, 1, 0, 0, "adjustpage"}}}},
         false, fixtureOrder, "[[Shown Hidden]]"},
        {"two copies of one file", 2,
         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{1, 1, 0, 0, "adjustpage"}}}, {0, 0, {{1, 2, 0, 0, "adjustpage"}}}},
         false, twoOrders, "[[Shown Hidden] [Shown Hidden]]"},
        {"two pages of two files on one sheet, turned", 2,
         {{400, 400,
           {{0, 1, 0, 200, "boxsize {200 200} fitmethod meet orientate west"},
            {1, 2, 200, 0, "boxsize {200 200} fitmethod meet"}}}},
         false, twoOrders, "[[Shown Hidden] [Shown Hidden]]"},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf"), expected = dir.file("expected.pdf");
            writePlacedPages(out, std::vector<std::string>(c.sources, layeredPdf({c.baseStateOff, true})), c.pages,
                             writing);
            // The same pages of a source that draws nothing hidden.
            writePlacedPages(expected, std::vector<std::string>(c.sources, layeredPdf({c.baseStateOff, false})),
                             c.pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing), plainExpected = plainCopy(expected, writing);
            for (int p = 1; p <= static_cast<int>(c.pages.size()); ++p)
                EXPECT_LT(tamvero::test::renderDifference(plainExpected, p, plain, p), 0.002) << "page " << p;
            const SeenLayers seen = tamvero::test::readLayers(plain);
            EXPECT_EQ(seen.groups, repeated(fixtureGroups, c.sources));
            std::vector<std::string> hidden = repeated(fixtureHidden, c.sources);
            std::sort(hidden.begin(), hidden.end());
            EXPECT_EQ(seen.hidden, hidden);
            EXPECT_EQ(seen.order, c.order);
            EXPECT_EQ(seen.radioButtons, c.radioButtons);
            EXPECT_EQ(seen.locked, c.sources == 1 ? "[Watermark]" : "[Watermark Watermark]");
            EXPECT_EQ(seen.undeclared, 0);
        }
    }
}

// A reader that matches groups by value (MuPDF) tells the output's groups
// apart too: a group whose entries equal those of one declared before it
// carries the least /TamveroCopy that makes it differ, its name unchanged,
// so every page draws in each reader as the same pages without their hidden
// parts. So also when the source is itself an output holding marked copies,
// or declares two equal groups of its own (which MuPDF misdraws in the
// source).
TEST(OptionalContent, GroupsEqualByValueAreToldApartForEveryReader)
{
    // An output of the first pages of two copies of `layered`.
    auto twoCopies = [](const std::string& layered) {
        TempDir dir;
        const std::string path = dir.file("copies.pdf");
        writePlacedPages(path, {layered, layered},
                         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{1, 1, 0, 0, "adjustpage"}}}},
                         Writing::PageByPage);
        return readFile(path);
    };
    // A page of two equal groups, the second hidden, each drawing half the
    // page (the hidden half only when `drawHidden`).
    auto equalGroups = [](bool drawHidden) {
        const std::string content = std::string("/OC /A BDC 0 0 1 rg 0 0 50 100 re f EMC") +
                                    (drawHidden ? " /OC /B BDC 1 0 0 rg 50 0 50 100 re f EMC" : "");
        return makeRawPdf({
            "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R"
            " /Resources << /Properties << /A 5 0 R /B 6 0 R >> >> >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /OCG /Name (Layer) >>",
            "<< /Type /OCG /Name (Layer) >>",
        });
    };
    // The /TamveroCopy of each group the output declares, 0 for none.
    auto marks = [](const std::string& path) {
        QPDF q;
        q.processFile(path.c_str());
        std::vector<int> found;
        for (QPDFObjectHandle& group : q.getRoot().getKey("/OCProperties").getKey("/OCGs").getArrayAsVector()) {
            QPDFObjectHandle mark = group.getKey("/TamveroCopy");
            found.push_back(mark.isInteger() ? mark.getIntValueAsInt() : 0);
        }
        return found;
    };
    struct Case {
        const char* name;
        std::string layered, shown;  // the source, and the source without its hidden parts
        int sources;                 // copies of it, opened one by one
        std::vector<OutputPage> pages;
        std::vector<int> marks;
    };
    const std::string layered = layeredPdf(), shown = layeredPdf({false, false});
    const std::vector<int> none(4, 0), two(4, 2), three(4, 3), four(4, 4);
    auto joined = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Case cases[] = {
        {"two copies of one file", layered, shown, 2,
         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{1, 2, 0, 0, "adjustpage"}}}}, joined({none, two})},
        // Its first copy keeps its marks, which the second copy's unmarked
        // groups then take too.
        {"an output of two copies, twice", twoCopies(layered), twoCopies(shown), 2,
         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}},
          {0, 0, {{0, 2, 0, 0, "adjustpage"}}},
          {0, 0, {{1, 1, 0, 0, "adjustpage"}}},
          {0, 0, {{1, 2, 0, 0, "adjustpage"}}}},
         joined({none, two, three, four})},
        {"a source's own equal groups", equalGroups(true), equalGroups(false), 1,
         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}}, {0, 2}},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf"), expected = dir.file("expected.pdf");
            writePlacedPages(out, std::vector<std::string>(c.sources, c.layered), c.pages, writing);
            writePlacedPages(expected, std::vector<std::string>(c.sources, c.shown), c.pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing), plainExpected = plainCopy(expected, writing);
            for (int p = 1; p <= static_cast<int>(c.pages.size()); ++p)
                EXPECT_LT(tamvero::test::renderDifference(plainExpected, p, plain, p), 0.002) << "page " << p;
            EXPECT_EQ(marks(plain), c.marks);
            const SeenLayers seen = tamvero::test::readLayers(plain);
            const SeenLayers seenExpected = tamvero::test::readLayers(plainExpected);
            EXPECT_EQ(seen.groups, seenExpected.groups);
            EXPECT_EQ(seen.hidden, seenExpected.hidden);
            EXPECT_EQ(seen.undeclared, 0);
        }
    }
}

// A source without optional content brings none; one whose declaration is
// damaged still gives its page, drawn as without the declaration. What a
// reader would lose is said in the warning line of the source's first page
// placed, after what its annotations lost; what a reader ignores in the
// source too (entries naming no group, alternative configurations) is left
// out without a line.
TEST(OptionalContent, SourcesWithoutOrWithDamagedDeclarationsGiveTheirPages)
{
    // A one-page source with `properties` as its /OCProperties and `annots`
    // as its page's /Annots.
    auto source = [](const std::string& properties, const std::string& annots = "[]") {
        return makeRawPdf({
            "<< /Type /Catalog /Pages 2 0 R /OCProperties " + properties + " >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Annots " + annots + " >>",
            "<< /Length 16 >>\nstream\n0 0 50 50 re f\n\nendstream",
            "[7 0 R 8 0 R (not a group) 3 0 R]",
            "[6 0 R 7 0 R]",
            "<< /Type /OCG /Name (Kept) >>",
        });
    };
    const std::string unreadable = "the layers cannot be read: they all show";
    const std::string annotationLost = "1 annotation left out: 1 cannot be read";
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> groups;    // all hidden
        std::vector<std::string> warnings;  // of the page placed twice
    };
    const Case cases[] = {
        {"no optional content", makePdf({}), {}, {"", ""}},
        // A missing group, a string and a page in /OCGs, an order that
        // contains itself: the one group stays, hidden.
        {"a damaged declaration", source("<< /OCGs 5 0 R /D << /OFF [7 0 R 8 0 R] /Order 6 0 R >> >>"), {"Kept"},
         {"", ""}},
        {"alternative configurations",
         source("<< /OCGs [7 0 R] /D << /OFF [7 0 R] >> /Configs [<< /Name (All) /ON [7 0 R] >>] >>"), {"Kept"},
         {"", ""}},
        {"groups listed in no array", source("<< /OCGs 7 0 R /D << /OFF [7 0 R] >> >>"), {}, {unreadable, ""}},
        {"a declaration that is no dictionary", source("[7 0 R]"), {}, {unreadable, ""}},
        {"an annotation lost too", source("<< /OCGs /Kept >>", "[<< /Type /Annot /Subtype /Square /Rect [1 (one)] >>]"),
         {}, {annotationLost + "; " + unreadable, annotationLost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        std::vector<std::string> warnings;
        writePlacedPages(out, {c.source}, {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{0, 1, 0, 0, "adjustpage"}}}},
                         Writing::PageByPage, &warnings);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
        const SeenLayers seen = tamvero::test::readLayers(out);
        EXPECT_EQ(seen.groups, c.groups);
        EXPECT_EQ(seen.hidden, c.groups);
        EXPECT_EQ(seen.undeclared, 0);
    }
}

// A source that declares more groups than one file may bring keeps the
// first ones; the page's line says how many more there were (each counted
// once), and their parts show.
TEST(OptionalContent, GroupsBeyondTheBoundAreNamedInThePagesLine)
{
    constexpr int bound = 100'000;
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle page = q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 50 50 re f"));
    q.addPage(page, false);
    auto groups = QPDFObjectHandle::newArray();
    for (int i = 0; i < bound + 2; ++i)
        groups.appendItem(q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (G) >>")));
    groups.appendItem(groups.getArrayItem(bound));  // listed twice beyond the bound
    auto properties = QPDFObjectHandle::newDictionary();
    properties.replaceKey("/OCGs", groups);
    properties.replaceKey("/D", QPDFObjectHandle::newDictionary());
    q.getRoot().replaceKey("/OCProperties", properties);
    const std::string source = tamvero::test::writtenPdf(q);

    TempDir dir;
    const std::string out = dir.file("out.pdf");
    std::vector<std::string> warnings;
    writePlacedPages(out, {source}, {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}}, Writing::PageByPage, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{"2 layers beyond the 100000 one file may declare: they show"});
    QPDF written;
    written.processFile(out.c_str());
    EXPECT_EQ(written.getRoot().getKey("/OCProperties").getKey("/OCGs").getArrayNItems(), bound);
}
