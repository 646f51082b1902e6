// Documents written page by page: what later pages add to objects shared
// with earlier pages (glyphs of a font, references to a form already
// written) still reaches the file, and the file stays sound.

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "imagefixtures.h"
#include "pdfengine/context.h"
#include "pdfengine/output/contextimpl.h"
#include "pdfengine/output/document.h"
#include "pdfengine/output/plainwriter.h"
#include "pdffixtures.h"
#include "support/annotatedpdf.h"
#include "support/tempdir.h"
#include "sysfile/commitgroup.h"
#include "text_testsupport.h"
#include "writerpages.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::sysfile::CommitGroup;

TEST(PageWriting, AFontKeepsCollectingGlyphsAfterItsFirstPageIsWritten)
{
    ASSERT_TRUE(familyInstalled("DejaVu Sans")) << kInstalledByInstallDeps;
    TempDir dir;
    const std::string path = dir.file("pages.pdf");
    Context c;
    ASSERT_EQ(c.beginDocument(path, ""), 1);
    const int font = c.loadFont("DejaVu Sans", "host", "embedding true");
    ASSERT_GE(font, 0);
    const std::string lines[] = {"AAAA", "Привет ZZ"};  // the second page's glyphs are new
    for (const std::string& line : lines) {
        c.beginPage(300, 100);
        c.setFont(font, 20);
        c.fitTextline(line, 10, 40, "");
        c.endPage();
    }
    c.close();
    EXPECT_TRUE(qpdfCheckPasses(path));

    auto pdf = openPdf(path);
    auto pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    auto fontOf = [](QPDFPageObjectHelper& page) {
        auto fonts = page.getObjectHandle().getKey("/Resources").getKey("/Font");
        return fonts.getKey(*fonts.getKeys().begin());
    };
    QPDFObjectHandle first = fontOf(pages[0]);
    EXPECT_EQ(first.getObjGen(), fontOf(pages[1]).getObjGen());  // one font object for both pages
    // The widths name every glyph drawn: 'A' and the later page's glyphs.
    QPDFObjectHandle widths = first.getKey("/DescendantFonts").getArrayItem(0).getKey("/W");
    ASSERT_TRUE(widths.isArray());
    size_t glyphs = 0;
    for (int i = 0; i + 1 < widths.getArrayNItems(); i += 2)
        if (widths.getArrayItem(i + 1).isArray())
            glyphs += static_cast<size_t>(widths.getArrayItem(i + 1).getArrayNItems());
    EXPECT_GE(glyphs, 8u);  // A, П р и в е т, space, Z
    std::string toUnicode;
    auto data = first.getKey("/ToUnicode").getStreamData(qpdf_dl_all);
    toUnicode.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    EXPECT_NE(toUnicode.find("<005A>"), std::string::npos) << "Z of the second page";
    EXPECT_NE(toUnicode.find("<0041>"), std::string::npos) << "A of the first page";
}

TEST(PageWriting, APageOfASourceClosedBeforeItsPageEndsIsComplete)
{
    FixtureOptions options;
    FixturePage page;
    page.content = "0 0 1 RG 5 5 m 90 90 l S";
    options.pages = {page, page};
    const std::string source = makePdf(options);
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    for (int round = 0; round < 2; ++round) {  // each round opens the source anew
        const int doc = c.openPdiData(source, "src", "");
        ASSERT_GE(doc, 0);
        const int handle = c.openPdiPage(doc, 2, "");
        c.beginPage(612, 792);
        c.fitPdiPage(handle, 0, 0, "");
        c.closePdiPage(handle);
        c.closePdi(doc);
        c.endPage();
    }
    c.close();
    QPDF q;
    q.processMemoryFile("out", c.buffer().data(), c.buffer().size());
    auto pages = q.getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    for (auto& out : pages) {
        auto xobjects = out.getKey("/Resources").getKey("/XObject");
        ASSERT_EQ(xobjects.getKeys().size(), 1u);
        auto form = xobjects.getKey(*xobjects.getKeys().begin());
        auto data = form.getStreamData(qpdf_dl_all);
        std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        EXPECT_NE(text.find("0 0 1 RG 5 5 m 90 90 l S"), std::string::npos);
    }
}

TEST(PageWriting, ASourceCutShortBeforeItsPageIsWrittenFailsTheDocument)
{
    TempDir dir;
    FixtureOptions options;
    FixturePage page;
    page.content.clear();
    unsigned value = 12345;  // numbers that do not compress: the content outgrows any read-ahead
    for (int i = 0; i < 40000; ++i) {
        value = value * 1103515245u + 12345u;
        page.content += "0 0 m " + std::to_string(value % 100000) + " 90 l S\n";
    }
    options.pages = {page};
    const std::string bytes = makePdf(options);
    const std::string source = dir.file("source.pdf");
    writeFile(source, bytes);

    Context c;
    ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1);
    const int doc = c.openPdi(source, "");
    ASSERT_GE(doc, 0) << c.errmsg();
    const int handle = c.openPdiPage(doc, 1, "");
    c.beginPage(612, 792);
    c.fitPdiPage(handle, 0, 0, "");
    // Another program cuts the source short inside the page's content.
    const size_t contentAt = bytes.find("stream");
    ASSERT_NE(contentAt, std::string::npos);
    writeFile(source, bytes.substr(0, contentAt + 100));
    c.endPage();
    try {
        c.close();
        FAIL() << "a document missing page content was written";
    } catch (const Error& e) {
        // The source's read error, not a write failure.
        EXPECT_EQ(e.number(), errc::SourceUnreadable) << e.what();
        EXPECT_NE(std::string(e.what()).find(source), std::string::npos) << e.what();
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"source.pdf"});
}

