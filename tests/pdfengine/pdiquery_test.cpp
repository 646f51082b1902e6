// Queries on source PDFs: page counts and document information.

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

const char* const Xmp = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:pdf="http://ns.adobe.com/pdf/1.3/"
  pdf:Keywords="xmp, keywords">
<dc:title><rdf:Alt><rdf:li xml:lang="de">Titel</rdf:li><rdf:li xml:lang="x-default">XMP Title</rdf:li></rdf:Alt></dc:title>
<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>
<dc:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Bag></dc:subject>
</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>)";

struct Answers {
    int count;
    std::string title, author, subject, keywords;
};

Answers query(const std::string& bytes)
{
    Context c;
    int doc = c.openPdiData(bytes, "q", "");
    EXPECT_GE(doc, 0) << c.errmsg();
    if (doc < 0)
        return {-1, "", "", "", ""};
    return {static_cast<int>(c.pdiValue("/Root/Pages/Count", doc, -1)), c.pdiParameter("/Info/Title", doc, -1),
            c.pdiParameter("/Info/Author", doc, -1), c.pdiParameter("/Info/Subject", doc, -1),
            c.pdiParameter("/Info/Keywords", doc, -1)};
}

}  // namespace

TEST(PdiQueryTest, DecodesInformationIntoUtf8)
{
    FixtureOptions o;
    o.info = {{"/Title", utf16String(u"Größe \u65E5\u672C")},
              {"/Author", QPDFObjectHandle::newString("Zo\xEB \x84")},  // PDFDocEncoding: ë, em dash
              {"/Subject", QPDFObjectHandle::newString(std::string("\xFF\xFEH\0i\0", 6))},  // UTF-16LE
              {"/Keywords", QPDFObjectHandle::newString(std::string("\xFE\xFF\0A\0\0\0B", 8))}};
    Answers a = query(makePdf(o));
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.title, "Größe 日本");
    EXPECT_EQ(a.author, "Zoë —");
    EXPECT_EQ(a.subject, "Hi");
    EXPECT_EQ(a.keywords, "AB");  // an embedded zero does not cut the text
}

TEST(PdiQueryTest, FallsBackToXmpMetadata)
{
    FixtureOptions o;
    o.xmp = Xmp;
    o.info = {{"/Author", QPDFObjectHandle::newString("Info Author")}};
    Answers a = query(makePdf(o));
    EXPECT_EQ(a.title, "XMP Title");
    EXPECT_EQ(a.author, "Info Author");
    EXPECT_EQ(a.subject, "one, two");
    EXPECT_EQ(a.keywords, "xmp, keywords");

    // Entity declarations are refused; nothing is read from such a packet.
    o.xmp = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>" + std::string(Xmp).substr(40);
    EXPECT_EQ(query(makePdf(o)).title, "");
}

