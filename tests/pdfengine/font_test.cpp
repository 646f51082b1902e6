// Font loading: the per-document cache, failures and the default font,
// standard and embedded font dictionaries, subsets.

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "text_testsupport.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// The font dictionary named in the first page's resources (there is one).
QPDFObjectHandle onlyFont(QPDF& pdf)
{
    // Throws from at(0) when the document has no pages; with more than one font the check fails
    // but the test goes on with the first key in sorted order.
    auto page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
    auto fonts = page.getKey("/Resources").getKey("/Font");
    EXPECT_EQ(fonts.getKeys().size(), 1u);
    return fonts.getKey(*fonts.getKeys().begin());
}

// For a Type0 font the descriptor sits on its first descendant CIDFont, while simple fonts carry
// it themselves, so callers can look for /FontFile2 or /FontFile3 the same way for both.
QPDFObjectHandle descriptorOf(QPDFObjectHandle font)
{
    if (font.getKey("/Subtype").getName() == "/Type0")
        font = font.getKey("/DescendantFonts").getArrayItem(0);
    return font.getKey("/FontDescriptor");
}

// Writes a one-page 300 by 100 document to the named file, with text drawn at size 20 in whatever
// font `load` returns, and returns the path for openPdf.
std::string drawWith(TempDir& dir, const std::string& name, const std::function<int(Context&)>& load,
                     const std::string& text = "Sample text", bool subset = true)
{
    std::string path = dir.file(name);
    Context c;
    // With warnings off a failed load returns -1 instead of throwing, so the check below can
    // report errmsg().
    c.setParameter("fontwarning", "false");
    c.setParameter("autosubsetting", subset ? "true" : "false");
    // beginDocument answers 1 on success.
    EXPECT_EQ(c.beginDocument(path, ""), 1);
    c.beginPage(300, 100);
    int font = load(c);
    EXPECT_GE(font, 0) << c.errmsg();
    c.setFont(font, 20);
    c.fitTextline(text, 10, 40, "");
    c.close();
    return path;
}

}  // namespace

// Loading a name a second time returns the first handle, so the second call's embedding option is
// ignored in both orders.
TEST(FontCache, TheFirstLoadOfANameDecidesItsEmbedding)
{
    TempDir dir;
    // The selected fonts are pre-loaded with embedding, then loaded again without.
    std::string embedded = drawWith(dir, "a.pdf", [](Context& c) {
        int first = c.loadFont("Helvetica-Bold", "host", "embedding true");
        int again = c.loadFont("Helvetica-Bold", "host", "embedding false");
        EXPECT_EQ(first, again);
        return again;
    });
    auto a = openPdf(embedded);
    // Embedding turns even a standard font into a composite Type0 font with a TrueType program in
    // /FontFile2.
    EXPECT_EQ(onlyFont(*a).getKey("/Subtype").getName(), "/Type0");
    EXPECT_TRUE(descriptorOf(onlyFont(*a)).getKey("/FontFile2").isStream());

    std::string plain = drawWith(dir, "b.pdf", [](Context& c) {
        int first = c.loadFont("Helvetica-Bold", "host", "embedding false");
        EXPECT_EQ(c.loadFont("Helvetica-Bold", "host", "embedding true"), first);
        return first;
    });
    auto b = openPdf(plain);
    QPDFObjectHandle font = onlyFont(*b);
    // Without embedding, Helvetica-Bold is written as a standard Type1 font by name, with no
    // descriptor.
    EXPECT_EQ(font.getKey("/Subtype").getName(), "/Type1");
    EXPECT_EQ(font.getKey("/BaseFont").getName(), "/Helvetica-Bold");
    EXPECT_EQ(font.getKey("/Encoding").getName(), "/WinAnsiEncoding");
    EXPECT_FALSE(font.hasKey("/FontDescriptor"));
}

// Font handles belong to one document: they fail after close() and in the next document, where
// numbering starts again at 0.
TEST(FontCache, HandlesEndWithTheDocument)
{
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    int font = c.loadFont("Times-Roman", "host", "");
    c.close();
    EXPECT_THROW(c.setFont(font, 10), Error);  // no document
    ASSERT_EQ(c.beginDocument("", ""), 1);
    EXPECT_THROW(c.setFont(font, 10), Error);  // a new document has its own fonts
    EXPECT_EQ(c.loadFont("Courier", "host", ""), 0);
    c.close();
}

// Each failing case returns -1 and sets errnum: 2300 for a family that is not installed (a generic
// alias and an empty name included), 2301 for an unknown encoding, 2100 for an option value that
// does not parse.
TEST(FontLoading, UnknownFamiliesFailSoftlyAndTheDefaultFontAlwaysLoads)
{
    Context c;
    c.setParameter("fontwarning", "false");
    ASSERT_EQ(c.beginDocument("", ""), 1);
    struct Case {
        const char* name;
        const char* encoding;
        const char* options;
        int error;
    } failures[] = {
        {"No Such Family 4711", "host", "embedding false", 2300},
        {"sans-serif", "host", "", 2300},  // fontconfig's substitutes do not count
        {"", "host", "", 2300},
        {"Helvetica-Bold", "ebcdic", "", 2301},
        {"Helvetica-Bold", "host", "embedding maybe", 2100},  // "maybe" reads as an unknown key
    };
    for (const Case& k : failures) {
        EXPECT_EQ(c.loadFont(k.name, k.encoding, k.options), -1) << k.name;
        EXPECT_EQ(c.errnum(), k.error) << k.name;
    }
    // The fallback of the decorations: the default font.
    EXPECT_GE(c.loadFont("Helvetica-Bold", "host", "embedding false"), 0);
    // With warnings on, the same failure throws Error instead of returning -1.
    c.setParameter("fontwarning", "true");
    EXPECT_THROW(c.loadFont("No Such Family 4711", "host", ""), Error);
    c.close();
}

