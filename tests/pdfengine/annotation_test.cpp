// Annotations of imported pages: they come out with the page, moved with its
// placement (turned, scaled, in a cell, clipped), links go where their
// target pages went or go away, form fields keep their values and join the
// output's form, whether the document is written page by page or at close.

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"
#include "pdfengine/output/contextimpl.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"
#include "support/annotationoracle.h"
#include "support/childprocess.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::test::annotatedPdf;
using tamvero::test::annotationKinds;
using tamvero::test::fixtureAnnotationsOf;
using tamvero::test::fixtureKinds;
using tamvero::test::SeenDocument;

namespace {

// Reads an output written with a user password.
SeenDocument readOutput(const std::string& path, Writing writing)
{
    return tamvero::test::readAnnotations(plainCopy(path, writing));
}

// Pages 1 and 2 of the first source, each whole on a page of its own.
std::vector<OutputPage> twoPagesWhole()
{
    return {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{0, 2, 0, 0, "adjustpage"}}}};
}

void expectRectNear(const std::array<double, 4>& actual, const std::array<double, 4>& expected, const std::string& what)
{
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 0.5) << what << " corner value " << i;
    }
}

}  // namespace

// The page as it is (the tool jobs' placement) keeps every annotation where
// it was and draws the same, for upright, cropped and turned sources.
TEST(AnnotationImport, APageAsItIsComesOutWhole)
{
    struct Case {
        const char* name;
        tamvero::test::AnnotatedPdfOptions source;
    };
    const Case cases[] = {
        {"upright", {}},
        {"crop box inside the media box", {612, 792, std::array<double, 4>{20, 30, 600, 780}, 0}},
        {"turned by /Rotate 90", {612, 792, std::nullopt, 90}},
        {"turned by /Rotate 270 and cropped", {612, 792, std::array<double, 4>{10, 10, 602, 782}, 270}},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string source = dir.file("source.pdf");
            writeFile(source, annotatedPdf(c.source));
            const std::string out = dir.file("out.pdf");
            writePlacedPages(out, {readFile(source)},
                             {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{0, 2, 0, 0, "adjustpage"}}}}, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const SeenDocument seen = readOutput(out, writing);
            ASSERT_EQ(seen.pages.size(), 2u);
            for (int p = 0; p < 2; ++p) {
                SCOPED_TRACE("page " + std::to_string(p + 1));
                EXPECT_EQ(annotationKinds(seen.pages[p]), fixtureKinds(p, {0, 1}));
                ASSERT_EQ(seen.pages[p].placements.size(), 1u);
                EXPECT_EQ(tamvero::test::misplacedAnnotations(seen.pages[p], p, seen.pages[p].placements[0]),
                          std::vector<std::string>{});
                for (const auto& a : seen.pages[p].annotations)
                    if (a.subtype == "Widget") {
                        EXPECT_TRUE(a.inForm) << a.field << " reachable from /AcroForm";
                    }
                if (writing == Writing::PageByPage) {
                    EXPECT_LT(tamvero::test::renderDifference(source, p + 1, out, p + 1), 0.002);
                }
            }
            EXPECT_EQ(seen.fieldCount, 4);
        }
    }
}

// Placements of builds: turned on a fixed page, four to a sheet, mirrored;
// rectangles, point lists and appearances follow; links between pages on
// one sheet go to that sheet.
TEST(AnnotationImport, AnnotationsFollowThePlacementOfTheirPage)
{
    struct Case {
        const char* name;
        std::vector<OutputPage> pages;
    };
    const Case cases[] = {
        {"turned west on A4", {{595, 842, {{0, 1, 0, 0, "boxsize {595 842} fitmethod meet orientate west"}}},
                               {595, 842, {{0, 2, 0, 0, "boxsize {595 842} fitmethod meet orientate west"}}}}},
        {"four per sheet", {{595, 842, {{0, 1, 0, 421, "boxsize {297.5 421} fitmethod meet"},
                                        {0, 2, 297.5, 421, "boxsize {297.5 421} fitmethod meet"}}}}},
        {"turned south and shrunk", {{612, 792, {{0, 1, 30, 40, "scale 0.5 orientate south"}}},
                                     {612, 792, {{0, 2, 30, 40, "scale 0.5 orientate south"}}}}},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            writePlacedPages(out, {annotatedPdf()}, c.pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const SeenDocument seen = readOutput(out, writing);
            ASSERT_EQ(seen.pages.size(), c.pages.size());
            int sourcePage = 0;
            for (std::size_t p = 0; p < seen.pages.size(); ++p) {
                ASSERT_EQ(seen.pages[p].placements.size(), c.pages[p].placements.size());
                for (const auto& placement : seen.pages[p].placements) {
                    EXPECT_EQ(tamvero::test::misplacedAnnotations(seen.pages[p], sourcePage++, placement),
                              std::vector<std::string>{});
                }
            }
            std::vector<std::string> kinds;
            for (const auto& page : seen.pages)
                for (const std::string& kind : annotationKinds(page))
                    kinds.push_back(kind);
            std::sort(kinds.begin(), kinds.end());
            // Page 1 goes to output page 0; page 2 to the last page.
            const int second = static_cast<int>(seen.pages.size()) - 1;
            std::vector<std::string> expected = fixtureKinds(0, {0, second});
            for (const std::string& kind : fixtureKinds(1, {0, second}))
                expected.push_back(kind);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(kinds, expected);
            for (const auto& page : seen.pages)
                for (const auto& a : page.annotations) {
                    // An appearance turned with its page fills its
                    // rectangle unstretched.
                    if (a.hasAppearance && a.subtype != "Popup") {
                        const double w = a.rect[2] - a.rect[0], h = a.rect[3] - a.rect[1];
                        EXPECT_NEAR(a.appearanceSize[0] / a.appearanceSize[1], w / h, 0.02 * w / h) << a.subtype;
                    }
                    // The highlight's quadrilateral moved with its rectangle.
                    if (a.subtype == "Highlight") {
                        ASSERT_EQ(a.quadPoints.size(), 8u);
                        for (std::size_t i = 0; i < 8; i += 2) {
                            EXPECT_GE(a.quadPoints[i], a.rect[0] - 0.01);
                            EXPECT_LE(a.quadPoints[i], a.rect[2] + 0.01);
                            EXPECT_GE(a.quadPoints[i + 1], a.rect[1] - 0.01);
                            EXPECT_LE(a.quadPoints[i + 1], a.rect[3] + 0.01);
                        }
                    }
                }
        }
    }
}

