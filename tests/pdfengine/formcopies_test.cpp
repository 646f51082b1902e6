// Form fields of pages placed more than once, or of one form placed beside
// itself: every field keeps a name of its own with its own value, and every
// widget's default appearance names a font that the resources a reader looks
// in hold.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfengine/context.h"
#include "pdfengine/pagecopy/formfields.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "support/annotatedpdf.h"
#include "support/annotationoracle.h"

using namespace pdfengine::test;
using tamvero::test::annotatedPdf;
using tamvero::test::annotationKinds;
using tamvero::test::fixtureKinds;

namespace {

// The names of the top-level fields of the output's form, sorted.
std::vector<std::string> topLevelNames(const std::string& path)
{
    QPDF q;
    q.processFile(path.c_str());
    std::vector<std::string> names;
    for (QPDFObjectHandle& field : q.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayAsVector())
        names.push_back(field.getKey("/T").getUTF8Value());
    std::sort(names.begin(), names.end());
    return names;
}

// The font name a default appearance sets ("/F3 12 Tf 0 g" -> "/F3").
std::string fontOf(const std::string& da)
{
    const auto tf = da.find(" Tf");
    const auto size = da.rfind(' ', tf - 1);
    const auto name = da.rfind('/', size);
    return tf == std::string::npos || name == std::string::npos ? std::string() : da.substr(name, size - name);
}

// For each widget of the file, the `key` (a name) of the font its default
// appearance names, looked up where a reader looks: the widget's own /DR
// when it has one, else the form's; "" when the name is not there.
std::vector<std::string> widgetFonts(const std::string& path, const std::string& key = "/BaseFont")
{
    QPDF q;
    q.processFile(path.c_str());
    QPDFObjectHandle form = q.getRoot().getKey("/AcroForm");
    std::vector<std::string> fonts;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages())
        for (QPDFAnnotationObjectHelper& widget : page.getAnnotations("/Widget")) {
            QPDFObjectHandle da = widget.getObjectHandle().getKey("/DA");
            if (!da.isString())
                da = form.getKey("/DA");
            QPDFObjectHandle resources = widget.getObjectHandle().getKey("/DR");
            if (!resources.isDictionary())
                resources = form.getKey("/DR");
            QPDFObjectHandle font = resources.getKey("/Font").getKey(fontOf(da.getUTF8Value()));
            fonts.push_back(font.isDictionary() ? font.getKey(key).getName() : std::string());
        }
    return fonts;
}

}  // namespace

// A page placed twice (an extraction of "1,1", a page listed twice in a
// build) gives its fields twice: the second placement's top-level fields are
// renamed "name+1", each copy keeps its value, and a field with widgets on
// two pages keeps them together within each copy.
TEST(FormCopies, APagePlacedTwiceGivesFieldsOfTheirOwn)
{
    struct Case {
        std::vector<int> pages;  // 1-based pages of the fixture, one per output page
        std::vector<std::vector<std::string>> kinds;
        std::vector<std::string> topLevel;
    };
    const std::vector<std::string> onePage = {"agree", "colour", "name", "shared"};
    const std::vector<std::string> twoCopies = {"agree",  "agree+1", "colour", "colour+1",
                                                "name",   "name+1",  "shared", "shared+1"};
    const Case cases[] = {
        {{1, 1}, {fixtureKinds(0, {0, -1}), fixtureKinds(0, {0, -1}, "+1")}, twoCopies},
        {{1, 2, 1, 2},
         {fixtureKinds(0, {0, 1}), fixtureKinds(1, {0, 1}), fixtureKinds(0, {0, 1}, "+1"), fixtureKinds(1, {0, 1}, "+1")},
         twoCopies},
        // The second page's widget of "shared" joins the first copy.
        {{1, 1, 2}, {fixtureKinds(0, {0, 2}), fixtureKinds(0, {0, 2}, "+1"), fixtureKinds(1, {0, 2})}, twoCopies},
        {{2, 2, 2},
         {fixtureKinds(1, {-1, 0}), fixtureKinds(1, {-1, 0}, "+1"), fixtureKinds(1, {-1, 0}, "+2")},
         {"shared", "shared+1", "shared+2"}},
        {{1}, {fixtureKinds(0, {0, -1})}, onePage},
    };
    for (const Case& c : cases) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            std::string pages;
            for (int page : c.pages)
                pages += std::to_string(page) + " ";
            SCOPED_TRACE("pages " + pages + "written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            std::vector<OutputPage> placed;
            for (int page : c.pages)
                placed.push_back({0, 0, {{0, page, 0, 0, "adjustpage"}}});
            writePlacedPages(out, {annotatedPdf()}, placed, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing);
            const tamvero::test::SeenDocument seen = tamvero::test::readAnnotations(plain);
            ASSERT_EQ(seen.pages.size(), c.kinds.size());
            for (std::size_t p = 0; p < c.kinds.size(); ++p) {
                EXPECT_EQ(annotationKinds(seen.pages[p]), c.kinds[p]) << "page " << p + 1;
                for (const auto& a : seen.pages[p].annotations)
                    if (a.subtype == "Widget") {
                        EXPECT_TRUE(a.inForm) << a.field;
                    }
            }
            EXPECT_EQ(topLevelNames(plain), c.topLevel);
        }
    }
}

