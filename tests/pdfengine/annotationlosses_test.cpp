// What the page import leaves out of a page's annotations, or draws into the
// page, is named in the page's warning line: each annotation counted once,
// with the reason it did not come as it was; popups follow their parents
// whatever order the page lists them in.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::test::annotationKinds;
using tamvero::test::annotationObject;
using tamvero::test::pageWithAnnotationsPdf;

namespace {

std::string ref(int n) { return std::to_string(annotationObject(n)) + " 0 R"; }

std::string square(const std::string& rect, const std::string& more = {})
{
    return "<< /Type /Annot /Subtype /Square /Rect [" + rect + "] " + more + " >>";
}

std::string popup(const std::string& parent)
{
    return "<< /Type /Annot /Subtype /Popup /Rect [250 200 300 260] /Parent " + parent + " >>";
}

// The fixture's page (crop box 50 50 250 250) placed as the tool jobs place
// a page (it fills the output page), or as a build places it in part of a
// larger sheet.
enum class Placing { Whole, InPartOfASheet };

const char* placingName(Placing p) { return p == Placing::Whole ? "whole" : "in part of a sheet"; }

struct Placed {
    std::string warning;
    std::vector<std::string> kinds;
};

Placed place(const std::string& source, Placing placing)
{
    TempDir dir;
    const std::string out = dir.file("out.pdf");
    std::vector<std::string> warnings;
    const std::vector<OutputPage> pages =
        placing == Placing::Whole ? std::vector<OutputPage>{{0, 0, {{0, 1, 0, 0, "adjustpage"}}}}
                                  : std::vector<OutputPage>{{400, 400, {{0, 1, 100, 100, "scale 1"}}}};
    writePlacedPages(out, {source}, pages, Writing::PageByPage, &warnings);
    EXPECT_EQ(tamvero::test::qpdfCheckProblems(out), "");
    const tamvero::test::SeenDocument seen = tamvero::test::readAnnotations(out);
    Placed placed;
    placed.warning = warnings.empty() ? std::string("(not placed)") : warnings.front();
    if (!seen.pages.empty())
        placed.kinds = annotationKinds(seen.pages.front());
    return placed;
}

}  // namespace

// Each cause has its own words in the line, and a page with several causes
// counts each; the same page placed whole keeps all but the damaged one.
TEST(AnnotationLosses, EveryAnnotationLeftOutOrFlattenedIsCountedWithItsReason)
{
    const std::string inside = square("60 60 100 100");
    const std::string outside = square("0 0 40 40");  // on the media box, beyond the crop box
    const std::string noSubtype = "<< /Type /Annot /Rect [60 60 100 100] /Contents (x) >>";
    // A filled text field reaching beyond the crop box; its appearance is object `look`.
    auto field = [](int look) {
        return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [20 100 120 130] /AP << /N " +
               ref(look) + " >> >>";
    };
    const std::string look =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 30] /Length 16 >>\nstream\n0 0 m 100 30 l S\nendstream";
    struct Case {
        const char* name;
        std::vector<std::string> annots, extra;
        std::string catalog;
        std::string line;
        std::vector<std::string> kept;
        std::string lineWhole;
    };
    const Case cases[] = {
        {"wholly outside the visible area", {inside, outside}, {}, {},
         "1 annotation left out: 1 outside the visible area", {"Square"}, ""},
        {"a popup whose parent the page does not list", {inside, popup(ref(2))}, {inside}, {},
         "1 annotation left out: 1 a popup without its parent", {"Square"}, ""},
        {"a popup whose parent is left out", {outside, popup(ref(0))}, {}, {},
         "2 annotations left out: 1 outside the visible area, 1 a popup without its parent", {}, ""},
        {"no /Subtype", {inside, noSubtype}, {}, {}, "1 annotation left out: 1 no /Subtype", {"Square"}, ""},
        {"a filled text field partly outside", {inside, field(2)}, {look}, "/AcroForm << /Fields [" + ref(1) + "] >>",
         "1 annotation flattened: partly outside the visible area", {"Square"}, ""},
        {"all of them and a damaged one", {outside, popup(ref(0)), noSubtype, field(5), square("1 (one)")}, {look},
         "/AcroForm << /Fields [" + ref(3) + "] >>",
         "4 annotations left out: 1 cannot be read, 1 outside the visible area, 1 a popup without its parent, "
         "1 no /Subtype; 1 annotation flattened: partly outside the visible area",
         {}, "1 annotation left out: 1 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = pageWithAnnotationsPdf(c.annots, c.extra, c.catalog);
        const Placed inPart = place(source, Placing::InPartOfASheet);
        EXPECT_EQ(inPart.warning, c.line);
        EXPECT_EQ(inPart.kinds, c.kept);
        const Placed whole = place(source, Placing::Whole);
        EXPECT_EQ(whole.warning, c.lineWhole);
    }
}

