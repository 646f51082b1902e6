// Web links: rectangles in default and user coordinates, borders, addresses.

#include <cmath>

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfengine/context.h"
#include "pdfengine/pagecopy/memoryinput.h"
#include "pdffixtures.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// Reads every item of a PDF array as a number, integers and reals alike, so rectangles compare by
// value whatever form they were written in.
std::vector<double> numbers(QPDFObjectHandle array)
{
    std::vector<double> out;
    for (int i = 0; i < array.getArrayNItems(); ++i)
        out.push_back(array.getArrayItem(i).getNumericValue());
    return out;
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    // Asserting the sizes first stops the loop before it indexes past the shorter vector; items
    // then match within 1e-3 points.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3) << what << " item " << i;
}

// The annotations of page 1 of a document drawn by `draw`.
std::vector<QPDFObjectHandle> links(const std::function<void(Context&)>& draw, std::unique_ptr<QPDF>& keep)
{
    // The document has no file name, so its bytes are read back from c.buffer() once close() has
    // run.
    Context c;
    EXPECT_EQ(c.beginDocument("", ""), 1);
    c.beginPage(595, 842);
    draw(c);
    c.close();
    // Handles returned below point into this QPDF, so the caller keeps it alive for as long as it
    // uses them.
    keep = std::make_unique<QPDF>();
    // A copy of the bytes: the Context that holds them ends with this function.
    keep->processInputSource(pdfengine::makeMemoryInput("links", c.buffer()));
    // Only page 1 is read; at(0) throws if the document has no pages.
    auto page = QPDFPageDocumentHelper(*keep).getAllPages().at(0).getObjectHandle();
    return page.getKey("/Annots").getArrayAsVector();
}

}  // namespace

TEST(Weblinks, RectanglesFollowTheUserCoordinatesOnlyWhenAsked)
{
    // s is both the sine and the cosine of 45 degrees, used in the expected corners.
    const double s = std::sqrt(0.5);
    struct Case {
        const char* what;
        bool user;
        double angle;
        std::vector<double> rect;
        std::vector<double> quad;  // empty: none
    } cases[] = {
        {"default coordinates ignore the rotation", false, 45, {0, 0, 200, 20}, {}},
        {"quarter turn", true, 90, {80, 100, 100, 300}, {100, 100, 100, 300, 80, 300, 80, 100}},
        {"45 degrees",
         true,
         45,
         {100 - 20 * s, 100, 100 + 200 * s, 100 + 220 * s},
         {100, 100, 100 + 200 * s, 100 + 200 * s, 100 + 180 * s, 100 + 220 * s, 100 - 20 * s, 100 + 20 * s}},
        {"no turn", true, 0, {100, 100, 300, 120}, {}},
    };
    // With the translation and the rotation, (x, y) maps to (100 + x cos a - y sin a, 100 + x sin
    // a + y cos a). At 90 degrees, (200, 20) goes to (80, 300), and /Rect is the box around the
    // four corners. When user coordinates are off, the rectangle stays at (0, 0, 200, 20).
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<QPDF> pdf;
        auto annots = links(
            [&](Context& c) {
                c.setParameter("usercoordinates", k.user ? "true" : "false");
                c.save();
                c.translate(100, 100);
                c.rotate(k.angle);
                c.addWeblink(0, 0, 200, 20, "https://example.org/");
                c.restore();
            },
            pdf);
        ASSERT_EQ(annots.size(), 1u) << k.what;
        QPDFObjectHandle link = annots[0];
        EXPECT_EQ(link.getKey("/Subtype").getName(), "/Link");
        expectNear(numbers(link.getKey("/Rect")), k.rect, k.what);
        // An empty quad means the link must have no /QuadPoints; the unturned case has a
        // translation but still no quad.
        if (k.quad.empty())
            EXPECT_FALSE(link.hasKey("/QuadPoints")) << k.what;
        else
            expectNear(numbers(link.getKey("/QuadPoints")), k.quad, k.what);
    }
}

TEST(Weblinks, BorderAndAddressAsSet)
{
    std::unique_ptr<QPDF> pdf;
    auto annots = links(
        [&](Context& c) {
            c.setBorderColor(1, 0, 0);
            c.setBorderStyle("dashed", 0);
            c.setBorderDash(1, 1);
            c.addWeblink(0, 0, 595, 50, "docs/read me.html?q=ä");
            // The new style applies only to links added after it, so the first link keeps its
            // dashed border of width 0.
            c.setBorderStyle("solid", 2);
            c.addWeblink(0, 0, 10, 10, "https://example.org/");
        },
        pdf);
    ASSERT_EQ(annots.size(), 2u);
    QPDFObjectHandle first = annots[0];
    expectNear(numbers(first.getKey("/C")), {1, 0, 0}, "colour");
    EXPECT_EQ(first.getKey("/BS").getKey("/S").getName(), "/D");
    EXPECT_EQ(first.getKey("/BS").getKey("/W").getNumericValue(), 0);
    expectNear(numbers(first.getKey("/BS").getKey("/D")), {1, 1}, "dash");
    // The third item of /Border, the width, matches the /BS width of 0.
    EXPECT_EQ(first.getKey("/Border").getArrayItem(2).getNumericValue(), 0);
    QPDFObjectHandle action = first.getKey("/A");
    EXPECT_EQ(action.getKey("/S").getName(), "/URI");
    // Relative addresses stay relative (the viewer resolves them with /URI /Base).
    EXPECT_EQ(action.getKey("/URI").getStringValue(), "docs/read%20me.html?q=%C3%A4");
    EXPECT_EQ(annots[1].getKey("/BS").getKey("/S").getName(), "/S");
    EXPECT_EQ(annots[1].getKey("/BS").getKey("/W").getNumericValue(), 2);
}

TEST(Weblinks, DocumentBaseAndBadCalls)
{
    Context c;
    c.setParameter("base", "https://example.org/manuals/");
    ASSERT_EQ(c.beginDocument("", ""), 1);
    EXPECT_THROW(c.addWeblink(0, 0, 1, 1, "x"), Error);  // no page
    c.beginPage(100, 100);
    try {
        c.addWeblink(0, 0, 1, 1, "");
        FAIL();
    } catch (const Error& e) {
        // An empty address fails with error number 2307.
        EXPECT_EQ(e.number(), 2307);
    }
    EXPECT_THROW(c.setBorderStyle("dotted", 1), Error);
    EXPECT_THROW(c.setBorderDash(0, 0), Error);
    // A NaN coordinate is refused.
    EXPECT_THROW(c.addWeblink(0, 0, NAN, 1, "a"), Error);
    c.addWeblink(0, 0, 100, 10, "index.html");
    c.close();
    QPDF pdf;
    pdf.processMemoryFile("base", c.buffer().data(), c.buffer().size());
    EXPECT_EQ(pdf.getRoot().getKey("/URI").getKey("/Base").getStringValue(), "https://example.org/manuals/");
}