// Resources of imported pages are written from the source: what pages of one
// source share is written once, and a resource that points back at the
// source's pages does not bring them along.
TEST(PageWriting, ResourcesSharedByImportedPagesAreWrittenOnceWithoutTheSourcePages)
{
    const std::string source = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 9 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R /Contents 7 0 R >>",
        "<< /Font << /F1 6 0 R >> /ExtGState << /G1 << /Type /ExtGState /CA 0.5 /Back 3 0 R /Tree 2 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length 21 >>\nstream\nBT /F1 9 Tf (a) Tj ET\nendstream",
        "<< /Length 21 >>\nstream\nBT /F1 9 Tf (b) Tj ET\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 8 0 R >>",
    });
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    const int doc = c.openPdiData(source, "src", "");
    ASSERT_GE(doc, 0) << c.errmsg();
    for (int number = 1; number <= 3; ++number) {
        const int handle = c.openPdiPage(doc, number, "");
        c.beginPage(200, 200);
        c.fitPdiPage(handle, 0, 0, "");
        c.closePdiPage(handle);
        if (number == 3)
            c.closePdi(doc);  // before the last page is written
        c.endPage();
    }
    c.close();

    QPDF q;
    q.processMemoryFile("out", c.buffer().data(), c.buffer().size());
    ASSERT_EQ(q.getAllPages().size(), 3u);
    int pageObjects = 0;
    for (auto& object : q.getAllObjects())
        if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Page"))
            ++pageObjects;
    EXPECT_EQ(pageObjects, 3);

    std::vector<QPDFObjectHandle> forms;
    for (QPDFObjectHandle page : q.getAllPages()) {
        auto xobjects = page.getKey("/Resources").getKey("/XObject");
        ASSERT_EQ(xobjects.getKeys().size(), 1u);
        forms.push_back(xobjects.getKey(*xobjects.getKeys().begin()));
    }
    QPDFObjectHandle shared = forms[0].getDict().getKey("/Resources");
    EXPECT_EQ(forms[1].getDict().getKey("/Resources").getObjGen(), shared.getObjGen());
    auto state = shared.getKey("/ExtGState").getKey("/G1");
    EXPECT_EQ(state.getKey("/CA").getNumericValue(), 0.5);
    EXPECT_TRUE(state.getKey("/Back").isNull());
    EXPECT_TRUE(state.getKey("/Tree").isNull());
    for (auto& form : forms) {
        auto font = form.getDict().getKey("/Resources").getKey("/Font").getKey("/F1");
        ASSERT_TRUE(font.isDictionary());
        EXPECT_EQ(font.getObjGen(), shared.getKey("/Font").getKey("/F1").getObjGen());
        EXPECT_TRUE(font.getKey("/BaseFont").isNameAndEquals("/Helvetica"));
    }
    auto data = forms[2].getStreamData(qpdf_dl_all);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), "BT /F1 9 Tf (b) Tj ET");
}

