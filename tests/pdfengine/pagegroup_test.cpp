// The transparency groups of imported pages: the pages placed on one output
// page leave their groups to the output page when they agree on them, and
// then draw as their sources do (poppler draws hairlines inside a group of
// a form faint grey); where one group of the output page could draw
// otherwise, each keeps its group on the form that draws it. Opaque images
// beside them draw the same either way.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdfengine/context.h"
#include "image_testsupport.h"
#include "imagefixtures.h"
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
    // Sources: the form with a group that does not say it is isolated (a
    // page group is all the same), with a group blending in another colour
    // space, with a knockout group, without a group.
    const std::vector<std::string> groups{tamvero::test::kUnmarkedRgbPageGroup, tamvero::test::kCmykPageGroup,
                                          tamvero::test::kKnockoutPageGroup, ""};
    // How each output page must draw, placed the same: as the groupless
    // sources (where the output page carries the group), or as the sources
    // drawing their content through forms with their groups made isolated
    // (where each form keeps its group).
    enum Drawing { AsGroupless, AsIsolatedForms };
    std::vector<std::string> grouped, groupless, isolatedForms;
    for (const std::string& group : groups) {
        grouped.push_back(groupedFormPdf(group));
        groupless.push_back(groupedFormPdf(""));
        isolatedForms.push_back(tamvero::test::groupedFormPdfInIsolatedForms(group));
    }
    struct Case {
        const char* name;
        std::vector<OutputPage> pages;
        std::vector<std::string> holders;
        std::vector<Drawing> drawings;  // one an output page
    };
    const Case cases[] = {
        {"a page of its own, twice", {{0, 0, {whole(1)}}, {0, 0, {whole(1)}}}, {"page", "page"},
         {AsGroupless, AsGroupless}},
        {"two to a sheet", {{400, 200, {cell(0, 1, 0, 0, 200), cell(0, 1, 200, 0, 200)}}}, {"page"}, {AsGroupless}},
        {"four to a sheet, the transparency page among them",
         {{200, 200,
           {cell(0, 1, 0, 100, 100), cell(0, 2, 100, 100, 100), cell(0, 1, 0, 0, 100), cell(0, 2, 100, 0, 100)}}},
         {"page"},
         {AsGroupless}},
        {"turned in a box",
         {{200, 200, {{0, 1, 0, 0, "boxsize {200 200} fitmethod meet orientate west"}}},
          {200, 200, {{0, 2, 0, 0, "boxsize {200 200} fitmethod meet orientate south"}}}},
         {"page", "page"},
         {AsGroupless, AsGroupless}},
        {"a page of its own, then on a sheet", {{0, 0, {whole(1)}}, {400, 200, {cell(0, 1, 0, 0, 200)}}},
         {"page", "page"},
         {AsGroupless, AsGroupless}},
        // One group of the output page could draw otherwise: each keeps its
        // own, also the pages placed before the one that rules it out.
        {"beside a group of another colour space", {{400, 200, {cell(0, 2, 0, 0, 200), cell(1, 2, 200, 0, 200)}}},
         {"formform"},
         {AsIsolatedForms}},
        {"written on a page of its own, then beside a group of another colour space",
         {{0, 0, {whole(2)}}, {400, 200, {cell(0, 2, 0, 0, 200), cell(1, 2, 200, 0, 200)}}},
         {"page", "formform"},
         {AsGroupless, AsIsolatedForms}},
        {"beside a knockout group", {{400, 200, {cell(0, 2, 0, 0, 200), cell(2, 2, 200, 0, 200)}}}, {"formform"},
         {AsIsolatedForms}},
        {"a knockout group of its own", {{0, 0, {{2, 2, 0, 0, "adjustpage"}}}}, {"form"}, {AsIsolatedForms}},
        {"after a page without a group", {{400, 200, {cell(3, 2, 0, 0, 200), cell(0, 2, 200, 0, 200)}}}, {"form"},
         {AsIsolatedForms}},
        {"before a page without a group", {{400, 200, {cell(0, 2, 0, 0, 200), cell(3, 2, 200, 0, 200)}}}, {"form"},
         {AsIsolatedForms}},
        // The later page's multiplying colour lies over the earlier page: in
        // its isolated group it meets nothing of it.
        {"overlapping", {{300, 200, {cell(0, 2, 0, 0, 200), cell(0, 2, 100, 0, 200)}}}, {"form"}, {AsIsolatedForms}},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            writePlacedPages(out, grouped, c.pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(tamvero::test::groupHolders(plain), c.holders);
            if (writing == Writing::AtClose)
                continue;  // the placements draw the same whichever way the document is written
            const std::string expected[] = {dir.file("groupless.pdf"), dir.file("isolated.pdf")};
            writePlacedPages(expected[AsGroupless], groupless, c.pages, Writing::PageByPage);
            writePlacedPages(expected[AsIsolatedForms], isolatedForms, c.pages, Writing::PageByPage);
            for (int p = 1; p <= static_cast<int>(c.pages.size()); ++p) {
                const std::string& reference = expected[c.drawings.at(static_cast<std::size_t>(p - 1))];
                for (auto [reader, name] : {std::pair{tamvero::test::Reader::Poppler, "poppler"},
                                            std::pair{tamvero::test::Reader::MuPdf, "MuPDF"}}) {
                    EXPECT_LT(tamvero::test::renderDifference(reader, reference, p, plain, p), 0.002)
                        << "page " << p << " drawn by " << name;
                }
            }
        }
    }
}