// A page cut by its cell: what lies outside goes, a link keeps the part that
// shows, an annotation reaching over the cut is drawn into the page within
// the cell, a popup goes with its parent.
TEST(AnnotationImport, APageCutByItsCellKeepsWhatShows)
{
    struct Case {
        double cellHeight;  // the cell keeps y 0 .. cellHeight of the page
        std::vector<std::string> kinds;
        std::vector<std::string> drawnFields;  // flattened: no longer fields
        std::array<double, 4> uriRect;         // where the web link stays, if it does
    };
    const Case cases[] = {
        {710,
         {"Highlight", "Link:https://example.com/uri", "Popup", "Stamp", "Widget:agree=/Yes",
          "Widget:colour=Green", "Widget:shared=Both pages"},
         {"name"},
         {72, 700, 252, 710}},
        {600, {"Highlight", "Popup", "Stamp", "Widget:shared=Both pages"}, {"colour"}, {}},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE("cell of height " + std::to_string(c.cellHeight) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            writePlacedPages(out, {annotatedPdf()},
                             {{612, 792,
                               {{0, 1, 0, 0,
                                 "boxsize {612 " + std::to_string(c.cellHeight) + "} fitmethod clip position {0 0}"}}}},
                             writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const SeenDocument seen = readOutput(out, writing);
            ASSERT_EQ(seen.pages.size(), 1u);
            EXPECT_EQ(annotationKinds(seen.pages[0]), c.kinds);
            for (const auto& a : seen.pages[0].annotations) {
                EXPECT_LE(a.rect[1], c.cellHeight) << a.subtype << " starts inside the cell";
                for (const std::string& field : c.drawnFields) {
                    EXPECT_NE(a.field, field);
                }
                if (!a.uri.empty())
                    expectRectNear(a.rect, c.uriRect, "the web link's visible part");
            }
            // Drawn once, clipped to the cell, from its own appearance.
            const std::string& content = seen.pages[0].content;
            EXPECT_NE(content.find("0 0 612 " + std::to_string(static_cast<int>(c.cellHeight)) + " re W n"),
                      std::string::npos);
            EXPECT_EQ(std::count(content.begin(), content.end(), 'D'), 2) << content;  // Fm and Fx Do
            EXPECT_EQ(seen.fieldCount, 4 - static_cast<int>(c.drawnFields.size()) -
                                           (c.cellHeight < 660 ? 2 : 0));
        }
    }
}

// Annotations that never show (hidden, no view, zero size) stay with their
// page wherever it is cut, with their data; a visible one beside them goes.
TEST(AnnotationImport, AnnotationsThatNeverShowStayWithTheirPage)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 7 0 R /Annots [4 0 R 5 0 R 6 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (secret) /V (42) /F 2 /Rect [10 10 60 30] >>",
        "<< /Type /Annot /Subtype /Square /F 32 /Rect [10 40 60 60] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (signature) /Rect [0 0 0 0] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [10 70 60 90] >>",
    });
    for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
        SCOPED_TRACE(writingName(writing));
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        // The cell keeps the top half of the page, none of the annotations.
        writePlacedPages(out, {source},
                         {{400, 400, {{0, 1, 0, 0, "boxsize {400 200} fitmethod clip position {0 100}"}}}}, writing);
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
        const SeenDocument seen = readOutput(out, writing);
        ASSERT_EQ(seen.pages.size(), 1u);
        EXPECT_EQ(annotationKinds(seen.pages[0]),
                  (std::vector<std::string>{"Square", "Widget:secret=42", "Widget:signature="}));
        EXPECT_EQ(seen.fieldCount, 2);
    }
}

