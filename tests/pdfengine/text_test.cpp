// Text lines: extraction round trips, standard font widths, fit geometry,
// decoration lines, colours and the graphics state.

#include <cmath>
#include <regex>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "text_testsupport.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// The numbers of the first "a b c d e f cm" after the text line's "q".
std::vector<double> textMatrix(const std::string& content)
{
    std::smatch match;
    // The pattern only matches a "cm" whose next line is "BT", so it skips any earlier "cm" that
    // does not open the text object; without such a line it returns an empty vector, which every
    // caller catches with its size check before indexing.
    static const std::regex cm(R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\nBT)");
    if (!std::regex_search(content, match, cm))
        return {};
    std::vector<double> m;
    for (int i = 1; i <= 6; ++i)
        m.push_back(std::stod(match[i]));
    return m;
}

// What drawLine leaves behind: the one-page file it wrote, and the width measured before fitting,
// which the fit tests compare with the matrix.
struct Drawn {
    std::string path;
    double width = 0;  // stringWidth of the text at the size
};

// Each call builds a fresh Context and one 595 by 842 page, loads the font from "host" and fits
// the line at (50, 400); that anchor is why the tests below expect 50 and 400 in the matrix. A
// second call with the same fileName in the same dir overwrites the first file.
Drawn drawLine(TempDir& dir, const std::string& fontName, const std::string& loadOptions, const std::string& text,
               double size, const std::string& fitOptions, const std::string& fileName = "text.pdf")
{
    Drawn d;
    d.path = dir.file(fileName);
    Context c;
    c.setParameter("fontwarning", "false");
    EXPECT_EQ(c.beginDocument(d.path, ""), 1);
    c.beginPage(595, 842);
    int font = c.loadFont(fontName, "host", loadOptions);
    EXPECT_GE(font, 0) << fontName << ": " << c.errmsg();
    c.setFont(font, size);
    // The width is taken at the requested size before any fit option scales it, so a test can
    // derive the expected scale from it.
    d.width = c.stringWidth(text, font, size);
    c.fitTextline(text, 50, 400, fitOptions);
    c.close();
    return d;
}

}  // namespace

TEST(TextStandardFonts, WidthsFollowTheStandardMetrics)
{
    TempDir dir;
    Context c;
    // An empty path keeps the output in memory, as GraphicsState below reads it back through
    // buffer().
    ASSERT_EQ(c.beginDocument("", ""), 1);
    struct Case {
        const char* font;
        const char* text;
        double thousandths;
    } cases[] = {
        {"Helvetica", "Hello", 722 + 556 + 222 + 222 + 556},
        {"Helvetica-Bold", "AV W", 722 + 667 + 278 + 944},
        {"Times-Roman", "Times", 611 + 278 + 778 + 444 + 389},
        {"Courier-BoldOblique", "any text", 8 * 600},
        {"Helvetica", "é€", 556 + 556},           // WinAnsi 0xE9 and 0x80
        {"Times-Italic", "“x”", 556 + 444 + 556},
        {"Symbol", "abg", 631 + 549 + 411},        // alpha beta gamma by code
    };
    for (const Case& k : cases) {
        int font = c.loadFont(k.font, "host", "embedding false");
        ASSERT_GE(font, 0) << k.font;
        // Widths are summed in thousandths of an em, so at size 10 the expected value is the sum
        // over 100: "Hello" in Helvetica is 2278, giving 22.78.
        EXPECT_NEAR(c.stringWidth(k.text, font, 10), k.thousandths / 100.0, 1e-9) << k.font << " " << k.text;
    }
}

TEST(TextExtraction, RoundTripsThroughPdftotext)
{
    ASSERT_TRUE(haveProgram("pdftotext")) << kInstalledByInstallDeps;
    struct Case {
        const char* font;
        const char* options;
        const char* text;
    } cases[] = {
        {"Helvetica-Bold", "embedding false", "Page 3 of scan.tif"},
        {"Helvetica", "embedding false", "Ünïcödé àccents – “quotes” 100% €"},
        {"Times-Roman", "embedding true", "Embedded twin of Times-Roman: façade"},
        {"Helvetica-Bold", "embedding false", "Fallback: Привет"},  // outside WinAnsi: embedded stand-in
        {"DejaVu Sans", "embedding true", "Съешь же ещё этих мягких булок"},
        {"DejaVu Sans", "embedding false", "Ελληνικά and Latin"},
        {"Liberation Serif", "embedding true", "office fluffy ligatures"},
        {"Nimbus Sans", "embedding true", "CFF outlines: Quick brown fox"},
        {"Droid Sans Fallback", "embedding true", "中文字体 日本語のテキスト"},
    };
    for (const Case& k : cases) {
        // Helvetica and Times names need no installed family; any other font that is missing
        // counts as a failure and its case is skipped rather than drawn.
        bool standard = std::string(k.font).starts_with("Helvetica") || std::string(k.font).starts_with("Times");
        if (!standard && !familyInstalled(k.font)) {
            ADD_FAILURE() << k.font << " is not installed; " << kInstalledByInstallDeps;
            continue;
        }
        TempDir dir;
        Drawn d = drawLine(dir, k.font, k.options, k.text, 12, "");
        std::string text = extractText(d.path);
        // A substring match, so text that pdftotext adds around the line does not fail the case.
        EXPECT_NE(text.find(k.text), std::string::npos) << k.font << ": got '" << text << "'";
        EXPECT_TRUE(qpdfCheckPasses(d.path)) << k.font;
    }
}