// The same text is drawn once with autosubsetting and once with the whole font, and the two files
// are compared in structure, size and rendering.
TEST(FontEmbedding, SubsetsKeepGlyphIdsAndDrawLikeTheWholeFont)
{
    ASSERT_TRUE(familyInstalled("DejaVu Sans")) << kInstalledByInstallDeps;
    TempDir dir;
    // The text goes beyond one script, so glyphs come from several ranges of the font.
    const std::string text = "Subset ÄÖÜ Привет 123";
    auto load = [](Context& c) { return c.loadFont("DejaVu Sans", "host", "embedding true"); };
    std::string subsetPath = drawWith(dir, "subset.pdf", load, text, true);
    std::string wholePath = drawWith(dir, "whole.pdf", load, text, false);
    EXPECT_TRUE(qpdfCheckPasses(subsetPath));
    EXPECT_TRUE(qpdfCheckPasses(wholePath));

    auto subset = openPdf(subsetPath);
    auto whole = openPdf(wholePath);
    QPDFObjectHandle font = onlyFont(*subset);
    std::string baseFont = font.getKey("/BaseFont").getName();
    ASSERT_GE(baseFont.size(), 8u);
    // A subset name is a tag of six capitals and '+' before the font name, as in
    // "/ABCDEF+DejaVuSans", where index 0 is the name's slash.
    EXPECT_EQ(baseFont[7], '+') << baseFont;
    for (int i = 1; i < 7; ++i)
        EXPECT_TRUE(baseFont[i] >= 'A' && baseFont[i] <= 'Z') << baseFont;
    QPDFObjectHandle cid = font.getKey("/DescendantFonts").getArrayItem(0);
    EXPECT_EQ(cid.getKey("/Subtype").getName(), "/CIDFontType2");
    // An Identity map makes the content's codes the glyph ids themselves, so the subset must keep
    // every used glyph at its original id.
    EXPECT_EQ(cid.getKey("/CIDToGIDMap").getName(), "/Identity");
    EXPECT_TRUE(font.getKey("/ToUnicode").isStream());

    QPDFObjectHandle file = descriptorOf(font).getKey("/FontFile2");
    size_t subsetSize = file.getStreamData(qpdf_dl_all)->getSize();
    // Length1 must equal the decoded size of the embedded TrueType program.
    EXPECT_EQ(file.getDict().getKey("/Length1").getIntValue(), static_cast<long long>(subsetSize));
    size_t wholeSize = descriptorOf(onlyFont(*whole)).getKey("/FontFile2").getStreamData(qpdf_dl_all)->getSize();
    // The subset must be under a tenth of the whole font's program.
    EXPECT_LT(subsetSize * 10, wholeSize);
    EXPECT_EQ(onlyFont(*whole).getKey("/BaseFont").getName(), "/DejaVuSans");

    // Both draw the same pixels (glyph ids stayed valid in the subset).
    ASSERT_TRUE(haveProgram("pdftoppm")) << kInstalledByInstallDeps;
    // Both files are rendered at 72 dpi in gray and the outputs compared byte for byte.
    std::string a = runProgram({"pdftoppm", "-r", "72", "-gray", subsetPath});
    std::string b = runProgram({"pdftoppm", "-r", "72", "-gray", wholePath});
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the subset draws differently";
    // Any byte other than white (0xff) past the first 20 bytes, so the image header is not
    // counted, shows that something was drawn.
    EXPECT_NE(a.find_first_not_of('\xff', 20), std::string::npos) << "nothing drawn";
}

// Fonts with CFF outlines are embedded as CIDFontType0 with a /FontFile3 of subtype CIDFontType0C
// rather than as TrueType.
TEST(FontEmbedding, CffFontsBecomeCidFontType0)
{
    // Nimbus Sans comes as OpenType with CFF outlines (fonts-urw-base35).
    ASSERT_TRUE(familyInstalled("Nimbus Sans")) << kInstalledByInstallDeps;
    TempDir dir;
    std::string path = drawWith(dir, "cff.pdf", [](Context& c) { return c.loadFont("Nimbus Sans", "host", "embedding true"); });
    EXPECT_TRUE(qpdfCheckPasses(path));
    auto pdf = openPdf(path);
    QPDFObjectHandle font = onlyFont(*pdf);
    EXPECT_EQ(font.getKey("/DescendantFonts").getArrayItem(0).getKey("/Subtype").getName(), "/CIDFontType0");
    QPDFObjectHandle file = descriptorOf(font).getKey("/FontFile3");
    ASSERT_TRUE(file.isStream());
    EXPECT_EQ(file.getDict().getKey("/Subtype").getName(), "/CIDFontType0C");
}

TEST(FontEmbedding, InstalledFontsWithoutEmbeddingAreNamedWithTheirWidths)
{
    ASSERT_TRUE(familyInstalled("DejaVu Serif")) << kInstalledByInstallDeps;
    TempDir dir;
    std::string path = drawWith(dir, "named.pdf", [](Context& c) { return c.loadFont("DejaVu Serif", "host", "embedding false"); });
    auto pdf = openPdf(path);
    QPDFObjectHandle font = onlyFont(*pdf);
    EXPECT_EQ(font.getKey("/Subtype").getName(), "/TrueType");
    // An installed font that is not embedded becomes a simple /TrueType font, named only, that
    // still carries 224 widths.
    EXPECT_EQ(font.getKey("/Widths").getArrayNItems(), 224);
    EXPECT_FALSE(descriptorOf(font).hasKey("/FontFile2"));
}