// The page list of a source is libqpdf's own enumeration after its
// repairs (the oracle here is libqpdf itself), then blank pages up to the
// count the tree announces, as readers count; every page of it is
// imported with what it inherits; kids that loop back to a node above
// them are left out first, as readers leave them out, and a tree libqpdf
// cannot enumerate all the same (a subtree listed twice) is an error,
// never a shorter list. Where the pages found differ from the
// count the tree announces, or entries are no page, the source's line says
// so.
TEST(PdiQueryTest, PagesAreLibqpdfsEnumerationAndAllOfThemImport)
{
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
    // A page that draws with an inherited font resource and inherits its size.
    const std::string bare = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>";
    const std::string content = "<< /Length 21 >>\nstream\nBT /F1 9 Tf (x) Tj ET\nendstream";
    const std::string inheriting = "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 /MediaBox [0 0 200 300] "
                                   "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>";
    // A root announcing 1 page above a node that holds 9.
    std::vector<std::string> nine{catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R "
                                  "11 0 R 12 0 R] /Count 9 >>"};
    for (int i = 0; i < 9; ++i)
        nine.push_back("<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] >>");
    const std::string nineUnderOne = makeRawPdf(nine);
    struct Case {
        const char* name;
        std::string bytes;
        int count;  // -1: libqpdf cannot enumerate the tree; the source does not open
        double firstWidth = 0;
        std::string warning{};  // what the source's line says of its page tree
        int pagesDrawingTheFont = 0;  // the first pages whose copies must keep font /F1
        int announcedBlanks = 0;  // blank pages after libqpdf's, for a /Count the leaves fall short of
        // libqpdf reads the tree otherwise, or refuses it: readers leave the
        // loops out, give a node listed twice twice and a /Page with /Kids
        // as a page, and so does the import.
        bool unlikeLibqpdf = false;
    } cases[] = {
        {"hostile count", makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2000000000 >>", page, page}), 2, 100,
         "its page tree announces 2000000000 pages but holds 2 pages: the 2 it holds are taken (blank pages stand "
         "for at most 10000 it lacks)"},
        {"kids holding 9 pages under a /Count of 1", nineUnderOne, 9, 100,
         "its page tree announces 1 page but holds 9 pages: the 9 it holds are taken"},
        {"a tree that announces 3 pages and holds 1",
         makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 3 >>", page}), 3, 100,
         "its page tree announces 3 pages but holds 1 page: blank pages stand for the 2 it lacks", 0, 2},
        {"one leaf listed three times",
         makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 3 >>", page}), 3, 100},
        {"one page listed twice, inheriting size and resources", makeRawPdf({catalog, inheriting, bare, content}), 2, 200,
         "", 2},
        {"the same, after junk bytes before the header",
         std::string(300, 'J') + "\n" + makeRawPdf({catalog, inheriting, bare, content}), 2, 200, "", 2},
        // libqpdf takes the resources for a page of their own as well; the
        // page that names them still draws with them.
        {"a page's resources listed among the kids",
         makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources 4 0 R /Contents 5 0 R >>",
                     "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", content}),
         2, 100, "", 1},
        {"a leaf without /Type and a node without /Kids are pages",
         makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Parent 2 0 R /MediaBox [0 0 100 100] >>", "<< /Type /Pages /Parent 2 0 R /MediaBox [0 0 50 50] >>"}),
         2, 100},
        {"a /Page with /Kids is a page",
         makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 2 /MediaBox [0 0 70 70] >>",
                     "<< /Type /Page /Parent 2 0 R /Kids [4 0 R] >>", "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 9 9] >>"}),
         2, 70, "its page tree announces 2 pages but holds 1 page: a blank page stands for the one it lacks", 0, 1,
         true},
        // Readers show an entry that is no dictionary as a page: it is a
        // blank one, in its place.
        {"kids not dictionaries", makeRawPdf({catalog, "<< /Type /Pages /Kids [1 2 (x) 3 0 R] /Count 9 >>", page}), 9, 612,
         "its page tree announces 9 pages but holds 4 pages: blank pages stand for the 5 it lacks; its page tree "
         "lists 3 entries that are no page (damaged or missing): blank pages stand in their place", 0, 5},
        {"a missing object and resources among the kids, as announced",
         makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R 9 0 R] /Count 3 >>", page,
                     "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"}),
         3, 100, "its page tree lists 1 entry that is no page (damaged or missing): a blank page stands in its place"},
        {"loop", makeRawPdf({catalog, "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R] /Count 3 >>", page,
                             "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1 >>"}), 3, 100,
         "its page tree announces 3 pages but holds 2 pages: a blank page stands for the one it lacks; its page "
         "tree loops back on itself: 2 entries of /Kids that name a node above them are left out, as readers leave "
         "them out", 0, 1, true},
        {"shared subtree", makeRawPdf({catalog, "<< /Type /Pages /Kids [4 0 R 4 0 R] /Count 4 >>", page,
                                       "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>"}), 4, 100, "", 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // libqpdf's answer, where it has one.
        if (k.count >= 0 && !k.unlikeLibqpdf) {
            QPDF oracle;
            oracle.setSuppressWarnings(true);
            oracle.processMemoryFile("oracle", k.bytes.data(), k.bytes.size());
            EXPECT_EQ(static_cast<int>(oracle.getAllPages().size()), k.count - k.announcedBlanks);
        }
        // Read from a file and written to one, as a build does.
        TempDir dir;
        writeFile(dir.path() / "tree.pdf", k.bytes);
        Context c;
        ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1);
        const int doc = c.openPdi(dir.file("tree.pdf"), "");
        if (k.count < 0) {
            EXPECT_EQ(doc, -1);
            EXPECT_EQ(c.errnum(), errc::SourceUnreadable);
            continue;
        }
        ASSERT_GE(doc, 0) << c.errmsg();
        ASSERT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), k.count);
        EXPECT_EQ(c.pdiSourceWarning(doc), k.warning);
        for (int n = 1; n <= k.count; ++n) {
            const int handle = c.openPdiPage(doc, n, "");
            ASSERT_GE(handle, 0) << c.errmsg();
            if (n == 1) {
                EXPECT_EQ(c.pdiValue("width", doc, handle), k.firstWidth);
            }
            c.beginPage(595, 842);
            c.fitPdiPage(handle, 0, 0, "");
            c.closePdiPage(handle);
            c.endPage();
        }
        c.closePdi(doc);
        c.close();
        QPDF out;
        out.processFile(dir.file("out.pdf").c_str());
        const std::vector<QPDFObjectHandle> written = out.getAllPages();
        ASSERT_EQ(static_cast<int>(written.size()), k.count);
        // Every copy of a page that draws with font /F1 keeps it.
        for (int n = 0; n < k.pagesDrawingTheFont; ++n) {
            QPDFObjectHandle form = QPDFObjectHandle(written[size_t(n)]).getKey("/Resources").getKey("/XObject").getKey("/Fm1");
            EXPECT_TRUE(form.getDict().getKey("/Resources").getKey("/Font").getKey("/F1").isDictionary()) << "page " << n + 1;
        }
    }
}