namespace {

// What the page stopped while it is written brings beside its content.
enum class StoppedPageBrings {
    Nothing,
    Links,
    LinksToIt,
    Layer,
    LayerFirstMetThere,
    Field,
    NamedDestination
};

// Three pages sharing a font and a state: the second's content a few
// megabytes. With links, each page links to the first page and to the
// third (the second's waits for it); with links to it, to the second page
// (the first's waits for it, and the second's placement settles it) and to
// the third. With a layer, the source declares one group, which the second
// and third pages' content names. With a field, each page has a widget of
// field "name", and the second a field "two" of its own, with a default
// appearance and own resources. With a named destination, the catalog
// names each page ("One", "Two", "Three") and the first page links to
// "Two".
std::string sourceWithABigSecondPage(StoppedPageBrings brings)
{
    std::string big;
    while (big.size() < 4u * 1024 * 1024)
        big += "0 0 m 100 100 l S\n";
    const bool layer = brings == StoppedPageBrings::Layer || brings == StoppedPageBrings::LayerFirstMetThere;
    const std::string uri = "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] "
                            "/A << /S /URI /URI (https://example.org/) >> >>";
    std::string catalogExtra;
    std::vector<std::string> annots(3);
    std::vector<std::string> extra;  // objects 13 on
    switch (brings) {
    case StoppedPageBrings::Links:
    case StoppedPageBrings::LinksToIt: {
        const std::string first = brings == StoppedPageBrings::Links ? "3" : "4";
        for (std::string& list : annots)
            list = " /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [" + first +
                   " 0 R /Fit] >> << /Type /Annot /Subtype /Link /Rect [10 0 20 10] /Dest [5 0 R /Fit] >> " + uri +
                   "]";
        break;
    }
    case StoppedPageBrings::Field:
        catalogExtra = " /AcroForm << /Fields [13 0 R 17 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 10 0 R >> >> >>";
        annots = {" /Annots [14 0 R]", " /Annots [15 0 R 17 0 R]", " /Annots [16 0 R]"};
        extra = {"<< /FT /Tx /T (name) /Kids [14 0 R 15 0 R 16 0 R] /DA (/Helv 0 Tf 0 g) >>",
                 "<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [0 0 50 20] /P 3 0 R >>",
                 "<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [0 0 50 20] /P 4 0 R >>",
                 "<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [0 0 50 20] /P 5 0 R >>",
                 "<< /Type /Annot /Subtype /Widget /FT /Tx /T (two) /Rect [0 30 50 50] /P 4 0 R "
                 "/DA (/Helv 9 Tf 0 g) /DR << /Font << /Helv 10 0 R >> >> >>"};
        break;
    case StoppedPageBrings::NamedDestination:
        catalogExtra = " /Dests << /One [3 0 R /Fit] /Two [4 0 R /Fit] /Three [5 0 R /Fit] >>";
        annots[0] = " /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest /Two >> " + uri + "]";
        break;
    default:
        break;
    }
    const std::string marked = layer ? "/OC /L1 BDC 0 0 m 5 5 l S EMC " : "";
    std::vector<std::string> objects{
        std::string("<< /Type /Catalog /Pages 2 0 R") +
            (layer ? " /OCProperties << /OCGs [12 0 R] /D << /OFF [12 0 R] /Order [12 0 R] >> >>" : "") +
            catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R" + annots[0] + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 9 0 R /Contents 7 0 R" + annots[1] + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 9 0 R /Contents 8 0 R" + annots[2] + " >>",
        "<< /Length 14 >>\nstream\n0 0 m 9 9 l S\n\nendstream",
        "<< /Length " + std::to_string(marked.size() + big.size()) + " >>\nstream\n" + marked + big + "\nendstream",
        "<< /Length " + std::to_string(marked.size() + 28) + " >>\nstream\n" + marked +
            "/G1 gs BT /F1 9 Tf (c) Tj ET\nendstream",
        "<< /Font << /F1 10 0 R >> /ExtGState << /G1 11 0 R >> /Properties << /L1 12 0 R >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /ExtGState /CA 0.5 >>",
        "<< /Type /OCG /Name (Layer one) >>",
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    return makeRawPdf(objects);
}

// The indirect objects that what the trailer reaches names but that hold
// nothing (null, free, or a number a page left out gave back): where such a
// page left a reference behind.
std::vector<QPDFObjGen> emptyReferences(QPDF& q)
{
    std::vector<QPDFObjGen> empty;
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> pending{q.getTrailer()};
    while (!pending.empty()) {
        QPDFObjectHandle object = pending.back();
        pending.pop_back();
        if (object.isIndirect()) {
            if (!seen.insert(object.getObjGen()).second)
                continue;
            if (object.isNull()) {
                empty.push_back(object.getObjGen());
                continue;
            }
        }
        if (object.isStream())
            object = object.getDict();
        if (object.isArray()) {
            for (QPDFObjectHandle& item : object.getArrayAsVector())
                pending.push_back(item);
        } else if (object.isDictionary()) {
            for (auto& [key, value] : object.getDictAsMap())
                pending.push_back(value);
        }
    }
    return empty;
}

}  // namespace

// A page stopped while it is written -- its content, a few megabytes,
// half out -- is left out: the document keeps the page before it and takes
// the page after it, which names a font and a state that the page left out
// met first. Those are written afresh for it, the half-written stream stays
// in the file unreferenced, and the file is clean. What the page brought
// goes with it and what the pages kept brought stays whole: links whose
// target is the first page, or the third, whose waiting for it went with
// the page; links to the page left out, of the page before it (which the
// page settled) and of the page after it, go as links to a page the output
// does not hold; a layer declared once, also where the page left out was
// the first of its source and so declared it (the third declares it
// again); the form holds the fields of the pages kept, whole, and none of
// the page left out; the named destinations of the pages kept stay, and
// the one of the page left out goes with the link that named it. Nothing
// in the file names an object the page left out took.
TEST(PageWriting, APageStoppedWhileItIsWrittenIsLeftOutAndTheDocumentGoesOn)
{
    for (StoppedPageBrings brings :
         {StoppedPageBrings::Nothing, StoppedPageBrings::Links, StoppedPageBrings::LinksToIt,
          StoppedPageBrings::Layer, StoppedPageBrings::LayerFirstMetThere, StoppedPageBrings::NamedDestination,
          StoppedPageBrings::Field}) {
        SCOPED_TRACE(static_cast<int>(brings));
        const std::string source = sourceWithABigSecondPage(brings);
        Context c;
        ASSERT_EQ(c.beginDocument("", ""), 1);
        // With the layer first met on the page left out, the first page
        // comes from a source without layers; otherwise from the same
        // source, whose links from the first page to the third then wait
        // for it.
        const int doc = c.openPdiData(source, "src", "");
        const bool otherLead = brings == StoppedPageBrings::LayerFirstMetThere;
        const int leadDoc =
            otherLead ? c.openPdiData(sourceWithABigSecondPage(StoppedPageBrings::Nothing), "lead", "") : doc;
        ASSERT_GE(leadDoc, 0) << c.errmsg();
        ASSERT_GE(doc, 0) << c.errmsg();
        int polls = 0;
        for (int number = 1; number <= 3; ++number) {
            const int handle = c.openPdiPage(number == 1 ? leadDoc : doc, number, "");
            c.beginPage(200, 200);
            c.fitPdiPage(handle, 0, 0, "");
            c.closePdiPage(handle);
            if (number != 2) {
                c.endPage();
                continue;
            }
            // A few polls into its end: inside the data of its content.
            c.setStopCheck([&polls] { return ++polls > 4; });
            try {
                c.endPage();
                FAIL() << "the page was not stopped";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), errc::Stopped);
            }
            c.setStopCheck({});
            EXPECT_FALSE(c.documentStopped());
            EXPECT_THROW(c.endPage(), Error);  // no page is open
        }
        c.closePdi(doc);
        if (otherLead)
            c.closePdi(leadDoc);
        c.close();

