/*
 * Builds test output documents by placing pages of in-memory source PDFs onto new pages through
 * one Context, optionally drawing a text line on each page and collecting import warnings.
 * beginOutput chooses between page-by-page and at-close writing. writePlacedPages runs prepare,
 * beginOutput, opens every source once, optionally announces the placed pages, and only then
 * begins pages. plainCopy lets qpdf read an at-close document with its password and write an
 * unencrypted copy.
 */
#include "placedpages.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"
#include "support/memorypdf.h"

namespace pdfengine::test {

const char* writingName(Writing w) { return w == Writing::PageByPage ? "page by page" : "at close"; }

std::string passwordOf(Writing w) { return w == Writing::PageByPage ? std::string() : std::string("open"); }

void beginOutput(Context& c, const std::string& path, Writing writing)
{
    // Setting a user password is what makes the output written at close; page-by-page output gets
    // none.
    if (writing == Writing::AtClose)
        c.setParameter("userpassword", passwordOf(writing));
    ASSERT_EQ(c.beginDocument(path, ""), 1) << c.errmsg();
}

void writePlacedPages(const std::string& path, const std::vector<std::string>& sources,
                      const std::vector<OutputPage>& pages, Writing writing, std::vector<std::string>* warnings,
                      const std::function<void(Context&)>& prepare, bool announce)
{
    Context c;
    if (prepare)
        prepare(c);
    beginOutput(c, path, writing);
    std::vector<int> documents;
    for (const std::string& bytes : sources) {
        documents.push_back(c.openPdiData(bytes, "source", ""));
        ASSERT_GE(documents.back(), 0) << c.errmsg();
    }
    if (announce) {
        // Indexed by source; duplicates stay, so placements (0,1), (1,2), (0,1) give placed[0] =
        // {1, 1} and placed[1] = {2}. A source index out of range throws from at().
        std::vector<std::vector<int>> placed(sources.size());
        for (const OutputPage& page : pages)
            for (const Placement& p : page.placements)
                placed.at(static_cast<std::size_t>(p.source)).push_back(p.page);
        for (std::size_t i = 0; i < sources.size(); ++i)
            c.announcePdiPages(documents[i], placed[i]);
    }
    const auto drawFooter = [&c](const OutputPage& page) {
        if (page.footer.empty())
            return;
        // The font is loaded again each time a page has a footer.
        const int font = c.loadFont("DejaVu Sans", "host", "embedding true");
        ASSERT_GE(font, 0) << c.errmsg();
        c.setFont(font, 12);
        c.fitTextline(page.footer, 10, 10, "");
    };
    for (const OutputPage& page : pages) {
        // A width or height of zero or less falls back to 100.
        c.beginPage(page.width > 0 ? page.width : 100, page.height > 0 ? page.height : 100);
        int placed = 0;
        for (const Placement& p : page.placements) {
            // The test runs before the increment, so footerAfter 1 draws the footer after the
            // first placement and before the second, and footerAfter 0 draws it before any
            // placement.
            if (placed++ == page.footerAfter)
                drawFooter(page);
            const int handle = c.openPdiPage(documents.at(static_cast<std::size_t>(p.source)), p.page, "");
            ASSERT_GE(handle, 0) << c.errmsg();
            c.fitPdiPage(handle, p.x, p.y, p.options);
            if (warnings)
                warnings->push_back(c.pageImportWarning());
            c.closePdiPage(handle);
        }
        // placed now counts the page's placements, so this catches footerAfter values the loop
        // never matched. With three placements and footerAfter 3, the loop saw 0, 1 and 2, so the
        // footer is drawn here. A non-empty footer is thus drawn once per page.
        if (page.footerAfter < 0 || page.footerAfter >= placed)
            drawFooter(page);
        c.endPage();
        // Only a non-empty end-of-page warning is recorded, after that page's placement warnings.
        if (warnings && !c.endPageWarning().text.empty())
            warnings->push_back("at the page's end, page " + std::to_string(c.endPageWarning().page) + ": " +
                                c.endPageWarning().text);
    }
    c.close();
}

std::string plainCopy(const std::string& path, Writing writing)
{
    if (writing == Writing::PageByPage)
        return path;
    QPDF q;
    tamvero::test::processInMemory(q, path, passwordOf(writing).c_str());
    const std::string plain = path + ".plain.pdf";  // the writer keeps the name until it writes
    QPDFWriter w(q, plain.c_str());
    // Writes the copy without the source's encryption, so tests can read it without a password.
    w.setPreserveEncryption(false);
    w.write();
    return plain;
}

}  // namespace pdfengine::test
