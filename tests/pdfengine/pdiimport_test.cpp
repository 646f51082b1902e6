// Page import: geometry of placed pages, sources, passwords and descriptors.

#include <dirent.h>
#include <sys/stat.h>

#include <limits>
#include <regex>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfengine/context.h"
#include "pdfengine/pagecopy/pagegeometry.h"
#include "pdfengine/pagecopy/pdisource.h"
#include "pdffixtures.h"
#include "support/annotatedpdf.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// Geometry of one imported page as read back from the written output, in page space.
struct Placed {
    double pageWidth = 0, pageHeight = 0;
    double llx = 0, lly = 0, urx = 0, ury = 0;  // the form's BBox on the page
    double originX = 0, originY = 0;           // where the source crop box's lower-left corner lands
    std::string content;
};

// Imports page 1 of `source` onto a page of the given size with the fit options.
Placed place(const std::string& source, const std::string& options, double pageW = 595, double pageH = 842,
             double x = 0, double y = 0)
{
    Context c;
    // An empty file name makes the output stay in memory, read back below through c.buffer().
    EXPECT_EQ(c.beginDocument("", ""), 1);
    int doc = c.openPdiData(source, "src", "");
    EXPECT_GE(doc, 0) << c.errmsg();
    int page = c.openPdiPage(doc, 1, "");
    EXPECT_GE(page, 0) << c.errmsg();
    // The page must be begun before fitPdiPage and ended only after the imported page and source
    // are closed, so this order also checks that closing them early keeps the placement.
    c.beginPage(pageW, pageH);
    c.fitPdiPage(page, x, y, options);
    c.closePdiPage(page);
    c.closePdi(doc);
    c.endPage();
    c.close();

    QPDF q;
    q.processMemoryFile("out", c.buffer().data(), c.buffer().size());
    Placed r;
    QPDFObjectHandle out = q.getAllPages().at(0);
    auto media = out.getKey("/MediaBox").getArrayAsRectangle();
    r.pageWidth = media.urx;
    r.pageHeight = media.ury;
    // qpdf_dl_all decodes every filter, so the regex below sees the content as plain text.
    auto data = out.getKey("/Contents").getStreamData(qpdf_dl_all);
    r.content.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    std::smatch m;
    // Matches the first "cm" with six numbers, which is taken to be the transformation set up for
    // the placed form.
    std::regex cm(R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm)");
    EXPECT_TRUE(std::regex_search(r.content, m, cm)) << r.content;
    QPDFMatrix ctm(std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6]));
    QPDFObjectHandle form = out.getKey("/Resources").getKey("/XObject").getKey("/Fm1");
    EXPECT_TRUE(form.isStream());
    // A form without /Matrix draws in the identity (its default).
    QPDFObjectHandle matrix = form.getDict().getKey("/Matrix");
    QPDFMatrix fm = matrix.isArray() ? QPDFMatrix(matrix.getArrayAsMatrix()) : QPDFMatrix();
    QPDFMatrix total = ctm;
    // The page's cm and the form's own matrix combine into one mapping from form space to page
    // space.
    total.concat(fm);
    auto bbox = form.getDict().getKey("/BBox").getArrayAsRectangle();
    // transformRectangle gives the axis-aligned bounds of the mapped BBox, so rotated placements
    // still yield llx <= urx.
    auto placed = total.transformRectangle(bbox);
    r.llx = placed.llx; r.lly = placed.lly; r.urx = placed.urx; r.ury = placed.ury;
    // The origin is the image of the BBox's lower-left corner, which shows which way the page was
    // turned.
    total.transform(bbox.llx, bbox.lly, r.originX, r.originY);
    return r;
}

// One-page source PDF built from the given page options.
std::string pageSource(FixturePage page)
{
    FixtureOptions o;
    o.pages = {page};
    return makePdf(o);
}

}  // namespace