        const TempDir dir;
        const std::string path = dir.file("out.pdf");
        tamvero::test::writeFile(path, c.buffer());
        EXPECT_EQ(tamvero::test::qpdfCheckProblems(path), "");
        QPDF q;
        q.processMemoryFile("out", c.buffer().data(), c.buffer().size());
        EXPECT_EQ(emptyReferences(q), std::vector<QPDFObjGen>{});
        std::vector<QPDFObjectHandle> pages = q.getAllPages();
        ASSERT_EQ(pages.size(), 2u);
        auto xobjects = pages[1].getKey("/Resources").getKey("/XObject");
        ASSERT_EQ(xobjects.getKeys().size(), 1u);
        QPDFObjectHandle form = xobjects.getKey(*xobjects.getKeys().begin());
        auto data = form.getStreamData(qpdf_dl_all);
        const std::string drawn(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        EXPECT_NE(drawn.find("/G1 gs BT /F1 9 Tf (c) Tj ET"), std::string::npos) << drawn;
        QPDFObjectHandle resources = form.getDict().getKey("/Resources");
        EXPECT_TRUE(resources.getKey("/Font").getKey("/F1").getKey("/BaseFont").isNameAndEquals("/Helvetica"));
        EXPECT_EQ(resources.getKey("/ExtGState").getKey("/G1").getKey("/CA").getNumericValue(), 0.5);

        QPDFObjectHandle layers = q.getRoot().getKey("/OCProperties");
        if (brings == StoppedPageBrings::Layer || brings == StoppedPageBrings::LayerFirstMetThere) {
            // Declared once, hidden, and the very group the page kept names.
            ASSERT_TRUE(layers.isDictionary());
            QPDFObjectHandle groups = layers.getKey("/OCGs");
            ASSERT_EQ(groups.getArrayNItems(), 1);
            EXPECT_EQ(groups.getArrayItem(0).getKey("/Name").getUTF8Value(), "Layer one");
            EXPECT_EQ(groups.getArrayItem(0).getObjGen(),
                      resources.getKey("/Properties").getKey("/L1").getObjGen());
            EXPECT_EQ(layers.getKey("/D").getKey("/OFF").getArrayItem(0).getObjGen(),
                      groups.getArrayItem(0).getObjGen());
        } else {
            EXPECT_TRUE(layers.isNull());
        }

        QPDFObjectHandle acroForm = q.getRoot().getKey("/AcroForm");
        QPDFObjectHandle names = q.getRoot().getKey("/Dests");
        EXPECT_EQ(acroForm.isDictionary(), brings == StoppedPageBrings::Field);
        EXPECT_EQ(names.isDictionary(), brings == StoppedPageBrings::NamedDestination);
        switch (brings) {
        case StoppedPageBrings::Links:
        case StoppedPageBrings::LinksToIt:
            // Each page kept has its links to the first page (with links
            // to it), to the third (the second page of the output) and
            // out; none names what the page left out brought.
            for (std::size_t at = 0; at < pages.size(); ++at) {
                SCOPED_TRACE(at);
                QPDFObjectHandle annots = pages[at].getKey("/Annots");
                ASSERT_TRUE(annots.isArray());
                const bool toFirst = brings == StoppedPageBrings::Links;
                ASSERT_EQ(annots.getArrayNItems(), toFirst ? 3 : 2);
                const int third = toFirst ? 1 : 0;
                if (toFirst) {
                    EXPECT_EQ(annots.getArrayItem(0).getKey("/Dest").getArrayItem(0).getObjGen(),
                              pages[0].getObjGen());
                }
                EXPECT_EQ(annots.getArrayItem(third).getKey("/Dest").getArrayItem(0).getObjGen(),
                          pages[1].getObjGen());
                EXPECT_EQ(annots.getArrayItem(third + 1).getKey("/A").getKey("/URI").getStringValue(),
                          "https://example.org/");
            }
            break;
        case StoppedPageBrings::Field: {
            // Field "name" with the widgets of the pages kept, each on its
            // page; no "two".
            QPDFObjectHandle fields = acroForm.getKey("/Fields");
            ASSERT_EQ(fields.getArrayNItems(), 1);
            QPDFObjectHandle field = fields.getArrayItem(0);
            EXPECT_EQ(field.getKey("/T").getUTF8Value(), "name");
            QPDFObjectHandle kids = field.getKey("/Kids");
            ASSERT_EQ(kids.getArrayNItems(), 2);
            for (int at = 0; at < 2; ++at) {
                QPDFObjectHandle annots = pages[static_cast<std::size_t>(at)].getKey("/Annots");
                ASSERT_EQ(annots.getArrayNItems(), 1);
                EXPECT_EQ(annots.getArrayItem(0).getObjGen(), kids.getArrayItem(at).getObjGen());
                EXPECT_EQ(kids.getArrayItem(at).getKey("/Parent").getObjGen(), field.getObjGen());
            }
            EXPECT_TRUE(acroForm.getKey("/DR").getKey("/Font").getKey("/Helv").isDictionary());
            break;
        }
        case StoppedPageBrings::NamedDestination: {
            // "One" and "Three" go to the pages kept; "Two" goes, and the
            // link to it with it.
            EXPECT_EQ(names.getKeys(), (std::set<std::string>{"/One", "/Three"}));
            EXPECT_EQ(names.getKey("/One").getArrayItem(0).getObjGen(), pages[0].getObjGen());
            EXPECT_EQ(names.getKey("/Three").getArrayItem(0).getObjGen(), pages[1].getObjGen());
            QPDFObjectHandle annots = pages[0].getKey("/Annots");
            ASSERT_EQ(annots.getArrayNItems(), 1);
            EXPECT_EQ(annots.getArrayItem(0).getKey("/A").getKey("/URI").getStringValue(), "https://example.org/");
            EXPECT_FALSE(pages[1].hasKey("/Annots"));
            break;
        }
        default:
            for (QPDFObjectHandle& page : pages)
                EXPECT_FALSE(page.hasKey("/Annots"));
        }
    }
}

