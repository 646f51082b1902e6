// The transparency groups of imported pages: the pages placed on one output
// page leave their groups to the output page when they agree on them, and
// then draw as their sources do (poppler draws hairlines inside a group of
// a form faint grey); where one group of the output page could draw
// otherwise, each keeps its group on the form that draws it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"
#include "support/groupedpdf.h"

using namespace pdfengine::test;
using tamvero::test::groupedFormPdf;

namespace {

// Page `page` of source 0 as an output page of its own; page `page` of
// `source` fitted into a square box of `size` at (x, y).
Placement whole(int page) { return {0, page, 0, 0, "adjustpage"}; }
Placement cell(int source, int page, double x, double y, double size)
{
    return {source, page, x, y, "boxsize {" + std::to_string(size) + " " + std::to_string(size) + "} fitmethod meet"};
}

}  // namespace

TEST(PageGroup, PagesPlacedAloneOrSideBySideLeaveTheirGroupsToTheOutputPageAndDrawAsTheirSources)
{
    // Sources: the form with its group, the same without it (the drawing
    // every output must match, placed the same), with a group blending in
    // another colour space, with a knockout group.
    const std::vector<std::string> grouped{groupedFormPdf(tamvero::test::kRgbPageGroup),
                                           groupedFormPdf(tamvero::test::kCmykPageGroup),
                                           groupedFormPdf(tamvero::test::kKnockoutPageGroup), groupedFormPdf("")};
    const std::vector<std::string> reference{groupedFormPdf(""), groupedFormPdf(""), groupedFormPdf(""),
                                             groupedFormPdf("")};
    struct Case {
        const char* name;
        std::vector<OutputPage> pages;
        std::vector<std::string> holders;
        bool drawsAsReference;  // every output page renders as the groupless source placed the same
    };
    const Case cases[] = {
        {"a page of its own, twice", {{0, 0, {whole(1)}}, {0, 0, {whole(1)}}}, {"page", "page"}, true},
        {"two to a sheet", {{400, 200, {cell(0, 1, 0, 0, 200), cell(0, 1, 200, 0, 200)}}}, {"page"}, true},
        {"four to a sheet, the transparency page among them",
         {{200, 200,
           {cell(0, 1, 0, 100, 100), cell(0, 2, 100, 100, 100), cell(0, 1, 0, 0, 100), cell(0, 2, 100, 0, 100)}}},
         {"page"},
         true},
        {"turned in a box",
         {{200, 200, {{0, 1, 0, 0, "boxsize {200 200} fitmethod meet orientate west"}}},
          {200, 200, {{0, 2, 0, 0, "boxsize {200 200} fitmethod meet orientate south"}}}},
         {"page", "page"},
         true},
        {"a page of its own, then on a sheet", {{0, 0, {whole(1)}}, {400, 200, {cell(0, 1, 0, 0, 200)}}},
         {"page", "page"},
         true},
        // One group of the output page could draw otherwise: each keeps its
        // own, also the pages placed before the one that rules it out.
        {"beside a group of another colour space", {{400, 200, {cell(0, 1, 0, 0, 200), cell(1, 1, 200, 0, 200)}}},
         {"formform"},
         false},
        {"written on a page of its own, then beside a group of another colour space",
         {{0, 0, {whole(1)}}, {400, 200, {cell(0, 1, 0, 0, 200), cell(1, 1, 200, 0, 200)}}},
         {"page", "formform"},
         false},
        {"beside a knockout group", {{400, 200, {cell(0, 1, 0, 0, 200), cell(2, 1, 200, 0, 200)}}}, {"formform"},
         false},
        {"a knockout group of its own", {{0, 0, {{2, 1, 0, 0, "adjustpage"}}}}, {"form"}, false},
        {"after a page without a group", {{400, 200, {cell(3, 1, 0, 0, 200), cell(0, 1, 200, 0, 200)}}}, {"form"},
         false},
        {"before a page without a group", {{400, 200, {cell(0, 1, 0, 0, 200), cell(3, 1, 200, 0, 200)}}}, {"form"},
         false},
        {"overlapping", {{300, 200, {cell(0, 2, 0, 0, 200), cell(0, 2, 100, 0, 200)}}}, {"form"}, false},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf"), expected = dir.file("expected.pdf");
            writePlacedPages(out, grouped, c.pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(tamvero::test::groupHolders(plain), c.holders);
            if (!c.drawsAsReference || writing == Writing::AtClose)
                continue;  // the placements draw the same whichever way the document is written
            writePlacedPages(expected, reference, c.pages, Writing::PageByPage);
            for (int p = 1; p <= static_cast<int>(c.pages.size()); ++p) {
                EXPECT_LT(tamvero::test::renderDifference(expected, p, plain, p), 0.002) << "page " << p;
            }
        }
    }
}