// Each page's size comes from what it sets itself over what the nodes above
// it pass down; what one subtree sets reaches no page outside it.
TEST(PdiQueryTest, PagesInheritOnlyFromTheirOwnAncestors)
{
    const std::string bytes = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 4 /MediaBox [0 0 100 200] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /Rotate 90 /CropBox [0 0 50 150] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400] /Rotate 0 >>",
        "<< /Type /Page /Parent 2 0 R /CropBox [0 0 20 30] >>",
    });
    struct Expected {
        const char* name;
        double width, height;
    } pages[] = {
        {"rotated and cropped by its subtree", 150, 50},
        {"own size and rotation over its subtree's", 50, 150},
        {"beside the subtree, the root's size", 100, 200},
        {"after the subtree, its own crop unrotated", 20, 30},
    };
    Context c;
    const int doc = c.openPdiData(bytes, "tree", "");
    ASSERT_GE(doc, 0) << c.errmsg();
    ASSERT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), 4);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(pages[n - 1].name);
        const int page = c.openPdiPage(doc, n, "");
        ASSERT_GE(page, 0) << c.errmsg();
        EXPECT_EQ(c.pdiValue("width", doc, page), pages[n - 1].width);
        EXPECT_EQ(c.pdiValue("height", doc, page), pages[n - 1].height);
        c.closePdiPage(page);
    }
    // Asked again out of order, with every page open at once.
    int handles[4];
    for (int n = 1; n <= 4; ++n)
        handles[n - 1] = c.openPdiPage(doc, n, "");
    for (int n : {4, 1, 1, 3, 2, 4}) {
        SCOPED_TRACE(pages[n - 1].name);
        EXPECT_EQ(c.pdiValue("height", doc, handles[n - 1]), pages[n - 1].height);
        EXPECT_EQ(c.pdiValue("width", doc, handles[n - 1]), pages[n - 1].width);
    }
}

