// What a placed page keeps as its source holds it: its true size where it
// has a /UserUnit, a number held in an object of its own, the names its
// links go to.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"
#include "support/keptvaluespdf.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::test::renderDifference;

namespace {

std::string written(TempDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void storedContent(Context& c, bool stored) { c.setParameter("storedpagecontent", stored ? "true" : "false"); }

}  // namespace

// A page with a /UserUnit is placed by its true size, as MuPDF and
// Ghostscript draw it: on a sheet of its own size, fitted to paper, at its
// size on paper, turned. Its output draws, in poppler and in MuPDF, as the
// same placement of its twin drawn at its true size in points does; and
// MuPDF draws the twin as it draws the source (the twin is what it stands
// for). Through the page's form and through its stored content alike.
TEST(KeptValues, APageWithAUserUnitIsPlacedByItsTrueSize)
{
    TempDir dir;
    const std::string source = tamvero::test::userUnitPdf();
    const std::string twin = tamvero::test::userUnitPdf(true);
    const std::string sourcePath = written(dir, "source.pdf", source);
    const std::string twinPath = written(dir, "twin.pdf", twin);
    for (int page = 1; page <= 3; ++page)
        ASSERT_LE(renderDifference(tamvero::test::Reader::MuPdf, sourcePath, page, twinPath, page), 0.01) << "the twin, page " << page;
    struct Case {
        const char* name;
        double width, height;
        std::string options;
    } cases[] = {
        {"a sheet of its own size", 0, 0, "adjustpage"},
        {"a sheet of its own size, half as large", 0, 0, "adjustpage scale 0.5"},
        {"fitted to paper", 612, 792, "boxsize {612 792} position {50 50} fitmethod meet"},
        {"at its size on paper", 400, 400, "boxsize {400 400} position {50 50} fitmethod nofit"},
        {"turned, clipped to a cell", 400, 400, "boxsize {200 300} position {0 100} fitmethod clip orientate west"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (bool stored : {false, true}) {
            SCOPED_TRACE(stored ? "stored content" : "the page's form");
            std::vector<OutputPage> pages;
            for (int page = 1; page <= 3; ++page)
                pages.push_back({k.width, k.height, {{0, page, 0, 0, k.options}}});
            const std::string placed = dir.file("placed.pdf"), placedTwin = dir.file("placed-twin.pdf");
            const auto prepare = [stored](Context& c) { storedContent(c, stored); };
            writePlacedPages(placed, {source}, pages, Writing::PageByPage, nullptr, prepare);
            writePlacedPages(placedTwin, {twin}, pages, Writing::PageByPage, nullptr, prepare);
            for (int page = 1; page <= 3; ++page) {
                SCOPED_TRACE(page);
                EXPECT_LE(renderDifference(placed, page, placedTwin, page), 0.01);
                if (k.width == 0 && k.options == "adjustpage") {
                    EXPECT_LE(renderDifference(tamvero::test::Reader::MuPdf, placed, page, sourcePath, page), 0.01);
                }
            }
        }
    }
}

// "keepuserunit" keeps the page in its own units on a page of that unit,
// as libqpdf's copy does: the output page's /MediaBox and /UserUnit are
// the copy's, and each reader draws it as it draws its source. It asks for
// a page that the placement sizes.
TEST(KeptValues, KeepingTheUserUnitKeepsThePageAsLibqpdfsCopyDoes)
{
    TempDir dir;
    const std::string source = tamvero::test::userUnitPdf();
    const std::string sourcePath = written(dir, "source.pdf", source);
    const std::string out = dir.file("out.pdf");
    writePlacedPages(out, {source},
                     {{0, 0, {{0, 1, 0, 0, "adjustpage keepuserunit"}}},
                      {0, 0, {{0, 2, 0, 0, "adjustpage keepuserunit"}}},
                      {0, 0, {{0, 3, 0, 0, "adjustpage keepuserunit"}}}},
                     Writing::PageByPage);
    const std::vector<std::string> expected = {"/MediaBox [ 0 0 100 100 ] /UserUnit 3", "/MediaBox [ 0 0 200 100 ]",
                                               "/MediaBox [ 0 0 60 100 ] /UserUnit 2.5"};
    QPDF written;
    written.processFile(out.c_str());
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        QPDFObjectHandle dict = written.getAllPages().at(std::size_t(page - 1));
        std::string seen = "/MediaBox " + dict.getKey("/MediaBox").unparse();
        if (dict.hasKey("/UserUnit"))
            seen += " /UserUnit " + dict.getKey("/UserUnit").unparse();
        EXPECT_EQ(seen, expected[std::size_t(page - 1)]);
        EXPECT_LE(renderDifference(out, page, sourcePath, page), 0.01);
    }

    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    const int doc = c.openPdiData(source, "source", "");
    const int page = c.openPdiPage(doc, 1, "");
    c.beginPage(612, 792);
    EXPECT_THROW(c.fitPdiPage(page, 0, 0, "keepuserunit"), Error);
}

// A number held in an object of its own stays there, however many places
// name it: a number of a hundred thousand digits written into a dictionary
// costs MuPDF the whole object (a page, the catalog). Through every writing
// and placement, the output holds its text once, as an object of its own,
// and both readers draw every page as its source.
TEST(KeptValues, ANumberHeldInAnObjectOfItsOwnStaysThere)
{
    TempDir dir;
    const std::string number = tamvero::test::longNumber(100'001);
    const std::string source = tamvero::test::longNumberPdf(100'001);
    const std::string sourcePath = written(dir, "source.pdf", source);
    ASSERT_EQ(tamvero::test::qpdfCheckProblems(sourcePath), "");
    struct Case {
        const char* name;
        double width, height;
        std::string options;
    } cases[] = {
        {"as the tools place a page", 0, 0, "adjustpage"},
        {"in a cell of a sheet", 300, 300, "boxsize {150 150} fitmethod meet"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(writingName(writing));
            for (bool stored : {false, true}) {
                SCOPED_TRACE(stored ? "stored content" : "the page's form");
                const std::string out = dir.file("out.pdf");
                writePlacedPages(out, {source},
                                 {{k.width, k.height, {{0, 1, 0, 0, k.options}}},
                                  {k.width, k.height, {{0, 2, 0, 0, k.options}}}},
                                 writing, nullptr, [stored](Context& c) { storedContent(c, stored); });
                // Written as stored: the number's text, where it stands.
                QPDF q;
                q.processFile(plainCopy(out, writing).c_str());
                std::vector<QPDFObjGen> holding;
                for (QPDFObjectHandle& object : q.getAllObjects()) {
                    const std::string text =
                        object.isStream() ? object.getDict().unparse() : object.unparseResolved();
                    if (text.find(number) != std::string::npos) {
                        EXPECT_EQ(text, number) << "object " << object.getObjGen().unparse(' ');
                        holding.push_back(object.getObjGen());
                    }
                }
                EXPECT_EQ(holding.size(), 1u);
                if (k.width == 0 && writing == Writing::PageByPage) {
                    for (int page = 1; page <= 2; ++page)
                        EXPECT_LE(renderDifference(out, page, sourcePath, page), 0.01) << page;
                }
            }
        }
    }
}

namespace {

// The links of each page of `path`, as "<how> -> <page>": how the link
// names its destination ("(second)" a string, "/third" a name, "[...]"
// explicit; "goto " before an action's), and the output page (1-based)
// where libqpdf's reading of the document's names takes it, with the view
// ("2 /XYZ"); "-> none" where it finds no page.
std::vector<std::vector<std::string>> linksOf(const std::string& path)
{
    QPDF q;
    q.processFile(path.c_str());
    QPDFOutlineDocumentHelper outlines(q);
    const std::vector<QPDFObjectHandle> pages = q.getAllPages();
    const auto pageNumber = [&](QPDFObjectHandle page) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (page.isIndirect() && pages[i].getObjGen() == page.getObjGen())
                return std::to_string(i + 1);
        return std::string("none");
    };
    std::vector<std::vector<std::string>> result;
    for (QPDFObjectHandle page : pages) {
        std::vector<std::string> links;
        QPDFObjectHandle annots = page.getKey("/Annots");
        for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle link = annots.getArrayItem(i);
            std::string how;
            QPDFObjectHandle target = link.getKey("/Dest");
            if (!link.hasKey("/Dest")) {
                how = "goto ";
                target = link.getKey("/A").getKey("/D");
            }
            QPDFObjectHandle explicitTarget = target;
            if (target.isName() || target.isString()) {
                how += target.unparse();
                explicitTarget = outlines.resolveNamedDest(target);
            } else {
                how += "[...]";
            }
            if (explicitTarget.isDictionary())
                explicitTarget = explicitTarget.getKey("/D");
            std::string where = "none";
            if (explicitTarget.isArray() && explicitTarget.getArrayNItems() >= 2)
                where = pageNumber(explicitTarget.getArrayItem(0)) + " " + explicitTarget.getArrayItem(1).unparse();
            links.push_back(how + " -> " + where);
        }
        std::sort(links.begin(), links.end());
        result.push_back(links);
    }
    return result;
}

}  // namespace

// Links that name their destinations keep the names, and the output says
// where each name goes (the catalog's /Dests for names, the /Names tree for
// strings), as libqpdf reads them: to the page where the target was placed
// first, whether it came before or after the link. A name whose page the
// output does not hold is written nowhere, its links go (counted where the
// pages were announced). Names of two sources spelled alike stay apart.
TEST(KeptValues, LinksKeepTheNamesOfTheirDestinations)
{
    const std::string source = tamvero::test::namedDestinationsPdf();
    using Links = std::vector<std::vector<std::string>>;
    const std::vector<std::string> firstPage = {"(first) -> 1 /Fit", "(second) -> 2 /XYZ", "/third -> 3 /Fit",
                                                "[...] -> 3 /Fit", "goto (second) -> 2 /XYZ"};
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::vector<std::pair<int, int>> placed;  // source, page
        bool announce;
        Links links;
        std::vector<std::string> lines;  // of each placement
    } cases[] = {
        {"every page, in order", {source}, {{0, 1}, {0, 2}, {0, 3}}, false,
         {firstPage, {"/third -> 3 /Fit"}, {}}, {"", "", ""}},
        {"the targets placed after and before the links", {source}, {{0, 3}, {0, 1}, {0, 2}}, false,
         {{}, {"(first) -> 2 /Fit", "(second) -> 3 /XYZ", "/third -> 1 /Fit", "[...] -> 1 /Fit",
               "goto (second) -> 3 /XYZ"},
          {"/third -> 1 /Fit"}},
         {"", "", ""}},
        {"a target not in the output, announced", {source}, {{0, 1}, {0, 2}}, true,
         {{"(first) -> 1 /Fit", "(second) -> 2 /XYZ", "goto (second) -> 2 /XYZ"}, {}},
         {"2 annotations left out: 2 a link to a page not in this file",
          "1 annotation left out: 1 a link to a page not in this file"}},
        {"a target not in the output, unannounced", {source}, {{0, 2}, {0, 1}}, false,
         {{}, {"(first) -> 2 /Fit", "(second) -> 1 /XYZ", "goto (second) -> 1 /XYZ"}}, {"", ""}},
        {"two sources with the same names", {source, source}, {{0, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}}, false,
         {{"(first) -> 1 /Fit", "(second) -> 4 /XYZ", "/third -> 5 /Fit", "[...] -> 5 /Fit", "goto (second) -> 4 /XYZ"},
          {"(first+1) -> 2 /Fit", "(second+1) -> 3 /XYZ", "/third+1 -> 6 /Fit", "[...] -> 6 /Fit",
           "goto (second+1) -> 3 /XYZ"},
          {"/third+1 -> 6 /Fit"},
          {"/third -> 5 /Fit"},
          {},
          {}},
         {"", "", "", "", "", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            std::vector<OutputPage> pages;
            for (const auto& [from, page] : k.placed)
                pages.push_back({200, 200, {{from, page, 0, 0, "adjustpage"}}});
            std::vector<std::string> lines;
            writePlacedPages(out, k.sources, pages, writing, &lines, {}, k.announce);
            EXPECT_EQ(lines, k.lines);
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(plain), "");
            EXPECT_EQ(linksOf(plain), k.links);
        }
    }
}