TEST(PageGroup, APagePlacedOverWhatElseThePageDrawsKeepsItsGroupOnItsForm)
{
    // The engine's own drawing before a placed page (here a save and a
    // translation, which any drawing of the caller may be) could lie beneath
    // it: the page's blend modes must meet its group's empty backdrop.
    const std::string source = groupedFormPdf(tamvero::test::kRgbPageGroup);
    struct Case {
        const char* name;
        bool beforeFirst;  // drawn before the first placed page, else between the two
    };
    for (const Case& c : {Case{"before the first", true}, Case{"between two", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        {
            pdfengine::Context context;
            beginOutput(context, out, Writing::PageByPage);
            const int document = context.openPdiData(source, "source", "");
            ASSERT_GE(document, 0) << context.errmsg();
            context.beginPage(400, 200);
            for (double x : {0.0, 200.0}) {
                if (c.beforeFirst == (x == 0)) {
                    context.save();
                    context.translate(0, 0);
                    context.restore();
                }
                const int page = context.openPdiPage(document, 1, "");
                ASSERT_GE(page, 0) << context.errmsg();
                context.fitPdiPage(page, x, 0, "boxsize {200 200} fitmethod meet");
                context.closePdiPage(page);
            }
            context.endPage();
            context.close();
        }
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
        EXPECT_EQ(tamvero::test::groupHolders(out), std::vector<std::string>{"form"});
    }
}

TEST(PageGroup, APageWhoseSourceIsClosedGetsItsGroupBackWhenALaterPageRulesTheOutputPagesGroupOut)
{
    // A build closes each source once its pages are placed, while the sheet
    // they share is still open: the same sheet with its sources kept open
    // is what it must draw.
    const std::string sources[] = {groupedFormPdf(tamvero::test::kRgbPageGroup),
                                   groupedFormPdf(tamvero::test::kCmykPageGroup)};
    const auto writeSheet = [&sources](const std::string& path, Writing writing, bool closeEachSource) {
        pdfengine::Context context;
        beginOutput(context, path, writing);
        context.beginPage(400, 200);
        for (int s = 0; s < 2; ++s) {
            const int document = context.openPdiData(sources[s], "source", "");
            ASSERT_GE(document, 0) << context.errmsg();
            const int page = context.openPdiPage(document, 2, "");  // the transparency page: much to draw
            ASSERT_GE(page, 0) << context.errmsg();
            context.fitPdiPage(page, 200.0 * s, 0, "boxsize {200 200} fitmethod meet");
            context.closePdiPage(page);
            if (closeEachSource)
                context.closePdi(document);
        }
        context.endPage();
        context.close();
    };
    for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
        SCOPED_TRACE(writingName(writing));
        TempDir dir;
        const std::string closed = dir.file("closed.pdf"), open = dir.file("open.pdf");
        writeSheet(closed, writing, true);
        writeSheet(open, writing, false);
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(closed, passwordOf(writing)), "");
        const std::string plain = plainCopy(closed, writing);
        EXPECT_EQ(tamvero::test::groupHolders(plain), std::vector<std::string>{"formform"});
        EXPECT_LT(tamvero::test::renderDifference(plainCopy(open, writing), 1, plain, 1), 0.002);
    }
}