// An entry of the page tree that is no page (a missing object) is a blank
// page where readers show one: numbered as they number it, in the size a
// page without boxes of its own gets there, drawing nothing and taking
// none of the tree's resources.
TEST(PdiQueryTest, EntriesThatAreNoPageAreBlankPagesInTheirPlaces)
{
    const std::string bytes = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 20 0 R 4 0 R] /Count 4 /MediaBox [0 0 100 200] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [21 0 R 5 0 R] /Count 2 /Rotate 90 /CropBox [0 0 50 150] "
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Type /Page /Parent 4 0 R /Contents 6 0 R >>",
        "<< /Length 21 >>\nstream\nBT /F1 9 Tf (x) Tj ET\nendstream",
    });
    struct Expected {
        const char* name;
        double width, height;
        bool blank;
    } pages[] = {
        {"a page of its own size", 300, 400, false},
        {"blank below the root: the root's size", 100, 200, true},
        {"blank below a subtree: rotated and cropped by it", 150, 50, true},
        {"the page beside it, the same", 150, 50, false},
    };
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    const int doc = c.openPdiData(bytes, "tree", "");
    ASSERT_GE(doc, 0) << c.errmsg();
    ASSERT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), 4);
    EXPECT_EQ(c.pdiSourceWarning(doc),
              "its page tree lists 2 entries that are no page (damaged or missing): blank pages stand in their place");
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(pages[n - 1].name);
        const int page = c.openPdiPage(doc, n, "");
        ASSERT_GE(page, 0) << c.errmsg();
        EXPECT_EQ(c.pdiValue("width", doc, page), pages[n - 1].width);
        EXPECT_EQ(c.pdiValue("height", doc, page), pages[n - 1].height);
        c.beginPage(595, 842);
        c.fitPdiPage(page, 0, 0, "");
        EXPECT_EQ(c.pageImportWarning(), "");
        c.endPage();
        c.closePdiPage(page);
    }
    c.close();
    const std::string written = c.buffer();
    QPDF out;
    out.processMemoryFile("out", written.data(), written.size());
    const std::vector<QPDFObjectHandle> placed = out.getAllPages();
    ASSERT_EQ(placed.size(), 4u);
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(pages[n].name);
        QPDFObjectHandle form = QPDFObjectHandle(placed[n]).getKey("/Resources").getKey("/XObject").getKey("/Fm1");
        ASSERT_TRUE(form.isStream());
        if (!pages[n].blank)
            continue;
        EXPECT_EQ(form.getStreamData(qpdf_dl_generalized)->getSize(), 0u);
        EXPECT_FALSE(form.getDict().getKey("/Resources").hasKey("/Font"));
    }
}

// A chain of page-tree nodes is read at any depth (the walk keeps its own
// stack): its page is there 100 000 levels down, as readers show it.
TEST(PdiQueryTest, DeepPageTreesAreReadAtAnyDepth)
{
    const auto chain = [](int depth) {
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
        for (int i = 0; i < depth; ++i)
            objects.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] /Count 1 >>");
        objects.push_back("<< /Type /Page /MediaBox [0 0 10 10] >>");
        return makeRawPdf(objects);
    };
    for (const int depth : {900, 100'000}) {
        SCOPED_TRACE(depth);
        Context c;
        const int doc = c.openPdiData(chain(depth), "deep", "");
        ASSERT_GE(doc, 0) << c.errmsg();
        EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), 1);
        EXPECT_EQ(c.pdiSourceWarning(doc), "");
    }
}

// How many repairs libqpdf made is no measure of a file: a long document
// whose every page has a token libqpdf reads past (thousands of warnings)
// gives every page, as libqpdf's own tool lists them.
TEST(PdiQueryTest, AFileWithThousandsOfRepairsGivesAllItsPages)
{
    const int count = 2500;
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < count; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Junk1 @@ /Junk2 @@ /Junk3 @@ >>");
        kids += std::to_string(i + 3) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
    const std::string bytes = makeRawPdf(objects);
    QPDF oracle;
    oracle.setSuppressWarnings(true);
    oracle.processMemoryFile("oracle", bytes.data(), bytes.size());
    ASSERT_EQ(oracle.getAllPages().size(), size_t(count));
    ASSERT_GT(oracle.numWarnings(), size_t(5000));

    Context c;
    const int doc = c.openPdiData(bytes, "repaired", "");
    ASSERT_GE(doc, 0) << c.errmsg();
    EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), count);
    ASSERT_EQ(c.beginDocument("", ""), 1);
    const int page = c.openPdiPage(doc, count, "");
    ASSERT_GE(page, 0) << c.errmsg();
    c.beginPage(200, 200);
    c.fitPdiPage(page, 0, 0, "");
    c.endPage();
    c.close();
}