// Unfiltered content goes out compressed, but for a few dozen bytes, which
// go unfiltered (compressed, they would take more): a few bytes, around the
// limits where the writer changes its zlib state, and far past them. It must
// read back unchanged.
TEST(PageWriting, UnfilteredContentOfEveryLengthReadsBackUnchanged)
{
    for (size_t length : {1u, 96u, 97u, 4096u, 4097u, 300000u}) {
        SCOPED_TRACE(length);
        std::string content;
        unsigned value = 7;
        while (content.size() < length) {
            value = value * 1103515245u + 12345u;
            content += std::to_string(value % 1000) + " 0 m S\n";
        }
        content.resize(length);
        const std::string source = makeRawPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
            "<< /Length " + std::to_string(length) + " >>\nstream\n" + content + "\nendstream",
        });
        Context c;
        ASSERT_EQ(c.beginDocument("", ""), 1);
        const int doc = c.openPdiData(source, "src", "");
        ASSERT_GE(doc, 0) << c.errmsg();
        const int handle = c.openPdiPage(doc, 1, "");
        c.beginPage(200, 200);
        c.fitPdiPage(handle, 0, 0, "");
        c.endPage();
        c.close();

        QPDF q;
        q.processMemoryFile("out", c.buffer().data(), c.buffer().size());
        QPDFObjectHandle page = q.getAllPages().at(0);
        auto xobjects = page.getKey("/Resources").getKey("/XObject");
        ASSERT_EQ(xobjects.getKeys().size(), 1u);
        auto form = xobjects.getKey(*xobjects.getKeys().begin());
        if (length <= 96)
            EXPECT_TRUE(form.getDict().getKey("/Filter").isNull());
        else
            EXPECT_TRUE(form.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
        auto data = form.getStreamData(qpdf_dl_all);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), content);
    }
}

namespace {

// A source of `pages` pages that share one resource dictionary (a font),
// each drawing "(<name><n>)".
std::string sourceSharingResources(const std::string& name, int pages)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Font << /F1 4 0 R >> >>",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int n = 1; n <= pages; ++n) {
        const std::string text = "BT /F1 9 Tf (" + name + std::to_string(n) + ") Tj ET";
        const std::size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 3 0 R /Contents " +
                          std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return makeRawPdf(objects);
}

std::string streamText(QPDFObjectHandle stream)
{
    auto data = stream.getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

}  // namespace