namespace {

// Whether some installed font has a glyph for the character (fc-list).
bool installedFontCovers(const char* hexCodePoint)
{
    // fc-list prints one family per installed font that covers the code point, so any output at
    // all means at least one font has it.
    return !runProgram({"fc-list", std::string(":charset=") + hexCodePoint, "family"}).empty();
}

// The BaseFont names of the fonts the first page uses.
std::set<std::string> pageFontNames(QPDF& pdf)
{
    std::set<std::string> names;
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    QPDFObjectHandle fonts = page.getKey("/Resources").getKey("/Font");
    // Distinct BaseFont names are collected into a set, so two resource entries naming the same
    // font count once.
    for (auto& [key, font] : fonts.ditems())
        names.insert(font.getKey("/BaseFont").getName());
    return names;
}

}  // namespace

// Characters the line's embedded font lacks are drawn in an installed font
// that has them, instead of the empty box of glyph 0; what no font has stays
// in the line's font; stringWidth measures what is drawn.
TEST(TextFallback, CharactersTheFontLacksComeFromAFontThatHasThem)
{
    ASSERT_TRUE(haveProgram("pdftotext")) << kInstalledByInstallDeps;
    ASSERT_TRUE(familyInstalled("DejaVu Sans")) << kInstalledByInstallDeps;
    // Without an installed font covering this CJK code point, the first two cases would have
    // nothing to fall back to.
    ASSERT_TRUE(installedFontCovers("65e5")) << "no font with CJK ideographs; " << kInstalledByInstallDeps;
    struct Case {
        const char* font;
        const char* options;
        const char* text;
        size_t fonts;  // on the page
        bool readsBack;
    } cases[] = {
        {"DejaVu Sans", "embedding true", "Latin 日本語 and back", 2, true},
        {"Helvetica", "embedding false", "Привет 中文", 2, true},  // stand-in, then the CJK font
        {"DejaVu Sans", "embedding true", "Only Latin and Кириллица", 1, true},
        {"DejaVu Sans", "embedding true", "Unassigned \u0378 code point", 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        TempDir dir;
        const double size = 20;
        // A 400-wide box far taller than a 20-point line makes meet limit by width, so the scaled
        // width must come out at exactly 400.
        Drawn d = drawLine(dir, k.font, k.options, k.text, size, "boxsize {400 1000} position {0 0} fitmethod meet");
        auto pdf = openPdf(d.path);
        // Two fonts means the line's own font plus one fallback; the cases expecting one have no
        // character that needs another font.
        EXPECT_EQ(pageFontNames(*pdf).size(), k.fonts);
        // The unassigned code point stays in the line's font with no glyph, so its text is not
        // expected to read back.
        if (k.readsBack) {
            EXPECT_NE(extractText(d.path).find(k.text), std::string::npos) << extractText(d.path);
        }
        EXPECT_TRUE(qpdfCheckPasses(d.path));
        // The box is far taller than the line: meet scales the drawn width to the
        // box's, which is the measured width only when both count the same glyphs.
        std::vector<double> m = textMatrix(pageContent(*pdf));
        ASSERT_EQ(m.size(), 6u);
        EXPECT_NEAR(m[0] * d.width, 400, 0.01);  // the matrix has 5 decimals
    }
}

TEST(TextFit, MeetScalesUniformlyIntoTheBox)
{
    TempDir dir;
    const double size = 58, boxW = 400, boxH = 30;
    Drawn d = drawLine(dir, "Helvetica-Bold", "", "Auto size header", size,
                       "boxsize {400 30} position {50 50} fitmethod meet");
    auto pdf = openPdf(d.path);
    std::vector<double> m = textMatrix(pageContent(*pdf));
    ASSERT_EQ(m.size(), 6u);
    // Meet fits the cap height, not the full glyph height: at size 58 that is 41.644, and 30 /
    // 41.644 is about 0.72, the vertical bound on k.
    double h0 = 718 * size / 1000;  // cap height of Helvetica-Bold
    double k = std::min(boxW / d.width, boxH / h0);
    EXPECT_NEAR(m[0], k, 1e-4);
    EXPECT_NEAR(m[3], k, 1e-4);
    // Position 50 50 centres the scaled line in the box, so half the width left over is added to
    // the box's left edge at 50.
    EXPECT_NEAR(m[4], 50 + (boxW - d.width * k) / 2, 1e-3);
    EXPECT_NEAR(m[5], 400 + (boxH - h0 * k) / 2, 1e-3);

    // Small text is scaled up as well.
    Drawn small = drawLine(dir, "Helvetica-Bold", "", "Hi", 5, "boxsize {400 30} fitmethod meet", "small.pdf");
    auto pdf2 = openPdf(small.path);
    std::vector<double> m2 = textMatrix(pageContent(*pdf2));
    ASSERT_EQ(m2.size(), 6u);
    EXPECT_NEAR(m2[0], std::min(400 / small.width, 30 / (718 * 5 / 1000.0)), 1e-4);
}

TEST(TextFit, ClipKeepsTheSizeAndClipsToTheBox)
{
    TempDir dir;
    Drawn d = drawLine(dir, "Times-Roman", "", "A header far too long for its little box", 24,
                       "boxsize {100 20} position {100 50} fitmethod clip");
    auto pdf = openPdf(d.path);
    std::string content = pageContent(*pdf);
    // "re W n" sets the clip to the box at the anchor without painting it.
    EXPECT_NE(content.find("50 400 100 20 re W n"), std::string::npos) << content;
    std::vector<double> m = textMatrix(content);
    ASSERT_EQ(m.size(), 6u);
    EXPECT_NEAR(m[0], 1, 1e-9);
    double h0 = 662 * 24 / 1000.0;
    // Position 100 aligns the line's right end with the box's right edge at 150, so a line wider
    // than 100 starts left of 50.
    EXPECT_NEAR(m[4], 50 + 100 - d.width, 1e-3);  // right aligned: overflows to the left
    // Times-Roman's cap height 662 at size 24 is 15.888, so the baseline sits at 400 + 2.056.
    EXPECT_NEAR(m[5], 400 + (20 - h0) / 2, 1e-3);
}

TEST(TextFit, NoBoxPlacesTheTextAroundThePoint)
{
    TempDir dir;
    Drawn d = drawLine(dir, "Courier", "", "centred", 10, "position {50 0}");
    auto pdf = openPdf(d.path);
    std::vector<double> m = textMatrix(pageContent(*pdf));
    ASSERT_EQ(m.size(), 6u);
    // Courier glyphs are all 600 thousandths, so "centred" is 7 × 6 = 42 wide at size 10; position
    // 50 puts half of it, 21, left of the point, giving x = 29.
    EXPECT_NEAR(m[4], 50 - 7 * 6 / 2.0, 1e-6);
    // Vertical position 0 leaves the baseline on the anchor's y.
    EXPECT_NEAR(m[5], 400, 1e-6);
}

TEST(TextDecoration, LinesFollowTheFontMetricsAndRenderingMode)
{
    TempDir dir;
    struct Case {
        const char* options;
        const char* expected;  // the line rectangle, or "" for none
    } cases[] = {
        // Helvetica: underline at -100, 50 thick; size 20: y = -2 - 0.5, height 1.
        {"underline true", "0 -2.5 W 1 re f"},
        {"strikeout true textrendering 1", "0 5.23 W 1 re S"},  // x-height / 2 + 25
        {"overline true textrendering 2", "0 14.86 W 1 re B"},
        {"underline true textrendering 3", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.options);
        Drawn d = drawLine(dir, "Helvetica", "", "Decorated", 20, k.options);
        auto pdf = openPdf(d.path);
        std::string content = pageContent(*pdf);
        std::string expected = k.expected;
        if (expected.empty()) {
            EXPECT_EQ(content.find(" re "), std::string::npos) << content;
            EXPECT_NE(content.find("3 Tr"), std::string::npos);
            continue;
        }
        char width[32];
        // The measured width is rounded to 5 decimals and printed with %g so the placeholder
        // matches the number as written in the content.
        std::snprintf(width, sizeof width, "%g", std::round(d.width * 1e5) / 1e5);
        expected.replace(expected.find('W'), 1, width);
        EXPECT_NE(content.find(expected), std::string::npos) << k.options << "\n" << content;
    }
}

TEST(TextErrors, TextNeedsAFontAndValidOptions)
{
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    c.beginPage(200, 200);
    try {
        c.fitTextline("x", 0, 0, "");
        FAIL() << "no font set";
    } catch (const Error& e) {
        // 2304 is the error number this test expects when no font is set.
        EXPECT_EQ(e.number(), 2304);
    }
    int font = c.loadFont("Helvetica", "host", "");
    c.setFont(font, 12);
    EXPECT_THROW(c.fitTextline("x", 0, 0, "textrendering 9"), Error);
    EXPECT_THROW(c.fitTextline("x", 0, 0, "underline maybe"), Error);
    // A font handle that was never loaded and a size of 0 are rejected by setFont itself, before
    // any text is drawn.
    EXPECT_THROW(c.setFont(font + 10, 12), Error);
    EXPECT_THROW(c.setFont(font, 0), Error);
    // Invalid UTF-8 and control characters do not stop the line.
    c.fitTextline(std::string("bad \xC3( byte\n"), 10, 10, "");
    // An empty line is accepted like any other.
    c.fitTextline("", 10, 10, "");
    c.close();
}

TEST(GraphicsState, ColoursAndTransformationsAreWrittenAndChecked)
{
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    c.beginPage(200, 200);
    c.setColor("fill", "rgb", 1, 0, 0.5);
    c.setColor("stroke", "gray", 0.25);
    // "fillstroke" writes both the fill and the stroke operator, as "k" then "K" in the expected
    // content shows.
    c.setColor("fillstroke", "cmyk", 0, 0, 0, 1);
    c.save();
    c.translate(100, 50);
    c.rotate(90);
    c.restore();
    // The stack is back to empty after the balanced pair, so one more restore has nothing to pop.
    EXPECT_THROW(c.restore(), Error);
    try {
        c.setColor("fill", "rgb", 1.5, 0, 0);
        FAIL();
    } catch (const Error& e) {
        // 2305 is the number expected for a colour component outside 0 to 1; the unknown colour
        // space below only has to throw.
        EXPECT_EQ(e.number(), 2305);
    }
    EXPECT_THROW(c.setColor("fill", "lab", 0, 0, 0), Error);
    // From an empty stack, 28 saves succeed and the 29th throws, so 28 is the deepest nesting
    // allowed.
    for (int i = 0; i < 28; ++i)
        c.save();
    EXPECT_THROW(c.save(), Error);
    // endPage is shown here to accept a page that ends with saves still open.
    c.endPage();
    // The next page starts with a fresh graphics state.
    c.beginPage(200, 200);
    EXPECT_THROW(c.restore(), Error);
    c.close();
    QPDF pdf;
    pdf.processMemoryFile("out", c.buffer().data(), c.buffer().size());
    std::string content = pageContent(pdf);
    // The operators appear in call order with nothing between them, and the calls that threw wrote
    // nothing before the "Q".
    EXPECT_NE(content.find("1 0 0.5 rg\n0.25 G\n0 0 0 1 k\n0 0 0 1 K\nq\n1 0 0 1 100 50 cm\n0 1 -1 0 0 0 cm\nQ"),
              std::string::npos)
        << content;
}

TEST(TextThreads, TwoContextsDrawTextAtTheSameTime)
{
    TempDir dir;
    // Each thread builds three Contexts one after another, each writing its own file, so the two
    // threads never share a Context.
    auto job = [&](int n) {
        for (int round = 0; round < 3; ++round) {
            Context c;
            c.setParameter("fontwarning", "false");
            c.beginDocument(dir.file("t" + std::to_string(n) + "_" + std::to_string(round) + ".pdf"), "");
            int font = c.loadFont("DejaVu Sans", "host", "embedding true");
            // A negative handle means DejaVu Sans is not installed, and Helvetica-Bold takes its
            // place.
            if (font < 0)
                font = c.loadFont("Helvetica-Bold", "host", "embedding true");
            for (int page = 0; page < 20; ++page) {
                c.beginPage(300, 300);
                c.setFont(font, 12);
                c.fitTextline("Поток " + std::to_string(n) + " page " + std::to_string(page), 10, 10, "");
                c.endPage();
            }
            c.close();
        }
    };
    std::thread a(job, 1), b(job, 2);
    a.join();
    b.join();
    for (int n : {1, 2}) {
        // Only each thread's last round is checked, since later rounds overwrite nothing but run
        // after the earlier ones finished.
        std::string path = dir.file("t" + std::to_string(n) + "_2.pdf");
        EXPECT_TRUE(qpdfCheckPasses(path));
        // "page 19" comes from the twentieth and last page, so finding it shows the whole document
        // was written.
        EXPECT_NE(extractText(path).find("page 19"), std::string::npos);
    }
}
