// The transparency group of an imported page: a page that becomes an output
// page by itself keeps it as the page's own, as in its source, and draws the
// same; a page placed beside others keeps it on the form that draws it.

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
// own), "form" (the forms the page draws) or "" (neither), one per page.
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

}  // namespace

TEST(PageGroup, APageOfItsOwnKeepsItsGroupAsThePagesAndDrawsAsItsSource)
{
    // Hairline frames, as forms draw around their fields, on a page that is
    // a transparency group (as office suites write them).
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Group << /S /Transparency /CS /DeviceRGB /I true >> >>",
        "<< /Length 82 >>\nstream\n0.1 w 0 0 0 RG 1 1 1 rg 20 20 160 40 re B* 20 100 160 40 re B* 60 60 m 60 180 l S\n"
        "endstream",
    });
    struct Case {
        const char* name;
        std::vector<OutputPage> pages;
        std::vector<std::string> holders;
        bool drawsAsSource;  // each output page renders as the source page
    };
    const Case cases[] = {
        {"a page of its own", {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}}, {"page"}, true},
        {"one page placed twice", {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{0, 1, 0, 0, "adjustpage"}}}},
         {"page", "page"}, true},
        {"beside another on a sheet",
         {{400, 200, {{0, 1, 0, 0, "boxsize {200 200}"}, {0, 1, 200, 0, "boxsize {200 200}"}}}}, {"form"}, false},
        {"a page of its own, then on a sheet",
         {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {400, 200, {{0, 1, 0, 0, "boxsize {200 200}"}}}}, {"page", "form"},
         false},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", written " + writingName(writing));
            TempDir dir;
            const std::string sourcePath = dir.file("source.pdf"), out = dir.file("out.pdf");
            writeFile(sourcePath, source);
            writePlacedPages(out, {source}, c.pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(groupHolders(plain), c.holders);
            if (c.drawsAsSource)
                for (int p = 1; p <= static_cast<int>(c.pages.size()); ++p) {
                    EXPECT_LT(tamvero::test::renderDifference(sourcePath, 1, plain, p), 0.002) << "page " << p;
                }
        }
    }
}