// adjustpage sizes the output page to the placed page, so the bounds must span exactly 0..w and
// 0..h for every rotation.
TEST(PdiImportTest, PlacesCroppedAndRotatedPagesUpright)
{
    // Example: rotate 90 with crop 100 100 400 700 gives a 300 by 600 crop box turned to 600 by
    // 300, with its lower-left corner landing at (0, 300).
    struct Case {
        int rotate;
        std::vector<double> crop;
        double w, h;        // expected page (adjustpage)
        double ox, oy;      // where the crop box's lower-left corner lands
    } cases[] = {
        {0, {}, 600, 800, 0, 0},
        {0, {100, 100, 400, 700}, 300, 600, 0, 0},
        {90, {100, 100, 400, 700}, 600, 300, 0, 300},   // turned clockwise: lower-left goes top-left
        {180, {100, 100, 400, 700}, 300, 600, 300, 600},
        {270, {100, 100, 400, 700}, 600, 300, 600, 0},
        {-90, {}, 800, 600, 800, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rotate);
        FixturePage p;
        p.width = 600;
        p.height = 800;
        p.rotate = k.rotate;
        p.cropBox = k.crop;
        Placed r = place(pageSource(p), " adjustpage ");
        EXPECT_NEAR(r.pageWidth, k.w, 0.01);
        EXPECT_NEAR(r.pageHeight, k.h, 0.01);
        EXPECT_NEAR(r.llx, 0, 0.01);
        EXPECT_NEAR(r.lly, 0, 0.01);
        EXPECT_NEAR(r.urx, k.w, 0.01);
        EXPECT_NEAR(r.ury, k.h, 0.01);
        EXPECT_NEAR(r.originX, k.ox, 0.01);
        EXPECT_NEAR(r.originY, k.oy, 0.01);
    }
}

// The source is 842 by 421. For meet in a 595 by 842 box, the scale is 595/842, giving height
// 297.5, and position {50 50} centres it: (842 - 297.5) / 2 = 272.25.
TEST(PdiImportTest, FitMethodsPositionAndOrientation)
{
    FixturePage landscape;
    landscape.width = 842;
    landscape.height = 421;
    std::string source = pageSource(landscape);
    // For slice the scale is 842/421 = 2, so the width becomes 1684 and the excess is clipped. For
    // clip at position {100 0} the page keeps its natural size aligned right, so llx = 595 - 842 =
    // -247. Without a box, position {50 50} centres the page on the reference point.
    struct Case {
        const char* options;
        double llx, lly, urx, ury;
        bool clipped;
    } cases[] = {
        {"boxsize {595 842} position {50 50} fitmethod meet", 0, 272.25, 595, 569.75, false},
        {"boxsize {595 842} position {0 100} fitmethod meet", 0, 544.5, 595, 842, false},
        {"boxsize {595 842} position {50 50} fitmethod entire", 0, 0, 595, 842, false},
        {"boxsize {595 842} position {0 0} fitmethod slice", 0, 0, 1684, 842, true},
        {"boxsize {595 842} position {0 0} fitmethod nofit", 0, 0, 842, 421, false},
        {"boxsize {595 842} position {100 0} fitmethod clip", -247, 0, 595, 421, true},
        {"scale 0.5", 0, 0, 421, 210.5, false},
        {"boxsize {595 842} fitmethod meet orientate west", 0, 0, 421, 842, false},
        {"position {50 50}", -421, -210.5, 421, 210.5, false},
        {" scale 1.00 dpi 300 ", 0, 0, 842, 421, false},  // dpi does not apply to pages
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.options);
        Placed r = place(source, k.options);
        EXPECT_NEAR(r.llx, k.llx, 0.01);
        EXPECT_NEAR(r.lly, k.lly, 0.01);
        EXPECT_NEAR(r.urx, k.urx, 0.01);
        EXPECT_NEAR(r.ury, k.ury, 0.01);
        // A clipping rectangle path (" re W n") must appear exactly for the cases whose placement
        // overflows the box.
        EXPECT_EQ(r.content.find(" re W n") != std::string::npos, k.clipped);
        // Without adjustpage the output page keeps the size given to beginPage.
        EXPECT_EQ(r.pageWidth, 595);
    }
}