// Each page's own objects go once the page is written, while the document's
// objects (an image drawn on every page, the page tree), forms written with
// an earlier page and the first page (named by the open action) must still
// be named right by later pages and at close.
TEST(PageWriting, PagesOfInterleavedSourcesNameTheDocumentsObjectsAndEarlierPages)
{
    TempDir dir;
    writePng(dir.file("mark.png"), PngFixture{});
    const std::string path = dir.file("merged.pdf");
    Context c;
    c.setParameter("openaction", "type fitwindow");
    ASSERT_EQ(c.beginDocument(path, ""), 1);
    const int image = c.loadImage("png", dir.file("mark.png"), "");
    ASSERT_GE(image, 0) << c.errmsg();
    const int a = c.openPdiData(sourceSharingResources("A", 2), "a", "");
    const int b = c.openPdiData(sourceSharingResources("B", 3), "b", "");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Source, page; A's first page comes again once written; A is closed
    // before B's last page.
    const std::pair<int, int> order[] = {{a, 1}, {b, 1}, {a, 2}, {b, 2}, {a, 1}, {b, 3}};
    int placed = 0;
    for (auto [source, number] : order) {
        if (placed == 5)
            c.closePdi(a);
        const int handle = c.openPdiPage(source, number, "");
        ASSERT_GE(handle, 0);
        c.beginPage(200, 200);
        c.fitPdiPage(handle, 0, 0, "");
        c.fitImage(image, 150, 150, "");
        if (placed == 1)
            c.addWeblink(0, 0, 50, 50, "https://example.org/");
        c.closePdiPage(handle);
        c.endPage();
        ++placed;
    }
    c.closePdi(b);
    c.close();
    ASSERT_TRUE(qpdfCheckPasses(path));

    auto pdf = openPdf(path);
    QPDFObjectHandle tree = pdf->getRoot().getKey("/Pages");
    EXPECT_EQ(tree.getKey("/Count").getIntValue(), 6);
    std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
    ASSERT_EQ(pages.size(), 6u);
    const char* texts[] = {"(A1)", "(B1)", "(A2)", "(B2)", "(A1)", "(B3)"};
    std::vector<QPDFObjectHandle> forms, images;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        QPDFObjectHandle& page = pages[i];
        EXPECT_EQ(page.getKey("/Parent").getObjGen(), tree.getObjGen());
        QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
        QPDFObjectHandle form, picture;
        for (const std::string& key : xobjects.getKeys()) {
            QPDFObjectHandle object = xobjects.getKey(key);
            (object.getDict().getKey("/Subtype").isNameAndEquals("/Form") ? form : picture) = object;
        }
        ASSERT_TRUE(form.isStream());
        ASSERT_TRUE(picture.isStream());
        EXPECT_NE(streamText(form).find(texts[i]), std::string::npos);
        EXPECT_TRUE(form.getDict().getKey("/Resources").getKey("/Font").getKey("/F1").isDictionary());
        forms.push_back(form);
        images.push_back(picture);
        EXPECT_EQ(page.getKey("/Annots").isArray(), i == 1);
    }
    for (QPDFObjectHandle& picture : images)
        EXPECT_EQ(picture.getObjGen(), images[0].getObjGen());  // one image for every page
    EXPECT_EQ(forms[4].getObjGen(), forms[0].getObjGen());      // A1's form, written once
    // Pages of one source share their resources; the two sources do not.
    auto resources = [&](std::size_t i) { return forms[i].getDict().getKey("/Resources").getObjGen(); };
    EXPECT_EQ(resources(0), resources(2));
    EXPECT_EQ(resources(1), resources(3));
    EXPECT_EQ(resources(1), resources(5));
    EXPECT_NE(resources(0), resources(1));
    EXPECT_EQ(pages[1].getKey("/Annots").getArrayItem(0).getKey("/A").getKey("/URI").getStringValue(),
              "https://example.org/");
    QPDFObjectHandle open = pdf->getRoot().getKey("/OpenAction");
    ASSERT_TRUE(open.isArray());
    EXPECT_EQ(open.getArrayItem(0).getObjGen(), pages[0].getObjGen());
}

// The writer's contract with a caller that keeps each page's own objects in
// a QPDF of their own and drops it after the page: the page tree lists the
// pages written, in order, and what the pages named in the document (the
// page tree, through a placeholder) is written once; with object streams
// and without.
TEST(PageWriting, PageObjectsDroppedAfterTheirPageLeaveACompletePageTree)
{
    for (const bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "object streams" : "no object streams");
        QPDF document;
        document.emptyPDF();
        std::string bytes;
        PlainWriterTarget target;
        target.memory = &bytes;
        PlainDocumentWriter writer(document, target, objectStreams);
        std::vector<int> numbers;
        for (int n = 1; n <= 3; ++n) {
            auto objects = std::make_unique<QPDF>();
            QPDFObjectHandle page = objects->makeIndirectObject(QPDFObjectHandle::newDictionary());
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 100 100]"));
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(objects.get(), "% page " + std::to_string(n)));
            numbers.push_back(writePageInto(writer, document, *objects, page));
        }
        writer.finish(objectStreams ? 5 : 4);

        QPDF out;
        out.processMemoryFile("out", bytes.data(), bytes.size());
        EXPECT_EQ(out.getWarnings().size(), 0u);
        std::vector<QPDFObjectHandle> pages = out.getAllPages();
        ASSERT_EQ(pages.size(), 3u);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_EQ(pages[i].getObjectID(), numbers[i]);
            EXPECT_EQ(pages[i].getKey("/Parent").getObjGen(), out.getRoot().getKey("/Pages").getObjGen());
            EXPECT_EQ(streamText(pages[i].getKey("/Contents")), "% page " + std::to_string(i + 1));
        }
        EXPECT_EQ(out.getRoot().getKey("/Pages").getKey("/Count").getIntValue(), 3);
    }
}