// A form merged with itself: the second copy's font is renamed in the
// form's /DR, and each widget's default appearance follows, also where the
// widget has resources of its own (a reader looks there first, and only
// there when it has them).
TEST(FormCopies, AWidgetsDefaultAppearanceNamesAFontOfItsOwnResources)
{
    const std::string form = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DR << /Font << /F3 6 0 R >> >> "
        "/DA (/F3 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 7 0 R /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /V (Paris) /F 4 /Rect [10 10 150 40] "
        "/DA (/F3 12 Tf 0 g) /DR << /Font << /F3 6 0 R >> >> /MK << /BC [0 0 0] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (zip) /V (75001) /F 4 /Rect [10 50 150 80] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        "<< /Length 0 >>\nstream\n\nendstream",
    });
    for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
        SCOPED_TRACE(writingName(writing));
        TempDir dir;
        const std::string out = dir.file("out.pdf");
        writePlacedPages(out, {form, form}, {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}, {0, 0, {{1, 1, 0, 0, "adjustpage"}}}},
                         writing);
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
        const std::string plain = plainCopy(out, writing);
        EXPECT_EQ(widgetFonts(plain), std::vector<std::string>(4, "/Courier"));
        EXPECT_EQ(topLevelNames(plain), (std::vector<std::string>{"city", "city+1", "zip", "zip+1"}));
    }
}

// A /DR name that another source's resource holds already takes the next
// number that is free, also where a source's own names read like numbered
// ones; a resource named again under a name that holds it keeps that name.
TEST(FormCopies, ClashingResourceNamesTakeTheNextFreeNumber)
{
    struct Given {
        unsigned source;
        int object;
        const char* name;
        const char* outName;
    };
    const std::vector<std::vector<Given>> cases{
        {{1, 6, "/Helv", "/Helv"}, {2, 6, "/Helv", "/Helv_1"}, {3, 9, "/Helv", "/Helv_2"}},
        // A number given out first, then asked for as a source's own name.
        {{1, 6, "/Helv", "/Helv"},
         {2, 6, "/Helv", "/Helv_1"},
         {2, 7, "/Helv_1", "/Helv_1_1"},
         {3, 6, "/Helv", "/Helv_2"},
         {3, 8, "/Helv_1", "/Helv_1_2"}},
        // A source's own name first, then reached by number.
        {{1, 6, "/Helv", "/Helv"},
         {1, 7, "/Helv_1", "/Helv_1"},
         {2, 6, "/Helv", "/Helv_2"},
         {2, 8, "/Helv_2", "/Helv_2_1"},
         {3, 6, "/Helv", "/Helv_3"}},
        // Numbers as they are never given out are names of their own.
        {{1, 6, "/Helv", "/Helv"},
         {2, 6, "/Helv_0", "/Helv_0"},
         {2, 7, "/Helv_01", "/Helv_01"},
         {2, 8, "/Helv", "/Helv_1"},
         {3, 6, "/Helv_0", "/Helv_0_1"}},
        {{1, 6, "/A", "/A"}, {2, 7, "/A", "/A_1"}, {2, 7, "/A_1", "/A_1"}},
    };
    for (const std::vector<Given>& steps : cases) {
        pdfengine::ResourceNaming naming;
        for (const Given& g : steps) {
            SCOPED_TRACE(std::to_string(g.source) + " " + g.name);
            EXPECT_EQ(naming.give(g.name, pdfengine::ResourceNaming::sourceObject(g.source, QPDFObjGen(g.object, 0))),
                      g.outName);
        }
    }
}