TEST(PdiQueryTest, DamagedAndForeignInputsFailCleanly)
{
    TempDir dir;
    FixtureOptions o;
    std::string good = makePdf(o);
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"truncated", good.substr(0, good.size() * 2 / 3), false},
        {"broken xref", [&] { std::string b = good; b.replace(b.rfind("startxref") + 10, 3, "999"); return b; }(), true},
        {"garbage", std::string(5000, '\x7f'), false},
        {"empty", "", false},
        {"no pages", makeRawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}), false},
        {"only missing and broken pages, announcing none",
         makeRawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [7 0 R (x)] >>"}), false},
        {"text", "%PDF-1.4\nhello\n", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Context c;
        int doc = c.openPdiData(k.bytes, "damaged", "");
        EXPECT_EQ(doc >= 0, k.opens) << c.errmsg();
        if (doc < 0) {
            EXPECT_EQ(c.errnum(), errc::SourceUnreadable);
        }
    }
    // Why a file without a readable page gives none.
    Context named;
    EXPECT_EQ(named.openPdiData(cases[5].bytes, "broken", ""), -1);
    EXPECT_EQ(named.errmsg(),
              "The source PDF has no page that can be read: the 2 objects its page tree lists are damaged or missing");
    std::string fifo = dir.file("x.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Context c;
    EXPECT_EQ(c.openPdi(fifo, ""), -1);  // must not block
    EXPECT_EQ(c.errnum(), errc::NotRegularFile);
    EXPECT_EQ(c.openPdi(dir.path().string(), ""), -1);
    EXPECT_EQ(c.openPdi(dir.file("missing.pdf"), ""), -1);
    EXPECT_EQ(c.errnum(), errc::SourceUnreadable);
    EXPECT_THROW(c.pdiValue("/Root/Pages/Count", 0, -1), Error);
}

// A name written with #00 holds a NUL character, which libqpdf cannot read:
// it reads no name there (a null value, a made-up key), and what the name
// stood for is lost. The names of the objects read on opening (the catalog,
// the pages) are in the source's line, those read for a page in the page's,
// each quoted as the file writes it.
TEST(PdiQueryTest, NamesHoldingANulCharacterAreSaid)
{
    const std::string bytes = makeRawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DR << /Font << /F#001 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R] "
        "/Resources << /Font << /F#002 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (ok) /V /Ye#00s /AS /Off /Rect [10 10 50 50] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length 41 >>\nstream\nBT /F#002 12 Tf 20 100 Td (Hello) Tj ET\n\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>",
    });
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    const int doc = c.openPdiData(bytes, "names", "");
    ASSERT_GE(doc, 0) << c.errmsg();
    EXPECT_EQ(c.pdiSourceWarning(doc), "2 names that hold a NUL character (#00) cannot be read: /F#001, /F#002; "
                                       "what they stand for is lost");
    const std::string pageLines[] = {
        "a name that holds a NUL character (#00) cannot be read: /Ye#00s; what it stands for is lost", ""};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        const int page = c.openPdiPage(doc, n, "");
        ASSERT_GE(page, 0) << c.errmsg();
        c.beginPage(300, 200);
        c.fitPdiPage(page, 0, 0, "adjustpage");
        EXPECT_EQ(c.pageImportWarning(), pageLines[n - 1]);
        c.endPage();
        c.closePdiPage(page);
    }
    c.close();
}