// Covers a page whose /Contents is an array of three streams, reuse of one imported page, and a
// source version above the compatibility setting.
TEST(PdiImportTest, KeepsContentOfEveryPartAndVersion)
{
    FixtureOptions o;
    FixturePage p;
    p.content = "1 0 0 RG 0 0 m 50 50 l S";
    p.contentParts = 3;
    o.pages = {p, FixturePage{}};
    o.version = "1.7";
    std::string source = makePdf(o);
    Context c;
    c.setParameter("compatibility", "1.4");
    ASSERT_EQ(c.beginDocument("", ""), 1);
    int doc = c.openPdiData(source, "src", "");
    ASSERT_GE(doc, 0);
    // Page 1 is placed on two output pages. The check below expects both to refer to the same form
    // object.
    for (int n : {1, 1, 2}) {  // page 1 twice: one form serves both
        int page = c.openPdiPage(doc, n, "");
        c.beginPage(595, 842);
        c.fitPdiPage(page, 0, 0, "adjustpage");
        c.closePdiPage(page);
        c.endPage();
    }
    c.closePdi(doc);  // the output must still be complete after this
    c.close();
    QPDF q;
    q.processMemoryFile("out", c.buffer().data(), c.buffer().size());
    // The output reports 1.7 although compatibility is set to 1.4, so a newer source raises the
    // written version.
    EXPECT_EQ(q.getPDFVersion(), "1.7");
    auto pages = q.getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    auto form = [](QPDFObjectHandle page) {
        return page.getKey("/Resources").getKey("/XObject").getKey("/Fm1");
    };
    EXPECT_EQ(form(pages[0]).getObjGen(), form(pages[1]).getObjGen());
    auto data = form(pages[0]).getStreamData(qpdf_dl_all);
    std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    EXPECT_NE(text.find("1 0 0 RG 0 0 m 50 50 l S"), std::string::npos);
    // Both the drawing part and a trailing "% part" stream must be in the form, so every content
    // part is joined into it.
    EXPECT_NE(text.find("% part"), std::string::npos);
}

// A page whose media box is no rectangle (three numbers, none at all) is
// placed as US Letter, as poppler takes it (MuPDF takes it otherwise), and
// says so; a sound box says nothing. Alike as stored and as a form.
TEST(PdiImportTest, APageWithoutARectangularMediaBoxIsTakenAsLetterWithALine)
{
    // Each case gives the /MediaBox text written into the source, the page size expected in the
    // output, and whether the warning line is expected.
    struct Case {
        const char* name;
        const char* mediaBox;  // nullptr: none
        double width, height;
        bool line;
    } cases[] = {
        {"three numbers", "[0 612 792]", 612, 792, true},
        {"none", nullptr, 612, 792, true},
        {"a name", "/Letter", 612, 792, true},
        {"a sound box", "[0 0 300 400]", 300, 400, false},
    };
    for (const Case& k : cases) {
        QPDF q;
        q.emptyPDF();
        QPDFObjectHandle page =
            q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /Resources << >> >>"));
        if (k.mediaBox)
            page.replaceKey("/MediaBox", QPDFObjectHandle::parse(k.mediaBox));
        page.replaceKey("/Contents", q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "0 0 1 rg 10 10 50 50 re f")));
        // false appends the page after any existing pages.
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
        const std::string source = tamvero::test::writtenPdfAsStored(q);
        // Every case is run both with the page content kept as stored and with it wrapped in a
        // form. The result must agree in both modes.
        for (const bool stored : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (stored ? ", as stored" : ", as a form"));
            Context c;
            c.setParameter("storedpagecontent", stored ? "true" : "false");
            ASSERT_EQ(c.beginDocument("", ""), 1);
            const int doc = c.openPdiData(source, "src", "");
            ASSERT_GE(doc, 0) << c.errmsg();
            const int handle = c.openPdiPage(doc, 1, "");
            ASSERT_GE(handle, 0) << c.errmsg();
            c.beginPage(100, 100);
            c.fitPdiPage(handle, 0, 0, "adjustpage");
            // The warning is read right after placing and before the imported page is closed.
            EXPECT_EQ(c.pageImportWarning(), k.line ? AssumedMediaBoxLine : "");
            c.closePdiPage(handle);
            c.endPage();
            c.close();
            QPDF out;
            out.processMemoryFile("out", c.buffer().data(), c.buffer().size());
            QPDFObjectHandle placed = out.getAllPages().at(0);
            QPDF in;
            in.processMemoryFile("source", source.data(), source.size());
            EXPECT_EQ(tamvero::test::contentHeldAsStored(placed, in.getAllPages().at(0)), stored);
            // The size is taken as a difference, since the written box need not start at 0 0.
            const QPDFObjectHandle::Rectangle media = placed.getKey("/MediaBox").getArrayAsRectangle();
            EXPECT_NEAR(media.urx - media.llx, k.width, 0.01);
            EXPECT_NEAR(media.ury - media.lly, k.height, 0.01);
        }
    }
}