namespace {

// An empty document and a page writer that writes it into memory.
struct DocumentInMemory {
    DocumentInMemory() { document.emptyPDF(); }
    QPDF document;
    std::string bytes;
    PlainDocumentWriter writer{document, PlainWriterTarget{nullptr, &bytes}, false};
};

}  // namespace

// An object of a source written under a number of the output holds its
// value, whatever its kind: never a reference to its number in the source.
TEST(PageWriting, IndirectValuesOfASourceAreWrittenAsTheirValues)
{
    QPDF source;
    source.emptyPDF();
    struct Case {
        const char* key;
        const char* value;  // as the source holds it, in its own object
    };
    const Case cases[] = {
        {"/String", "(https://example.com/a)"}, {"/Real", "2.5"},           {"/Boolean", "true"},
        {"/Integer", "17"},                     {"/PlainName", "/Yes"},     {"/EscapedName", "/On#20Off"},
        {"/Array", "[1 (two) /Three]"},         {"/Dictionary", "<< /A 1 >>"}, {"/Null", "null"},
    };
    DocumentInMemory written;
    QPDF& document = written.document;
    PlainDocumentWriter& writer = written.writer;
    auto objects = std::make_unique<QPDF>();
    QPDFObjectHandle page = objects->makeIndirectObject(QPDFObjectHandle::newDictionary());
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 100 100]"));
    QPDFObjectHandle values = QPDFObjectHandle::newDictionary();
    for (const Case& c : cases) {
        QPDFObjectHandle foreign = source.makeIndirectObject(QPDFObjectHandle::parse(c.value));
        QPDFObjectHandle placeholder = objects->makeIndirectObject(QPDFObjectHandle::newInteger(0));
        writer.substitute(placeholder, source, foreign, nullptr);
        values.replaceKey(c.key, placeholder);
    }
    page.replaceKey("/Values", values);
    writePageInto(writer, document, *objects, page);
    writer.finish(4);

    QPDF out;
    out.setSuppressWarnings(true);
    out.processMemoryFile("out", written.bytes.data(), written.bytes.size());
    EXPECT_EQ(out.getWarnings().size(), 0u) << written.bytes;
    std::vector<QPDFObjectHandle> pages = out.getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    QPDFObjectHandle read = pages[0].getKey("/Values");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QPDFObjectHandle value = read.getKey(c.key);
        if (std::string_view(c.key) != "/Null") {
            EXPECT_TRUE(value.isIndirect());  // shared as the source shares it
        }
        EXPECT_EQ(value.unparseResolved(), QPDFObjectHandle::parse(c.value).unparseResolved());
    }
}

// The writer checks its own file before it ends it: a number given out but
// never written fails the document with a line that names the object.
TEST(PageWriting, ADocumentWithANumberNeverWrittenFailsItsSelfCheck)
{
    DocumentInMemory written;
    const int reserved = written.writer.reserveNumber();
    try {
        written.writer.finish(4);
        FAIL() << "a document with an unwritten object was finished";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errc::Internal);
        EXPECT_NE(std::string(e.what()).find("object " + std::to_string(reserved) + " is never written"),
                  std::string::npos)
            << e.what();
    }
}

// A reference to a number the document never defines cannot be made: the
// two calls that take a number from outside refuse one the writer never
// gave out, before anything names it.
TEST(PageWriting, TheWriterRefusesANumberItNeverGaveOut)
{
    struct Case {
        const char* name;
        std::function<void(PlainDocumentWriter&, QPDFObjectHandle, int)> call;
    };
    const Case cases[] = {
        {"written under it", [](PlainDocumentWriter& w, QPDFObjectHandle o, int n) { w.writeReserved(n, o); }},
        {"named by a placeholder", [](PlainDocumentWriter& w, QPDFObjectHandle o, int n) { w.alias(o, n); }},
    };
    for (const Case& c : cases) {
        DocumentInMemory written;
        const int given = written.writer.reserveNumber();
        for (int number : {given + 1, 0, -1}) {
            SCOPED_TRACE(std::string(c.name) + ", number " + std::to_string(number));
            QPDFObjectHandle object = written.document.makeIndirectObject(QPDFObjectHandle::newInteger(1));
            EXPECT_THROW(c.call(written.writer, object, number), std::logic_error);
        }
    }
}

