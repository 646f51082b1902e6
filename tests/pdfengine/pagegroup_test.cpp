// The transparency groups of imported pages: the pages placed on one output
// page leave their groups to the output page when they agree on them, and
// then draw as their sources do (poppler draws hairlines inside a group of
// a form faint grey); where one group of the output page could draw
// otherwise, each keeps its group on the form that draws it.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"

using namespace pdfengine::test;

namespace {

// Where the output's pages carry a transparency group: "page" (the page's
// own), "form" for each form the page draws with one, one entry per page.
std::vector<std::string> groupHolders(const std::string& path)
{
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(path.c_str());
    std::vector<std::string> holders;
    for (QPDFObjectHandle page : q.getAllPages()) {
        std::string holder;
        if (page.getKey("/Group").getKey("/S").isNameAndEquals("/Transparency"))
            holder += "page";
        for (auto& [name, form] : page.getKey("/Resources").getKey("/XObject").getDictAsMap())
            if (form.getDict().getKey("/Group").getKey("/S").isNameAndEquals("/Transparency"))
                holder += "form";
        holders.push_back(holder);
    }
    return holders;
}

std::string streamObject(const std::string& dictEntries, const std::string& data)
{
    return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A form page of 200 x 200 points whose page dictionary ends with `group`
// ("" for none): page 1 has hairline frames (0.1 pt, black) around white
// boxes, as office suites draw around their fields, and a text field whose
// appearance is such a frame; page 2 has transparency over other content
// (a colour at half opacity, a multiplying one).
std::string groupedFormPdf(const std::string& group)
{
    return makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Annots [6 0 R] " + group + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8 0 R /Resources << /ExtGState << "
        "/Half << /ca 0.5 >> /Multiply << /BM /Multiply >> >> >> " +
            group + " >>",
        streamObject("", "0.1 w 0 0 0 RG 1 1 1 rg 20 20 160 40 re B* 20 100 160 30 re B* 60 60 m 60 95 l S"),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (x) /F 4 /P 3 0 R /Rect [20 150 180 180] "
        "/MK << /BC [0 0 0] >> /BS << /W 0.1 >> /AP << /N 7 0 R >> >>",
        streamObject("/Type /XObject /Subtype /Form /BBox [0 0 160 30]", "0.1 w 0 G 0.05 0.05 159.9 29.9 re S"),
        streamObject("", "0 0 1 rg 20 20 120 120 re f /Half gs 1 0 0 rg 60 60 120 120 re f "
                         "/Multiply gs 1 1 0 rg 10 90 180 40 re f"),
    });
}

const std::string RgbGroup = "/Group << /S /Transparency /CS /DeviceRGB /I true >>";
const std::string CmykGroup = "/Group << /S /Transparency /CS /DeviceCMYK /I true >>";
const std::string KnockoutGroup = "/Group << /S /Transparency /CS /DeviceRGB /I true /K true >>";

// Source 0 (the form with its group) on its own, on sheets, turned.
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
    const std::vector<std::string> grouped{groupedFormPdf(RgbGroup), groupedFormPdf(CmykGroup),
                                           groupedFormPdf(KnockoutGroup), groupedFormPdf("")};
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
         {{200, 200, {cell(0, 1, 0, 100, 100), cell(0, 2, 100, 100, 100), cell(0, 1, 0, 0, 100), cell(0, 2, 100, 0, 100)}}},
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
            EXPECT_EQ(groupHolders(plain), c.holders);
            if (!c.drawsAsReference || writing == Writing::AtClose)
                continue;  // the placements draw the same whichever way the document is written
            writePlacedPages(expected, reference, c.pages, Writing::PageByPage);
            for (int p = 1; p <= static_cast<int>(c.pages.size()); ++p) {
                EXPECT_LT(tamvero::test::renderDifference(expected, p, plain, p), 0.002) << "page " << p;
            }
        }
    }
}