// Links go to the output page where their target page was placed, in any
// order and across sources; a link whose target never comes goes, also when
// its page was written long before. Fields of two copies of one form keep
// their own values under names of their own.
TEST(AnnotationImport, LinksGoWhereTheirPagesWentAndFieldsKeepTheirValues)
{
    struct Document {
        std::vector<std::pair<int, int>> pages;  // (source, 1-based page) on each output page
        bool closeFirstSourceEarly = false;
    };
    struct Case {
        const char* name;
        Document document;
        std::vector<std::vector<std::string>> kinds;  // per output page
    };
    using tamvero::test::fixtureKinds;
    const Case cases[] = {
        {"two copies", {{{0, 1}, {0, 2}, {1, 1}, {1, 2}}},
         {fixtureKinds(0, {0, 1}), fixtureKinds(1, {0, 1}), fixtureKinds(0, {2, 3}, "+1"), fixtureKinds(1, {2, 3}, "+1")}},
        {"pages in reverse order", {{{0, 2}, {0, 1}}}, {fixtureKinds(1, {1, 0}), fixtureKinds(0, {1, 0})}},
        {"first page alone", {{{0, 1}}}, {fixtureKinds(0, {0, -1})}},
        {"second page alone", {{{0, 2}}}, {fixtureKinds(1, {-1, 0})}},
        {"second page after its source closed", {{{0, 1}, {1, 2}}, true},
         {fixtureKinds(0, {0, -1}), fixtureKinds(1, {-1, 1}, "+1")}},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            {
                Context ctx;
                beginOutput(ctx, out, writing);
                const std::string bytes = annotatedPdf();
                int documents[] = {ctx.openPdiData(bytes, "a", ""), ctx.openPdiData(bytes, "b", "")};
                for (auto [source, page] : c.document.pages) {
                    const int handle = ctx.openPdiPage(documents[source], page, "");
                    ctx.beginPage(612, 792);
                    ctx.fitPdiPage(handle, 0, 0, "adjustpage");
                    ctx.closePdiPage(handle);
                    ctx.endPage();
                    if (c.document.closeFirstSourceEarly && documents[0] >= 0) {
                        ctx.closePdi(documents[0]);
                        documents[0] = -1;
                    }
                }
                ctx.close();
            }
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const SeenDocument seen = readOutput(out, writing);
            ASSERT_EQ(seen.pages.size(), c.kinds.size());
            for (std::size_t p = 0; p < c.kinds.size(); ++p) {
                EXPECT_EQ(annotationKinds(seen.pages[p]), c.kinds[p]) << "page " << p + 1;
            }
            for (const auto& page : seen.pages)
                for (const auto& a : page.annotations)
                    if (a.subtype == "Widget") {
                        EXPECT_TRUE(a.inForm) << a.field;
                    }
        }
    }
}

// Each further copy of a form takes the next free suffix for its fields.
TEST(AnnotationImport, EveryCopyOfAFormKeepsFieldsOfItsOwn)
{
    Context ctx;
    ASSERT_EQ(ctx.beginDocument("", ""), 1);
    const std::string bytes = annotatedPdf();
    for (int copy = 0; copy < 3; ++copy) {
        const int source = ctx.openPdiData(bytes, "copy", "");
        const int handle = ctx.openPdiPage(source, 1, "");
        ctx.beginPage(612, 792);
        ctx.fitPdiPage(handle, 0, 0, "adjustpage");
        ctx.closePdiPage(handle);
        ctx.endPage();
        ctx.closePdi(source);
    }
    ctx.close();
    TempDir dir;
    writeFile(dir.file("out.pdf"), ctx.buffer());
    const SeenDocument seen = readOutput(dir.file("out.pdf"), Writing::PageByPage);
    ASSERT_EQ(seen.pages.size(), 3u);
    for (int copy = 0; copy < 3; ++copy)
        EXPECT_EQ(annotationKinds(seen.pages[static_cast<std::size_t>(copy)]),
                  fixtureKinds(0, {copy, -1}, copy == 0 ? "" : "+" + std::to_string(copy)));
}