TEST(PageGroup, APagePlacedOverWhatElseThePageDrawsKeepsItsGroupOnItsForm)
{
    // The engine's own drawing before a placed page (here a save and a
    // translation, which any drawing of the caller may be) could lie beneath
    // it: the page's blend modes must meet its group's empty backdrop. An
    // opaque photo beside the pages drawn after it changes nothing of that.
    const std::string source = groupedFormPdf(tamvero::test::kRgbPageGroup);
    struct Case {
        const char* name;
        bool beforeFirst;  // drawn before the first placed page, else between the two
        bool photoAfterIt;
    };
    for (const Case& c : {Case{"before the first", true, false}, Case{"between two", false, false},
                          Case{"before the first, a photo after it", true, true},
                          Case{"between two, a photo after it", false, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir.file("out.pdf"), photo = dir.file("photo.jpg");
        writeJpeg(photo, {});
        {
            pdfengine::Context context;
            beginOutput(context, out, Writing::PageByPage);
            const int document = context.openPdiData(source, "source", "");
            ASSERT_GE(document, 0) << context.errmsg();
            const int image = context.loadImage("jpeg", photo, "");
            ASSERT_GE(image, 0) << context.errmsg();
            context.beginPage(600, 200);
            for (double x : {0.0, 200.0}) {
                if (c.beforeFirst == (x == 0)) {
                    context.save();
                    context.translate(0, 0);
                    context.restore();
                    if (c.photoAfterIt)
                        context.fitImage(image, 400, 0, "boxsize {200 200} fitmethod meet");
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

namespace {

// One drawing of a test sheet, in the order of the sheet: page 1 of source
// `source`, or (`source` -1) image file `image`, fitted into a square box of
// `size` points at (x, y).
struct SheetDrawing {
    int source;
    int image;
    double x, y, size;
};
SheetDrawing pageAt(int source, double x) { return {source, -1, x, 0, 200}; }
SheetDrawing imageAt(int image, double x, double y = 0, double size = 200) { return {-1, image, x, y, size}; }

// A sheet of `width` x 200 points drawing `drawings` of `sources` and
// `images` (files, their type by their names).
void writeMixedSheet(const std::string& path, const std::vector<std::string>& sources,
                     const std::vector<std::string>& images, double width, const std::vector<SheetDrawing>& drawings,
                     Writing writing)
{
    pdfengine::Context context;
    beginOutput(context, path, writing);
    std::vector<int> documents, loaded;
    for (const std::string& bytes : sources) {
        documents.push_back(context.openPdiData(bytes, "source", ""));
        ASSERT_GE(documents.back(), 0) << context.errmsg();
    }
    for (const std::string& file : images) {
        loaded.push_back(context.loadImage(typeByName(file), file, ""));
        ASSERT_GE(loaded.back(), 0) << context.errmsg();
    }
    context.beginPage(width, 200);
    for (const SheetDrawing& d : drawings) {
        const std::string box = "boxsize {" + std::to_string(d.size) + " " + std::to_string(d.size) + "} fitmethod meet";
        if (d.source < 0) {
            context.fitImage(loaded.at(static_cast<std::size_t>(d.image)), d.x, d.y, box);
            continue;
        }
        const int page = context.openPdiPage(documents.at(static_cast<std::size_t>(d.source)), 1, "");
        ASSERT_GE(page, 0) << context.errmsg();
        context.fitPdiPage(page, d.x, d.y, box);
        context.closePdiPage(page);
    }
    context.endPage();
    context.close();
}

}  // namespace

TEST(PageGroup, OpaqueImagesBesideThePagesOfASheetLeaveTheirGroupToTheSheet)
{
    // Sources with groups blending in RGB, CMYK and an ICCBased space, and
    // the same without a group: the drawing every sheet that carries the
    // group must match, placed the same beside the same images.
    const std::vector<std::string> grouped{groupedFormPdf(tamvero::test::kRgbPageGroup),
                                           groupedFormPdf(tamvero::test::kCmykPageGroup),
                                           groupedFormPdf(tamvero::test::kIccPageGroup)};
    const std::vector<std::string> reference(3, groupedFormPdf(""));
    TempDir dir;
    enum Image { RgbPhoto, GrayPhoto, CmykPhoto, TurnedPhoto, AlphaPng, KeyedPng };
    const std::vector<std::string> images{dir.file("rgb.jpg"),    dir.file("gray.jpg"),  dir.file("cmyk.jpg"),
                                          dir.file("turned.jpg"), dir.file("alpha.png"), dir.file("keyed.png")};
    writeJpeg(images[RgbPhoto], {});
    writeJpeg(images[GrayPhoto], {.components = 1});
    writeJpeg(images[CmykPhoto], {.components = 4});
    writeJpeg(images[TurnedPhoto], {.exifOrientation = 6});
    writePng(images[AlphaPng], {.colorType = 6});
    writePng(images[KeyedPng], {.transparentColour = true});
    struct Case {
        const char* name;
        double width;
        std::vector<SheetDrawing> drawings;
        std::vector<std::string> holders;  // the sheet carries the group ("page"), or each form its own
    };
    const Case cases[] = {
        {"an RGB photo before the pages", 600, {imageAt(RgbPhoto, 0), pageAt(0, 200), pageAt(0, 400)}, {"page"}},
        {"an RGB photo between the pages", 600, {pageAt(0, 0), imageAt(RgbPhoto, 200), pageAt(0, 400)}, {"page"}},
        {"photos before, between and after the pages",
         1000,
         {imageAt(RgbPhoto, 0), pageAt(0, 200), imageAt(RgbPhoto, 400), pageAt(0, 600), imageAt(RgbPhoto, 800)},
         {"page"}},
        {"a photo over the page placed before it, beside the next",
         400,
         {pageAt(0, 0), imageAt(RgbPhoto, 100, 50, 100), pageAt(0, 200)},
         {"page"}},
        {"a photo turned upright between the pages",
         600,
         {pageAt(0, 0), imageAt(TurnedPhoto, 200), pageAt(0, 400)},
         {"page"}},
        {"a CMYK photo before pages blending in CMYK",
         600,
         {imageAt(CmykPhoto, 0), pageAt(1, 200), pageAt(1, 400)},
         {"page"}},
        // The image could draw otherwise inside the sheet's group: every
        // page keeps its own.
        {"a PNG with an alpha channel between the pages",
         600,
         {pageAt(0, 0), imageAt(AlphaPng, 200), pageAt(0, 400)},
         {"form"}},
        {"a PNG with a transparent colour before the pages",
         600,
         {imageAt(KeyedPng, 0), pageAt(0, 200), pageAt(0, 400)},
         {"form"}},
        {"a Gray photo before pages blending in RGB",
         600,
         {imageAt(GrayPhoto, 0), pageAt(0, 200), pageAt(0, 400)},
         {"form"}},
        {"an RGB photo between pages blending in an ICCBased space",
         600,
         {pageAt(2, 0), imageAt(RgbPhoto, 200), pageAt(2, 400)},
         {"form"}},
        {"an RGB photo beneath the page placed after it",
         600,
         {imageAt(RgbPhoto, 150), pageAt(0, 0), pageAt(0, 400)},
         {"form"}},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            const std::string out = dir.file("out.pdf"), expected = dir.file("expected.pdf");
            writeMixedSheet(out, grouped, images, c.width, c.drawings, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(tamvero::test::groupHolders(plain), c.holders);
            if (c.holders.front() != "page")
                continue;
            writeMixedSheet(expected, reference, images, c.width, c.drawings, Writing::PageByPage);
            EXPECT_LT(tamvero::test::renderDifference(expected, 1, plain, 1), 0.002);
        }
    }
}