TEST(PdiImportTest, HandleAndStateErrors)
{
    std::string source = pageSource(FixturePage{});
    Context c;
    // A source is opened without beginDocument, so opening and reading pages need no output
    // document.
    int doc = c.openPdiData(source, "src", "");
    ASSERT_GE(doc, 0);
    // The source has one page, so both page 2 and page 0 are refused.
    EXPECT_EQ(c.openPdiPage(doc, 2, ""), -1);
    EXPECT_EQ(c.errnum(), errc::PageNotFound);
    EXPECT_EQ(c.openPdiPage(doc, 0, ""), -1);
    EXPECT_EQ(c.openPdiPage(99, 1, ""), -1);
    EXPECT_EQ(c.errnum(), errc::BadHandle);
    int page = c.openPdiPage(doc, 1, "");
    ASSERT_GE(page, 0);
    // The page handle is valid, but placing needs an open document and page, so the call throws
    // instead of returning -1.
    EXPECT_THROW(c.fitPdiPage(page, 0, 0, ""), Error);  // no document, no page
    EXPECT_THROW(c.fitPdiPage(page + 5, 0, 0, ""), Error);
    // A source opened in infomode can be queried but not imported from.
    int info = c.openPdiData(source, "src", " infomode=true ");
    EXPECT_EQ(c.openPdiPage(info, 1, ""), -1);
    EXPECT_EQ(c.errnum(), errc::InfoModeOnly);
    c.closePdi(doc);
    // A second close of the same handle throws.
    EXPECT_THROW(c.closePdi(doc), Error);
    EXPECT_THROW(c.openPdi("x.pdf", "password={x}"), Error);  // passwords never travel in options
}

TEST(PdiImportTest, EncryptedSourcesNeedTheirOwnerPassword)
{
    TempDir dir;
    FixtureOptions ownerOnly;
    ownerOnly.ownerPassword = "owner";
    ownerOnly.restrictPrint = true;
    ownerOnly.info = {{"/Title", QPDFObjectHandle::newUnicodeString("Secret title")}};
    writeFile(dir.file("owner.pdf"), makePdf(ownerOnly));
    FixtureOptions both = ownerOnly;
    both.userPassword = "user";
    writeFile(dir.file("both.pdf"), makePdf(both));

    // The owner-only file opens fully only with the owner password, and in infomode with no
    // password. The file with both passwords needs the owner password to open fully, and the user
    // password only for infomode.
    struct Case {
        const char* file;
        const char* options;
        const char* password;
        bool opens;
    } cases[] = {
        {"owner.pdf", "", "", false},        {"owner.pdf", "", "owner", true},
        {"owner.pdf", "infomode", "", true}, {"both.pdf", "", "user", false},
        {"both.pdf", "", "", false},         {"both.pdf", "infomode", "", false},
        {"both.pdf", "", "owner", true},     {"both.pdf", "infomode", "user", true},
        {"both.pdf", "", "wrong", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + k.options + " " + k.password);
        Context c;
        int doc = c.openPdi(dir.file(k.file), k.options, k.password);
        if (k.opens) {
            ASSERT_GE(doc, 0) << c.errmsg();
            // An opened source must show its decrypted page count and title.
            EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), 1);
            EXPECT_EQ(c.pdiParameter("/Info/Title", doc, -1), "Secret title");
        } else {
            EXPECT_EQ(doc, -1);
            EXPECT_EQ(c.errnum(), errc::ProtectedSource);
            // The error message must not repeat the password it was given.
            EXPECT_EQ(c.errmsg().find(k.password[0] ? k.password : "\x01"), std::string::npos);
        }
    }
}