// One page holds links of two sources that wait for their pages: the second
// source closes (while the page is open, or once it is written) before its
// page comes, so its link goes while the first's still waits, and then gets
// its page.
TEST(AnnotationImport, ALinkThatGoesLeavesTheLinksThatStillWaitOnItsPage)
{
    for (auto [writing, closeOnThePage] : {std::pair{Writing::PageByPage, false}, std::pair{Writing::PageByPage, true},
                                           std::pair{Writing::AtClose, false}, std::pair{Writing::AtClose, true}}) {
        SCOPED_TRACE(std::string("written ") + writingName(writing) +
                     (closeOnThePage ? ", closed on the page" : ", closed after it"));
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        {
            Context ctx;
            beginOutput(ctx, out, writing);
            const std::string bytes = annotatedPdf();
            const int first = ctx.openPdiData(bytes, "a", ""), second = ctx.openPdiData(bytes, "b", "");
            ctx.beginPage(1224, 792);
            for (auto [source, x] : {std::pair{first, 0.0}, std::pair{second, 612.0}}) {
                const int handle = ctx.openPdiPage(source, 1, "");
                ctx.fitPdiPage(handle, x, 0, "");
                ctx.closePdiPage(handle);
            }
            if (closeOnThePage)
                ctx.closePdi(second);
            ctx.endPage();
            if (!closeOnThePage)
                ctx.closePdi(second);
            const int handle = ctx.openPdiPage(first, 2, "");
            ctx.beginPage(612, 792);
            ctx.fitPdiPage(handle, 0, 0, "adjustpage");
            ctx.closePdiPage(handle);
            ctx.endPage();
            ctx.close();
        }
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
        const SeenDocument seen = readOutput(out, writing);
        ASSERT_EQ(seen.pages.size(), 2u);
        std::vector<std::string> both = fixtureKinds(0, {0, 1});
        for (const std::string& kind : fixtureKinds(0, {0, -1}, "+1"))
            both.push_back(kind);
        std::sort(both.begin(), both.end());
        EXPECT_EQ(annotationKinds(seen.pages[0]), both);
        EXPECT_EQ(annotationKinds(seen.pages[1]), fixtureKinds(1, {0, 1}));
    }
}

// Two forms whose fields share their names: each keeps its own value, the
// second's top-level fields renamed; its default appearances name its own
// font, renamed in /DR where the names clash (each form names another font
// /Helv); a source that needs its appearances made anew says so in the
// output.
TEST(AnnotationImport, FieldsOfTwoFormsKeepTheirOwnValuesAndResources)
{
    TempDir dir;
    const std::string out = dir.file("out.pdf");
    tamvero::test::AnnotatedPdfOptions second;
    second.nameValue = "Grace Hopper";
    second.needAppearances = true;
    second.font = "/Courier";
    writePlacedPages(out, {annotatedPdf(), annotatedPdf(second)},
                     {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{1, 1, 0, 0, "adjustpage"}}}}, Writing::PageByPage);
    EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
    const SeenDocument seen = tamvero::test::readAnnotations(out);
    ASSERT_EQ(seen.pages.size(), 2u);
    EXPECT_EQ(seen.resourceFonts, (std::vector<std::string>{"/Helv", "/Helv_1"}));
    EXPECT_TRUE(seen.needAppearances);
    std::vector<std::string> names;
    for (std::size_t p = 0; p < 2; ++p) {
        for (const auto& a : seen.pages[p].annotations) {
            if (a.subtype != "Widget")
                continue;
            names.push_back(a.field + "=" + a.value);
            EXPECT_EQ(a.defaultAppearance.rfind(p == 0 ? "/Helv " : "/Helv_1 ", 0), 0u)
                << a.field << ": " << a.defaultAppearance;
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"agree+1=/Yes", "agree=/Yes", "colour+1=Green", "colour=Green",
                                               "name+1=Grace Hopper", "name=Ada Lovelace",
                                               "shared+1=Both pages", "shared=Both pages"}));
}

// A button's jump to a later page waits for that page like a link; where the
// page never comes the button stays, without its jump. Where the pages that
// come were announced, a jump to one that does not is dropped at once and
// counted in the page's line.
TEST(AnnotationImport, AButtonKeepsItsJumpWhereItsPageIsPlaced)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R /Annots [5 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (next) /Rect [10 10 90 40] "
        "/A << /S /GoTo /D [4 0 R /XYZ 0 300 0] >> >>",
        "<< /Length 0 >>\nstream\n\nendstream",
    });
    struct Case {
        std::vector<int> pages;  // 1-based source pages, one per output page
        int target;              // where the button jumps; -1: it has no jump
    };
    for (const Case& c : {Case{{1, 2}, 1}, Case{{1}, -1}, Case{{2, 1}, 0}}) {
        for (bool announce : {false, true}) {
            for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
                SCOPED_TRACE(std::to_string(c.pages.size()) + " pages, written " + writingName(writing) +
                             (announce ? ", announced" : ""));
                TempDir dir;
                const std::string out = dir.file("out.pdf");
                std::vector<OutputPage> pages;
                for (int page : c.pages)
                    pages.push_back({0, 0, {{0, page, 0, 0, "adjustpage"}}});
                std::vector<std::string> warnings;
                writePlacedPages(out, {source}, pages, writing, &warnings, {}, announce);
                const std::string expectedLine =
                    announce && c.target < 0 ? "1 annotation kept without its jump to a page not in this file" : "";
                EXPECT_EQ(warnings[c.pages[0] == 1 ? 0 : 1], expectedLine);
                EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
                const SeenDocument seen = readOutput(out, writing);
                const auto& first = seen.pages[c.pages[0] == 1 ? 0 : 1];
                ASSERT_EQ(first.annotations.size(), 1u);
                EXPECT_EQ(first.annotations[0].field, "next");
                EXPECT_EQ(first.annotations[0].target, c.target);
                EXPECT_FALSE(first.annotations[0].targetDangles);
            }
        }
    }
}