// Through a document: a writer that finds its own file inconsistent fails
// the document at close with a line naming the document and the object,
// whether the check failed with a page or at the end; the provisional file
// goes, an existing target keeps its bytes and nothing appears under the
// final name, whichever way the document is closed.
TEST(PageWriting, ADocumentThatFailsTheWritersSelfCheckLeavesNoFile)
{
    struct Fault {
        const char* name;
        // Breaks the writer's work on the open page; answers what the line
        // must say of the object.
        std::function<std::string(Context&)> inject;
    };
    const Fault faults[] = {
        {"a number given out and never written",
         [](Context& c) {
             return "object " + std::to_string(c.impl().doc->writer->reserveNumber()) + " is never written";
         }},
        {"a content operator as a value",
         [](Context& c) {
             ContextImpl& impl = c.impl();
             impl.page->dict.replaceKey(
                 "/Odd", impl.pageObjects().makeIndirectObject(QPDFObjectHandle::newOperator("1 0 R")));
             return std::string("a value of type operator is no object");
         }},
    };
    enum class Closing { Alone, InAGroup, InAGroupUnderAnotherName };
    for (const Fault& fault : faults) {
        for (Closing closing : {Closing::Alone, Closing::InAGroup, Closing::InAGroupUnderAnotherName}) {
            SCOPED_TRACE(std::string(fault.name) + ", closing " + std::to_string(static_cast<int>(closing)));
            TempDir dir;
            const std::string target = dir.file("out.pdf");
            writeFile(target, "old");
            const std::string renamed = dir.file("renamed.pdf");
            const std::string named = closing == Closing::InAGroupUnderAnotherName ? renamed : target;
            CommitGroup group;
            {
                Context c;
                ASSERT_EQ(c.beginDocument(target, ""), 1) << c.errmsg();
                for (int page = 0; page < 2; ++page) {
                    c.beginPage(100, 100);
                    const std::string object = page == 1 ? fault.inject(c) : std::string();
                    c.endPage();
                    if (page == 0)
                        continue;
                    try {
                        if (closing == Closing::Alone)
                            c.close();
                        else if (closing == Closing::InAGroup)
                            c.close(group, true);
                        else
                            c.close(group, true, renamed);
                        ADD_FAILURE() << "the document was written";
                    } catch (const Error& e) {
                        EXPECT_EQ(e.number(), errc::Internal);
                        const std::string line = e.what();
                        EXPECT_TRUE(line.starts_with("'" + named + "': The output document is inconsistent")) << line;
                        EXPECT_NE(line.find(object), std::string::npos) << line;
                    }
                    // Gone at once, not only with the context.
                    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.pdf"});
                }
            }
            EXPECT_TRUE(group.commit().outcomes.empty());
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.pdf"});
            EXPECT_EQ(readFile(target), "old");
        }
    }
}

// Images keep objects of their own while they are open: one placed on
// several pages is written once, one closed before its page ends is still
// written whole (with its soft mask), and an ICC profile stays one stream
// shared by the images that use it.
TEST(PageWriting, ImagesClosedBeforeTheirPageOrPlacedOnSeveralPagesAreWrittenWhole)
{
    TempDir dir;
    PngFixture alpha;
    alpha.colorType = 6;  // RGB with alpha: a soft mask
    writePng(dir.file("alpha.png"), alpha);
    JpegFixture withProfile;
    withProfile.icc = rgbIccProfile();
    writeJpeg(dir.file("profile.jpg"), withProfile);
    const std::string path = dir.file("images.pdf");
    Context c;
    ASSERT_EQ(c.beginDocument(path, ""), 1);
    const int kept = c.loadImage("jpeg", dir.file("profile.jpg"), "");
    ASSERT_GE(kept, 0) << c.errmsg();
    for (int page = 0; page < 3; ++page) {
        c.beginPage(300, 300);
        c.fitImage(kept, 0, 0, "");
        const int once = c.loadImage(page == 1 ? "jpeg" : "png",
                                     dir.file(page == 1 ? "profile.jpg" : "alpha.png"), "");
        ASSERT_GE(once, 0) << c.errmsg();
        c.fitImage(once, 100, 100, "");
        c.closeImage(once);  // before its page is written
        c.endPage();
    }
    c.closeImage(kept);
    c.close();
    ASSERT_TRUE(qpdfCheckPasses(path));

    auto pdf = openPdf(path);
    std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    std::vector<QPDFObjectHandle> first, second;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        QPDFObjectHandle xobjects = pages[i].getKey("/Resources").getKey("/XObject");
        ASSERT_EQ(xobjects.getKeys().size(), 2u);
        first.push_back(xobjects.getKey("/Im1"));
        second.push_back(xobjects.getKey("/Im2"));
        for (QPDFObjectHandle picture : {first.back(), second.back()}) {
            ASSERT_TRUE(picture.isStream());
            EXPECT_GT(picture.getRawStreamData()->getSize(), 0u);
        }
    }
    EXPECT_EQ(first[1].getObjGen(), first[0].getObjGen());
    EXPECT_EQ(first[2].getObjGen(), first[0].getObjGen());
    EXPECT_NE(second[0].getObjGen(), second[2].getObjGen());
    for (std::size_t i : {0u, 2u}) {
        QPDFObjectHandle mask = second[i].getDict().getKey("/SMask");
        ASSERT_TRUE(mask.isStream());
        EXPECT_EQ(mask.getDict().getKey("/Width").getIntValue(), alpha.width);
        EXPECT_GT(mask.getStreamData(qpdf_dl_all)->getSize(), 0u);
    }
    QPDFObjectHandle profile = first[0].getDict().getKey("/ColorSpace").getArrayItem(1);
    ASSERT_TRUE(profile.isStream());
    EXPECT_EQ(second[1].getDict().getKey("/ColorSpace").getArrayItem(1).getObjGen(), profile.getObjGen());
}