namespace {

// A one-page form whose /DR holds an embedded font (/BigFont, its file 50 KB)
// that nothing on the page draws with; the page holds a free text annotation
// naming the font in its /DA and, with `withField`, a text field too.
std::string formWithUnusedFont(bool withField)
{
    const std::string fontFile(50'000, 'x');
    return makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + std::string(withField ? "5 0 R" : "") +
            "] /DR << /Font << /Big 6 0 R >> >> /DA (/Big 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 8 0 R /Annots [4 0 R" +
            std::string(withField ? " 5 0 R" : "") + "] >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [10 100 150 140] /Contents (note) /DA (/Big 10 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /V (Paris) /F 4 /Rect [10 10 150 40] >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /BigFont /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /BigFont /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Length " + std::to_string(fontFile.size()) + " >>\nstream\n" + fontFile + "\nendstream",
    });
}

// Whether the file holds the font /BigFont among its objects, referenced or not.
bool holdsBigFont(const std::string& path)
{
    QPDF q;
    q.processFile(path.c_str());
    for (QPDFObjectHandle& object : q.getAllObjects())
        if (object.isDictionary() && object.getKey("/BaseFont").isNameAndEquals("/BigFont"))
            return true;
    return false;
}

}  // namespace

// The form's default resources go out only with a field that may name them:
// a page whose annotations give no field (a free text note naming a /DR font)
// writes none of them, page by page as at close, and a page with a field
// writes them both ways, also after a source with equal resources that gave
// none (its names for them taken, its resources not written).
TEST(FormCopies, DefaultResourcesComeOnlyWithAField)
{
    struct Case {
        std::vector<bool> withField;  // of each source, placed in turn
        bool holdsFont;
    };
    for (const Case& c : {Case{{false}, false}, Case{{true}, true}, Case{{false, true}, true}}) {
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            std::vector<std::string> sources;
            std::vector<OutputPage> pages;
            std::string what;
            for (bool withField : c.withField) {
                pages.push_back({0, 0, {{static_cast<int>(sources.size()), 1, 0, 0, "adjustpage"}}});
                sources.push_back(formWithUnusedFont(withField));
                what += withField ? "with a field, " : "without a field, ";
            }
            SCOPED_TRACE(what + "written " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            writePlacedPages(out, sources, pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(holdsBigFont(plain), c.holdsFont);
            if (c.holdsFont) {
                EXPECT_EQ(widgetFonts(plain), std::vector<std::string>{"/BigFont"});
            } else {
                EXPECT_LT(std::filesystem::file_size(plain), 20'000u);
            }
        }
    }
}

// A split writes a document for each part from one open source: the
// source's form is walked for its widgets once, not once for each part.
TEST(FormCopies, TheFormIsWalkedOncePerSourceWhateverTheParts)
{
    // Fields of their own (a widget without /Parent, which the walk looks
    // up) on three pages.
    const std::string form = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [7 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /V (1) /F 4 /Rect [10 10 150 40] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /V (2) /F 4 /Rect [10 10 150 40] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (c) /V (3) /F 4 /Rect [10 10 150 40] >>",
    });
    pdfengine::Context c;
    const int document = c.openPdiData(form, "source", "");
    ASSERT_GE(document, 0) << c.errmsg();
    const std::size_t before = pdfengine::SourceFormIndex::walks();
    for (int part = 1; part <= 3; ++part) {
        SCOPED_TRACE("part " + std::to_string(part));
        ASSERT_EQ(c.beginDocument("", ""), 1) << c.errmsg();
        const int page = c.openPdiPage(document, part, "");
        ASSERT_GE(page, 0) << c.errmsg();
        c.beginPage(300, 200);
        c.fitPdiPage(page, 0, 0, "adjustpage");
        c.closePdiPage(page);
        c.endPage();
        c.close();
        QPDF q;
        const std::string written = c.buffer();
        q.processMemoryFile("part", written.data(), written.size());
        QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
        ASSERT_EQ(fields.getArrayNItems(), 1);
        EXPECT_EQ(fields.getArrayItem(0).getKey("/V").getUTF8Value(), std::to_string(part));
    }
    EXPECT_EQ(pdfengine::SourceFormIndex::walks() - before, 1u);
}

// What a /DR resource holds, told by its key: resources of two sources that
// the output writes alike share it whatever their object numbers, anything
// a reader may see parts them, and a loop or an optional content group
// gives none (the resource keeps a name of its own).
TEST(FormCopies, ResourcesShareAKeyExactlyWhereTheyAreWrittenAlike)
{
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 3 0 R >>";
    const std::string encoding = "<< /Type /Encoding /Differences [32 /space 65 /A] >>";
    const auto stream = [](const std::string& dict, const std::string& data) {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::string embedded =
        "<< /Type /Font /Subtype /TrueType /BaseFont /Sans /FontDescriptor 3 0 R >>";
    const std::string descriptor = "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /FontFile2 4 0 R >>";
    struct Case {
        const char* what;
        // The resource is object 2 of each source (object 1 the catalog).
        std::vector<std::string> first, second;
        bool same;
        bool keyed = true;
    };
    const Case cases[] = {
        {"one font at other numbers",
         {helvetica, encoding},
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 4 0 R >>", "<< /Unused true >>", encoding},
         true},
        {"another base font",
         {helvetica, encoding},
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding 3 0 R >>", encoding},
         false},
        {"another encoding", {helvetica, encoding}, {helvetica, "<< /Type /Encoding /Differences [32 /space] >>"}, false},
        {"a name for a string",
         {helvetica, encoding},
         {"<< /Type /Font /Subtype /Type1 /BaseFont (Helvetica) /Encoding 3 0 R >>", encoding},
         false},
        {"the same embedded data", {embedded, descriptor, stream("", "glyphs")}, {embedded, descriptor, stream("", "glyphs")}, true},
        {"other embedded data", {embedded, descriptor, stream("", "glyphs")}, {embedded, descriptor, stream("", "glyphz")}, false},
        {"the same data filtered otherwise",
         {embedded, descriptor, stream("", "glyphs")},
         {embedded, descriptor, stream("/Filter /ASCIIHexDecode", "glyphs")},
         false},
        {"a loop back to the font",
         {embedded, "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /Font 2 0 R >>"},
         {embedded, "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /Font 2 0 R >>"},
         false,
         false},
        {"a form shown by a layer",
         {stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 3 0 R", "0 0 5 5 re f"),
          "<< /Type /OCG /Name (Layer) >>"},
         {stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 3 0 R", "0 0 5 5 re f"),
          "<< /Type /OCG /Name (Layer) >>"},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> keys[2];
        QPDF sources[2];
        for (int side = 0; side < 2; ++side) {
            std::vector<std::string> objects{"<< /Type /Catalog /Resource 2 0 R >>"};
            const std::vector<std::string>& resource = side == 0 ? c.first : c.second;
            objects.insert(objects.end(), resource.begin(), resource.end());
            const std::string bytes = makeRawPdf(objects);
            sources[side].processMemoryFile("source", bytes.data(), bytes.size());
            pdfengine::ResourceIdentities identities;
            keys[side] = identities.of(sources[side].getRoot().getKey("/Resource"));
            EXPECT_EQ(keys[side].has_value(), c.keyed);
        }
        if (c.keyed) {
            EXPECT_EQ(keys[0] == keys[1], c.same);
        }
    }
}

namespace {

// A one-page form of `widgets` text fields whose own /DR is the form's one
// /DR (indirect) of `fonts` fonts, each named /F<n> and carrying /Name /F<n>:
// widget w's default appearance and appearance stream name /F<7w mod fonts>.
std::string sharedResourcesForm(int widgets, int fonts)
{
    const int firstFont = 5, firstWidget = firstFont + fonts;
    std::string fields, fontNames;
    for (int f = 0; f < fonts; ++f)
        fontNames += " /F" + std::to_string(f) + " " + std::to_string(firstFont + f) + " 0 R";
    for (int w = 0; w < widgets; ++w)
        fields += " " + std::to_string(firstWidget + 2 * w) + " 0 R";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + " ] /DR 4 0 R /DA (/F0 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + fields + " ] >>",
        "<< /Font <<" + fontNames + " >> /ProcSet [/PDF /Text] >>",
    };
    for (int f = 0; f < fonts; ++f)
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Name /F" + std::to_string(f) + " >>");
    for (int w = 0; w < widgets; ++w) {
        const int font = 7 * w % fonts;
        const std::string name = "/F" + std::to_string(font), y = std::to_string(700 - 30 * (w % 20));
        objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + std::to_string(w) + ") /V (value " +
                          std::to_string(w) + ") /F 4 /Rect [" + std::to_string(40 + w / 20 * 140) + " " + y + " " +
                          std::to_string(170 + w / 20 * 140) + " " + y + "] /DA (" + name +
                          " 10 Tf 0 g) /DR 4 0 R /AP << /N " + std::to_string(firstWidget + 2 * w + 1) +
                          " 0 R >> /P 3 0 R >>");
        const std::string look = "/Tx BMC q BT " + name + " 10 Tf 2 6 Td (value " + std::to_string(w) + ") Tj ET Q EMC";
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 130 20] /Resources << /Font << " + name + " " +
                          std::to_string(firstFont + font) + " 0 R >> >> /Length " + std::to_string(look.size()) +
                          " >>\nstream\n" + look + "\nendstream");
    }
    return makeRawPdf(objects);
}

}  // namespace