// Values that the source holds in objects of their own (a link's address, a
// field's name and values, a comment's text) come out as those values, and a
// field whose name is such an object is still renamed where it clashes.
TEST(AnnotationImport, ValuesHeldInObjectsOfTheirOwnKeepTheirValues)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Annots [6 0 R 5 0 R 7 0 R] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T 8 0 R /V 9 0 R /DV 9 0 R /Rect [10 10 90 40] >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 50 90 80] /A << /S /URI /URI 10 0 R >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [10 90 30 110] /Contents 11 0 R >>",
        "(given)",
        "(Ada)",
        "(https://example.com/indirect)",
        "(a note)",
    });
    for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
        SCOPED_TRACE(writingName(writing));
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        writePlacedPages(out, {source, source},
                      {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{1, 1, 0, 0, "adjustpage"}}}}, writing);
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
        const SeenDocument seen = readOutput(out, writing);
        ASSERT_EQ(seen.pages.size(), 2u);
        EXPECT_EQ(annotationKinds(seen.pages[0]),
                  (std::vector<std::string>{"Link:https://example.com/indirect", "Text", "Widget:given=Ada"}));
        EXPECT_EQ(annotationKinds(seen.pages[1]),
                  (std::vector<std::string>{"Link:https://example.com/indirect", "Text", "Widget:given+1=Ada"}));
        for (const auto& page : seen.pages)
            for (const auto& a : page.annotations)
                if (a.subtype == "Text") {
                    EXPECT_EQ(a.contents, "a note");
                }
        EXPECT_EQ(seen.fieldCount, 2);
    }
}

// Annotations left out for damage are named in the page's warning line (how
// many, why); the page comes whole with the rest of them. A clean page has
// no line.
TEST(AnnotationImport, AnnotationsLeftOutForDamageAreNamed)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        "/Annots [5 0 R 6 0 R 7 0 R 42 0 R 17] >>",
        "<< /Length 10 >>\nstream\n0 0 m 9 9 l S\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] >>",
        "<< /Type /Annot /Subtype /Square /Rect [10 (ten) 60 60] >>",  // no usable /Rect
        "<< /Type /Annot /Subtype /Popup >>",                          // no /Rect at all
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Annots [5 0 R] >>",
    });
    for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
        SCOPED_TRACE(writingName(writing));
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        std::vector<std::string> warnings;
        writePlacedPages(out, {source}, twoPagesWhole(), writing, &warnings);
        // The missing object 42 and the number 17 are no annotations either.
        EXPECT_EQ(warnings, (std::vector<std::string>{"4 annotations left out: 4 cannot be read", ""}));
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
        const SeenDocument seen = readOutput(out, writing);
        ASSERT_EQ(seen.pages.size(), 2u);
        EXPECT_EQ(annotationKinds(seen.pages[0]), std::vector<std::string>{"Square"});
        EXPECT_NE(seen.pages[0].content.find("Do"), std::string::npos) << "the page's content is placed";
    }
}

// What a page lists beyond the bound of one page is left out and named:
// the first ones up to the bound come, the line says how many more there
// were and why. A page at the bound keeps all and has no line. (The bound
// is lowered here; its value in use is far above real files.)
TEST(AnnotationImport, AnnotationsBeyondTheBoundOfAPageAreNamed)
{
    constexpr int bound = 3;
    QPDF q;
    q.emptyPDF();
    for (int listed : {bound + 2, bound}) {
        QPDFObjectHandle page = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] /Resources << >> >>"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 m 9 9 l S"));
        auto annots = QPDFObjectHandle::newArray();
        for (int i = 0; i < listed; ++i)
            annots.appendItem(q.makeIndirectObject(QPDFObjectHandle::parse(
                "<< /Type /Annot /Subtype /Square /Rect [10 " + std::to_string(10 + 40 * i) + " 50 " +
                std::to_string(40 + 40 * i) + "] /Contents (" + std::to_string(i + 1) + ") >>")));
        page.replaceKey("/Annots", annots);
        q.addPage(page, false);
    }
    const std::string source = tamvero::test::writtenPdf(q);
    for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
        SCOPED_TRACE(writingName(writing));
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        std::vector<std::string> warnings;
        writePlacedPages(out, {source}, twoPagesWhole(), writing, &warnings,
                         [](Context& c) { c.impl().maxPageAnnotations = bound; });
        EXPECT_EQ(warnings, (std::vector<std::string>{"2 annotations left out: 2 beyond the 3 one page may hold", ""}));
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
        const SeenDocument seen = readOutput(out, writing);
        ASSERT_EQ(seen.pages.size(), 2u);
        for (const auto& page : seen.pages) {
            std::vector<std::string> contents;
            for (const auto& a : page.annotations)
                contents.push_back(a.contents);
            EXPECT_EQ(contents, (std::vector<std::string>{"1", "2", "3"}));
        }
    }
}