namespace {
// Counts the entries of /proc/self/fd. This includes "." and ".." and the descriptor opendir
// holds, so only differences between two counts mean anything.
size_t openDescriptors()
{
    size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d))
        ++n;
    closedir(d);
    return n;
}
}  // namespace

// Sources are opened and closed one at a time into a file-backed output. The peak descriptor count
// must stay within 40 of the start, so closed sources must release their files.
TEST(PdiImportTest, ManySourcesStayWithinTheDescriptorBudget)
{
    TempDir dir;
    constexpr int Sources = 300;
    for (int i = 0; i < Sources; ++i) {
        FixturePage p;
        p.content = "% source " + std::to_string(i) + "\n0 0 m 1 1 l S";
        writeFile(dir.file("s" + std::to_string(i) + ".pdf"), pageSource(p));
    }
    size_t before = openDescriptors();
    Context c;
    ASSERT_EQ(c.beginDocument(dir.file("merged.pdf"), ""), 1);
    size_t peak = 0;
    for (int i = 0; i < Sources; ++i) {
        int doc = c.openPdi(dir.file("s" + std::to_string(i) + ".pdf"), "");
        ASSERT_GE(doc, 0) << c.errmsg();
        int page = c.openPdiPage(doc, 1, "");
        c.beginPage(595, 842);
        c.fitPdiPage(page, 0, 0, " adjustpage ");
        c.closePdiPage(page);
        c.endPage();
        c.closePdi(doc);
        peak = std::max(peak, openDescriptors());
    }
    c.close();
    EXPECT_LT(peak, before + 40);
    QPDF q;
    q.processFile(dir.file("merged.pdf").c_str());
    auto pages = q.getAllPages();
    ASSERT_EQ(pages.size(), static_cast<size_t>(Sources));
    // Sampled pages must each hold their own source's marker, so content read before closePdi
    // survives into the merged file.
    for (int i : {0, 150, Sources - 1}) {
        auto form = pages[i].getKey("/Resources").getKey("/XObject").getKey("/Fm1");
        auto data = form.getStreamData(qpdf_dl_all);
        std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        EXPECT_NE(text.find("% source " + std::to_string(i) + "\n"), std::string::npos);
    }
}

// The set of objects already read through for a source: each object is new
// exactly once, whether it is kept as a bit or, with a generation or a number
// beyond the bits, in the set beside them; growing the bits keeps them.
TEST(SourceObjectSet, EachObjectIsNewExactlyOnce)
{
    // 1 << 24 = 16777216 is the first object number expected beyond the bit range.
    constexpr int beyondBits = 1 << 24;
    struct Step {
        const char* name;
        int number, generation;
        bool isNew;
    } steps[] = {
        {"first object", 5, 0, true},
        {"same object again", 5, 0, false},
        {"same number, other generation", 5, 1, true},
        {"that generation again", 5, 1, false},
        {"object zero", 0, 0, true},
        {"neighbour of a marked one", 6, 0, true},
        {"last number kept as a bit", beyondBits - 1, 0, true},
        {"earlier bits survive growing", 5, 0, false},
        {"last bit again", beyondBits - 1, 0, false},
        {"first number beyond the bits", beyondBits, 0, true},
        {"beyond the bits again", beyondBits, 0, false},
        {"largest number", std::numeric_limits<int>::max(), 0, true},
        {"largest number again", std::numeric_limits<int>::max(), 0, false},
        {"a bit between the marked ones", 1000, 0, true},
    };
    // Each insert returns true only when that number and generation pair was not seen before. The
    // steps run in order, since later ones depend on earlier inserts.
    SourceObjectSet set;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(set.insert(QPDFObjGen(step.number, step.generation)), step.isNew);
    }
}