// Copies of a form whose fields all name its one /DR, merged (1, 2 and 5
// copies, written page by page and at close): the output's /DR holds the
// form's resources once, every widget names it as its own, every default
// appearance finds the font its source's names, and the output stays within
// 1.5 times the size of libqpdf's own copy of the same pages. (A /DR copied
// for each renamed field made 5 copies of this form 50 times as large.)
TEST(FormCopies, DefaultResourcesThatManyFieldsNameAreWrittenOnce)
{
    constexpr int Widgets = 40, Fonts = 300;
    const std::string form = sharedResourcesForm(Widgets, Fonts);
    std::vector<std::string> sourceFonts;  // the /DA's font of each widget of one copy
    for (int w = 0; w < Widgets; ++w)
        sourceFonts.push_back("/F" + std::to_string(7 * w % Fonts));
    TempDir dir;
    for (int copies : {1, 2, 5}) {
        std::vector<std::string> files;
        std::vector<OutputPage> pages;
        std::vector<std::string> expectedFonts;
        for (int i = 0; i < copies; ++i) {
            files.push_back(dir.file("form" + std::to_string(i) + ".pdf"));
            writeFile(files.back(), form);
            pages.push_back({612, 792, {{i, 1, 0, 0, "adjustpage"}}});
            expectedFonts.insert(expectedFonts.end(), sourceFonts.begin(), sourceFonts.end());
        }
        const std::string library = dir.file("library.pdf");
        ASSERT_TRUE(tamvero::test::writeLibraryCopy(files, library));
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::to_string(copies) + " copies written " + writingName(writing));
            const std::string out = dir.file("out.pdf");
            writePlacedPages(out, std::vector<std::string>(static_cast<std::size_t>(copies), form), pages, writing);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(writing)), "");
            EXPECT_LE(std::filesystem::file_size(out), std::filesystem::file_size(library) * 3 / 2);
            const std::string plain = plainCopy(out, writing);
            EXPECT_EQ(widgetFonts(plain, "/Name"), expectedFonts);
            const std::vector<std::string> names = topLevelNames(plain);
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), static_cast<std::size_t>(Widgets * copies));
            QPDF q;
            q.processFile(plain.c_str());
            QPDFObjectHandle resources = q.getRoot().getKey("/AcroForm").getKey("/DR");
            EXPECT_EQ(resources.getKey("/Font").getKeys().size(), static_cast<std::size_t>(Fonts));
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages())
                for (QPDFAnnotationObjectHelper& widget : page.getAnnotations("/Widget"))
                    EXPECT_EQ(widget.getObjectHandle().getKey("/DR").getObjGen(), resources.getObjGen());
        }
    }
}