// A fault of the copy itself (not of one annotation), before any copy is
// made or once they are made, costs the page its annotations, never the
// page or the document: the page comes with its content, its line says how
// many of its annotations did not come, the other pages keep theirs (links
// to the page included), and the document is written whole.
TEST(AnnotationImport, AFaultOfTheWholeCopyLeavesThePageWithItsContent)
{
    using Step = ContextImpl::AnnotationCopyStep;
    const std::string source = annotatedPdf();
    for (Step step : {Step::Begun, Step::Copied}) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(step == Step::Begun ? "begun" : "copied") + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> warnings;
            writePlacedPages(out, {source}, twoPagesWhole(), writing, &warnings, [step](Context& c) {
                // At that step of the first page's copy.
                c.impl().annotationCopyFault = [step, faulty = true](Step at) mutable {
                    if (faulty && at == step) {
                        faulty = false;
                        throw std::runtime_error("a fault of the copy");
                    }
                };
            });
            const std::string lost = std::to_string(fixtureAnnotationsOf(0).size());
            EXPECT_EQ(warnings,
                      (std::vector<std::string>{"the annotations cannot all be copied: " + lost + " left out", ""}));
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const SeenDocument seen = readOutput(out, writing);
            ASSERT_EQ(seen.pages.size(), 2u);
            EXPECT_EQ(annotationKinds(seen.pages[0]), std::vector<std::string>{});
            EXPECT_EQ(seen.pages[0].placements.size(), 1u) << "the page's content is placed";
            EXPECT_EQ(annotationKinds(seen.pages[1]), fixtureKinds(1, {0, 1}));
            QPDF written;
            written.processFile(out.c_str(), passwordOf(writing).c_str());
            EXPECT_EQ(tamvero::test::fieldsOnNoPage(written), std::vector<std::string>{})
                << "the page's fields go with its widgets";
        }
    }
}

// A real viewer's test page holds 32 768 links: every one comes, with no
// warning line.
TEST(AnnotationImport, APageOfTensOfThousandsOfLinksKeepsThemAll)
{
    constexpr int links = 32768;
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle page = q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 1024 1024] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 m 1 1 l S"));
    auto annots = QPDFObjectHandle::newArray();
    for (int i = 0; i < links; ++i) {
        const double x = (i % 256) * 4.0, y = (i / 256) * 8.0;
        QPDFObjectHandle link = QPDFObjectHandle::newDictionary();
        link.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        link.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
        link.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(x, y, x + 3, y + 7)));
        link.replaceKey("/A", QPDFObjectHandle::parse("<< /S /URI /URI (https://example.com/" + std::to_string(i) +
                                                      ") >>"));
        annots.appendItem(q.makeIndirectObject(link));
    }
    page.replaceKey("/Annots", annots);
    q.addPage(page, false);
    const std::string source = tamvero::test::writtenPdf(q);

    TempDir dir;
    const std::string out = dir.file("out.pdf");
    Context c;
    ASSERT_EQ(c.beginDocument(out, ""), 1);
    const int document = c.openPdiData(source, "links", "");
    const int handle = c.openPdiPage(document, 1, "");
    c.beginPage(1024, 1024);
    c.fitPdiPage(handle, 0, 0, "adjustpage");
    EXPECT_EQ(c.pageImportWarning(), "");
    c.closePdiPage(handle);
    c.endPage();
    c.close();

    QPDF written;
    written.processFile(out.c_str());
    std::vector<QPDFObjectHandle> pages = written.getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    QPDFObjectHandle copied = pages[0].getKey("/Annots");
    ASSERT_EQ(copied.getArrayNItems(), links);
    EXPECT_EQ(copied.getArrayItem(links - 1).getKey("/A").getKey("/URI").getUTF8Value(),
              "https://example.com/" + std::to_string(links - 1));
}

namespace {

// The annotations of the only page of `path` (written page by page).
std::vector<QPDFObjectHandle> annotationsOfPage(QPDF& q, const std::string& path, std::size_t page = 0)
{
    q.processFile(path.c_str());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    if (pages.size() <= page)
        return {};
    QPDFObjectHandle annots = pages[page].getKey("/Annots");
    return annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
}

std::vector<double> numbersOf(QPDFObjectHandle array)
{
    std::vector<double> v;
    for (QPDFObjectHandle& item : array.getArrayAsVector())
        v.push_back(item.getNumericValue());
    return v;
}

}  // namespace