// A popup goes with the annotation its /Parent chain ends at, whatever
// order the page lists them in: one whose chain ends nowhere (itself, a
// loop, a parent the page does not list) stays on a page placed whole and
// is left out, and named, where the page shares a sheet.
TEST(AnnotationLosses, PopupsFollowTheirParentsInAnyOrder)
{
    constexpr int chain = 2000;
    std::vector<std::string> upward, downward;  // popups naming the next, or the one before
    for (int i = 0; i < chain; ++i)
        upward.push_back(popup(ref(i + 1)));
    upward.push_back(square("60 60 100 100"));
    downward.push_back(square("60 60 100 100"));
    for (int i = 1; i <= chain; ++i)
        downward.push_back(popup(ref(i - 1)));
    struct Case {
        const char* name;
        std::vector<std::string> annots;
        std::size_t keptWhole, keptInPart;
        std::string lineInPart;
    };
    const Case cases[] = {
        {"a popup whose parent is itself", {square("60 60 100 100"), popup(ref(1))}, 2, 1,
         "1 annotation left out: 1 a popup without its parent"},
        {"a popup listed before the popup it names", {popup(ref(1)), popup(ref(2)), square("60 60 100 100")}, 3, 3, ""},
        {"two popups naming each other", {square("60 60 100 100"), popup(ref(2)), popup(ref(1))}, 3, 1,
         "2 annotations left out: 2 a popup without its parent"},
        {"2 000 popups chained to a square listed last", upward, chain + 1, chain + 1, ""},
        {"2 000 popups chained to a square listed first", downward, chain + 1, chain + 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = pageWithAnnotationsPdf(c.annots);
        for (Placing placing : {Placing::Whole, Placing::InPartOfASheet}) {
            SCOPED_TRACE(placingName(placing));
            const Placed placed = place(source, placing);
            EXPECT_EQ(placed.warning, placing == Placing::Whole ? std::string() : c.lineInPart);
            EXPECT_EQ(placed.kinds.size(), placing == Placing::Whole ? c.keptWhole : c.keptInPart);
        }
    }
}

// Links to named destinations resolve through a name tree whose /Kids name
// one node twice at every level (each node is read once), and a tree that
// cannot give a link its page counts every link it loses.
TEST(AnnotationLosses, NamedDestinationsResolveThroughATreeOfSharedKids)
{
    constexpr int links = 32;
    constexpr int levels = 40;  // 2^40 paths through the tree
    std::vector<std::string> annots;
    for (int i = 0; i < links; ++i)
        annots.push_back("<< /Type /Annot /Subtype /Link /Rect [60 " + std::to_string(60 + 5 * i) + " 100 " +
                         std::to_string(64 + 5 * i) + "] /Dest (chapter1) >>");
    // Object `links` is the tree's root; each node's /Kids name the next twice.
    auto tree = [&](const std::string& leaf) {
        std::vector<std::string> nodes;
        for (int level = 0; level < levels; ++level)
            nodes.push_back("<< /Kids [" + ref(links + level + 1) + " " + ref(links + level + 1) +
                            "] >>");
        nodes.push_back(leaf);
        return nodes;
    };
    struct Case {
        const char* name;
        std::vector<std::string> nodes;
        std::string line;
        std::size_t kept;
    };
    const Case cases[] = {
        {"the name at the bottom", tree("<< /Names [(chapter1) [3 0 R /Fit]] /Limits [(chapter1) (chapter1)] >>"), "",
         std::size_t(links)},
        {"no such name at the bottom", tree("<< /Names [(chapter2) [3 0 R /Fit]] /Limits [(chapter2) (chapter2)] >>"),
         "32 annotations left out: 32 a link to no page of its source", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source =
            pageWithAnnotationsPdf(annots, c.nodes, "/Names << /Dests " + ref(links) + " >>");
        const Placed placed = place(source, Placing::Whole);
        EXPECT_EQ(placed.warning, c.line);
        EXPECT_EQ(placed.kinds.size(), c.kept);
    }
}
