// Annotations of imported pages: they come out with the page, moved with its
// placement (turned, scaled, in a cell, clipped), links go where their
// target pages went or go away, form fields keep their values and join the
// output's form, whether the document is written page by page or at close.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "support/annotatedpdf.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::test::annotatedPdf;
using tamvero::test::annotationKinds;
using tamvero::test::fixtureAnnotationsOf;
using tamvero::test::fixtureKinds;
using tamvero::test::SeenDocument;

namespace {

// A document written page by page, or at close (security makes it so).
enum class Writing { PageByPage, AtClose };

const char* writingName(Writing w) { return w == Writing::PageByPage ? "page by page" : "at close"; }
std::string passwordOf(Writing w) { return w == Writing::PageByPage ? std::string() : std::string("open"); }

// One page of the output: its size (0: taken from the placed page) and the
// pages placed on it: (source index, 1-based page, x, y, fit options).
struct Placement {
    int source;
    int page;
    double x, y;
    std::string options;
};
struct OutputPage {
    double width = 0, height = 0;
    std::vector<Placement> placements;
};

// Begins the output document `path`, written as `writing` says.
void beginOutput(Context& c, const std::string& path, Writing writing)
{
    if (writing == Writing::AtClose)
        c.setParameter("userpassword", passwordOf(writing));
    ASSERT_EQ(c.beginDocument(path, ""), 1) << c.errmsg();
}

// Writes the pages into `path`, each source opened once for the whole document.
void writeDocument(const std::string& path, const std::vector<std::string>& sources,
                   const std::vector<OutputPage>& pages, Writing writing)
{
    Context c;
    beginOutput(c, path, writing);
    std::vector<int> documents;
    for (const std::string& bytes : sources) {
        documents.push_back(c.openPdiData(bytes, "source", ""));
        ASSERT_GE(documents.back(), 0) << c.errmsg();
    }
    for (const OutputPage& page : pages) {
        c.beginPage(page.width > 0 ? page.width : 100, page.height > 0 ? page.height : 100);
        for (const Placement& p : page.placements) {
            const int handle = c.openPdiPage(documents.at(static_cast<std::size_t>(p.source)), p.page, "");
            ASSERT_GE(handle, 0) << c.errmsg();
            c.fitPdiPage(handle, p.x, p.y, p.options);
            c.closePdiPage(handle);
        }
        c.endPage();
    }
    c.close();
}

// Reads an output written with a user password.
SeenDocument readOutput(const std::string& path, Writing writing)
{
    if (writing == Writing::PageByPage)
        return tamvero::test::readAnnotations(path);
    QPDF q;
    q.processFile(path.c_str(), passwordOf(writing).c_str());
    const std::string plain = path + ".plain.pdf";  // the writer keeps the name until it writes
    QPDFWriter w(q, plain.c_str());
    w.setPreserveEncryption(false);
    w.write();
    return tamvero::test::readAnnotations(plain);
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
            writeDocument(out, {readFile(source)},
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
            writeDocument(out, {annotatedPdf()}, c.pages, writing);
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
            writeDocument(out, {annotatedPdf()},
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
        writeDocument(out, {source}, {{400, 400, {{0, 1, 0, 0, "boxsize {400 200} fitmethod clip position {0 100}"}}}},
                      writing);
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
// font, renamed in /DR where the names clash; a source that needs its
// appearances made anew says so in the output.
TEST(AnnotationImport, FieldsOfTwoFormsKeepTheirOwnValuesAndResources)
{
    TempDir dir;
    const std::string out = dir.file("out.pdf");
    tamvero::test::AnnotatedPdfOptions second;
    second.nameValue = "Grace Hopper";
    second.needAppearances = true;
    writeDocument(out, {annotatedPdf(), annotatedPdf(second)},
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
// page never comes the button stays, without its jump.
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
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::to_string(c.pages.size()) + " pages, written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            std::vector<OutputPage> pages;
            for (int page : c.pages)
                pages.push_back({0, 0, {{0, page, 0, 0, "adjustpage"}}});
            writeDocument(out, {source}, pages, writing);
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