// A widget's content turns with a turned placement, as a reader draws it
// anew: /MK /R gains the placement's turn, whether /MK is the widget's own
// dictionary or one it shares with another widget.
TEST(AnnotationImport, AWidgetsContentTurnsWithItsPlacement)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (own) /Rect [10 10 60 40] /MK << /R 90 /CA (a) >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (shared) /Rect [70 10 120 40] /MK 7 0 R >>",
        "<< /CA (b) >>",
    });
    struct Case {
        const char* orientate;
        long long own, shared;  // /MK /R of the copies
    };
    const Case cases[] = {{"north", 90, 0}, {"west", 180, 90}, {"south", 270, 180}, {"east", 0, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientate);
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        writePlacedPages(out, {source},
                      {{400, 400, {{0, 1, 0, 0, std::string("boxsize {400 400} fitmethod meet orientate ") + c.orientate}}}},
                      Writing::PageByPage);
        QPDF q;
        std::vector<QPDFObjectHandle> annots = annotationsOfPage(q, out);
        ASSERT_EQ(annots.size(), 2u);
        for (QPDFObjectHandle& a : annots) {
            QPDFObjectHandle r = a.getKey("/MK").getKey("/R");
            const long long expected = a.getKey("/T").getUTF8Value() == "own" ? c.own : c.shared;
            EXPECT_EQ(r.isInteger() ? r.getIntValue() : 0, expected) << a.getKey("/T").getUTF8Value();
            EXPECT_TRUE(a.getKey("/MK").getKey("/CA").isString()) << "the rest of /MK stays";
        }
    }
}

// The sources' /SigFlags (signatures exist, append only) come into the
// output's form, joined.
TEST(AnnotationImport, SignatureFlagsOfTheSourcesAreCarried)
{
    auto signedForm = [](int flags) {
        return makeRawPdf({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags " + std::to_string(flags) +
                " >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Annots [5 0 R] >>",
            "<< /Length 0 >>\nstream\n\nendstream",
            "<< /Type /Annot /Subtype /Widget /FT /Sig /T (signature) /Rect [10 10 60 40] >>",
        });
    };
    struct Case {
        std::vector<int> flags;
        long long expected;
    };
    for (const Case& c : {Case{{3}, 3}, Case{{1, 2}, 3}, Case{{2, 2}, 2}}) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::to_string(c.expected) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> sources;
            std::vector<OutputPage> pages;
            for (int flags : c.flags) {
                pages.push_back({0, 0, {{static_cast<int>(sources.size()), 1, 0, 0, "adjustpage"}}});
                sources.push_back(signedForm(flags));
            }
            writePlacedPages(out, sources, pages, writing);
            QPDF q;
            q.processFile(out.c_str(), passwordOf(writing).c_str());
            QPDFObjectHandle sigFlags = q.getRoot().getKey("/AcroForm").getKey("/SigFlags");
            ASSERT_TRUE(sigFlags.isInteger());
            EXPECT_EQ(sigFlags.getIntValue(), c.expected);
        }
    }
}

// A popup is its parent's note: cut off with its parent by the cell, it goes
// too, even where it lies inside the cell; with its parent kept it stays,
// even where it lies outside.
TEST(AnnotationImport, APopupGoesAndStaysWithItsParent)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R "
        "/Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        // Lies in the top half, which the cell leaves out; its popup in the bottom half.
        "<< /Type /Annot /Subtype /Text /Rect [10 300 30 320] /Contents (cut off) /Popup 6 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [10 10 110 60] /Parent 5 0 R >>",
        // Lies in the bottom half; its popup in the top half.
        "<< /Type /Annot /Subtype /Text /Rect [200 10 220 30] /Contents (kept) /Popup 8 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [200 300 300 350] /Parent 7 0 R >>",
    });
    TempDir dir;
    const std::string out = dir.file("out.pdf");
    // The cell keeps y 0 .. 200 of the page.
    writePlacedPages(out, {source}, {{400, 400, {{0, 1, 0, 0, "boxsize {400 200} fitmethod clip position {0 0}"}}}},
                  Writing::PageByPage);
    EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
    QPDF q;
    std::vector<QPDFObjectHandle> annots = annotationsOfPage(q, out);
    ASSERT_EQ(annots.size(), 2u);
    EXPECT_EQ(annots[0].getKey("/Contents").getUTF8Value(), "kept");
    EXPECT_TRUE(annots[1].getKey("/Subtype").isNameAndEquals("/Popup"));
    EXPECT_EQ(annots[1].getKey("/Parent").getObjGen(), annots[0].getObjGen());
    EXPECT_EQ(annots[0].getKey("/Popup").getObjGen(), annots[1].getObjGen());
}

// /RD (the inner rectangle's distances from /Rect, left bottom right top)
// follows the placement: a quarter turn counter-clockwise moves each side's
// distance to the next side, a scale scales them.
TEST(AnnotationImport, TheInnerRectangleOfAnAnnotationFollowsThePlacement)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R /Annots [5 0 R] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [100 100 200 160] /RD [1 2 3 4] >>",
    });
    struct Case {
        const char* options;
        std::vector<double> rd;
    };
    const Case cases[] = {
        {"adjustpage", {1, 2, 3, 4}},
        {"scale 0.5", {0.5, 1, 1.5, 2}},
        {"boxsize {400 400} fitmethod meet orientate west", {4, 1, 2, 3}},
        {"boxsize {400 400} fitmethod meet orientate south", {3, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        writePlacedPages(out, {source}, {{400, 400, {{0, 1, 0, 0, c.options}}}}, Writing::PageByPage);
        QPDF q;
        std::vector<QPDFObjectHandle> annots = annotationsOfPage(q, out);
        ASSERT_EQ(annots.size(), 1u);
        const std::vector<double> rd = numbersOf(annots[0].getKey("/RD"));
        ASSERT_EQ(rd.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(rd[i], c.rd[i], 0.01) << "side " << i;
        }
    }
}

// Once writing a page failed, the pages after it are not written: the links
// of each that wait for a later page end with it, and never reach into the
// next page's /Annots (whose objects are gone by then). The target page
// coming at last settles them cleanly; the document fails at close with
// the write error and leaves the old target.
// In a child, under a file size limit: writes the source's first page 40
// times and then its second into the target; 0 where the pages went without
// a warning and the close failed with the write error.
TAMVERO_CHILD_FUNCTION(placeLinkedPagesOverFileSizeLimit)(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return 7;
    const std::string& target = args[0];
    const std::string source = readFile(args[1]);
    if (!limitFileSize(8192))
        return 8;
    Context c;
    if (c.beginDocument(target, "") != 1)
        return 2;
    const int document = c.openPdiData(source, "form", "");
    auto place = [&](int n) {
        const int page = c.openPdiPage(document, n, "");
        c.beginPage(612, 792);
        c.fitPdiPage(page, 0, 0, "adjustpage");
        const bool clean = c.pageImportWarning().empty();
        c.closePdiPage(page);
        c.endPage();
        return clean;
    };
    // Every first page's link to the second page waits; the file outgrows
    // its limit within the first pages (about 300 bytes each).
    for (int i = 0; i < 40; ++i)
        if (!place(1))
            return 3;
    if (!place(2))
        return 4;  // settling the waiting links failed
    try {
        c.close();
    } catch (const Error& e) {
        return e.number() == errc::WriteFailed ? 0 : 5;
    }
    return 6;
}

TEST(AnnotationImport, LinksOfPagesNotWrittenEndWithTheirPages)
{
    TempDir dir;
    const std::string target = dir.file("out.pdf");
    writeFile(target, "old");
    TempDir sourceDir;  // apart, so that the target's folder holds the target alone
    const std::string source = sourceDir.file("annotated.pdf");
    writeFile(source, annotatedPdf());
    EXPECT_EQ(tamvero::test::runChild("placeLinkedPagesOverFileSizeLimit", {target, source}),
              tamvero::test::ChildEnd::exited(0));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.pdf"});
}

// Fields that rely on /NeedAppearances are drawn anew by the readers, their
// text at the size their /DA gives within their placed /Rect: four pages of
// a form on one sheet (each at half its size) draw as a form made at half
// the size, its /DA size halved, drawn on the same sheet, in poppler and in
// MuPDF alike.
TEST(AnnotationImport, FieldsDrawnAnewKeepTheirSizeInAScaledLayout)
{
    // A form of `width` x `height` with one text field, its text set at
    // `size` points by the form's /DA, which the field inherits.
    const auto form = [](double width, double height, int size) {
        const auto number = [](double v) { return pdfNumber(v); };
        const double k = width / 400;
        return makeRawPdf({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true "
            "/DR << /Font << /Helv 5 0 R >> >> /DA (/Helv " + std::to_string(size) + " Tf 0 g) >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width) + " " + number(height) +
                "] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (WWWWWW) /F 4 /Rect [" + number(20 * k) + " " +
                number(100 * k) + " " + number(380 * k) + " " + number(200 * k) + "] >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        });
    };
    const std::string full = form(400, 300, 60), half = form(200, 150, 30);
    const auto fourUp = [](const std::string& options) {
        return OutputPage{400, 300, {{0, 1, 0, 0, options}, {0, 1, 200, 0, options}, {0, 1, 0, 150, options},
                                     {0, 1, 200, 150, options}}};
    };
    TempDir dir;
    const std::string scaled = dir.file("scaled.pdf"), made = dir.file("made.pdf");
    writePlacedPages(scaled, {full}, {fourUp("boxsize {200 150} fitmethod meet")}, Writing::PageByPage);
    writePlacedPages(made, {half}, {fourUp("boxsize {200 150} fitmethod meet")}, Writing::PageByPage);
    for (tamvero::test::Reader reader : {tamvero::test::Reader::Poppler, tamvero::test::Reader::MuPdf}) {
        SCOPED_TRACE(reader == tamvero::test::Reader::Poppler ? "poppler" : "MuPDF");
        EXPECT_LT(tamvero::test::renderDifference(reader, scaled, 1, made, 1), 0.002);
    }
}
