// The shapes of damaged page trees: the pages readers (poppler, MuPDF) show,
// and what the import gives of them.

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"
#include "pdfengine/error.h"
#include "allocationmeter.h"
#include "support/annotatedpdf.h"
#include "support/tempdir.h"

using namespace pdfengine;
using tamvero::test::TempDir;

namespace {

// The output of a shell command.
std::string commandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    if (!pipe)
        return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

// The page count a reader's information tool gives ("Pages:"), 0 when it
// gives none.
long long pagesLine(const std::string& output)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pages:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

long long popplerPages(const std::string& pdf) { return pagesLine(commandOutput("pdfinfo '" + pdf + "' 2>/dev/null")); }
long long mupdfPages(const std::string& pdf) { return pagesLine(commandOutput("mutool info '" + pdf + "' 2>/dev/null")); }

std::string stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Places pages 1..`pages` of the open source `doc`, each on a page of its
// own size, and closes the source and the output.
void placeEveryPage(Context& c, int doc, int pages)
{
    for (int n = 1; n <= pages; ++n) {
        const int handle = c.openPdiPage(doc, n, "");
        ASSERT_GE(handle, 0) << c.errmsg();
        c.beginPage(c.pdiValue("width", doc, handle), c.pdiValue("height", doc, handle));
        c.fitPdiPage(handle, 0, 0, "");
        c.closePdiPage(handle);
        c.endPage();
    }
    c.closePdi(doc);
    c.close();
}

// The widths poppler gives pages 1 to `pages` of `pdf` ("Page    2 size:
// 102 x 100 pts"), 0 for a page it gives no size.
std::vector<double> popplerWidths(const std::string& pdf, int pages)
{
    std::istringstream lines(
        commandOutput("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + pdf + "' 2>/dev/null"));
    std::vector<double> widths;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string page, number, size;
        double width = 0;
        if (words >> page >> number >> size >> width && page == "Page" && size == "size:")
            widths.push_back(width);
    }
    return widths;
}

// `pdf` written again by libqpdf with its objects in object streams.
std::string withObjectStreams(const std::string& pdf)
{
    QPDF q;
    q.processMemoryFile("tree", pdf.data(), pdf.size());
    QPDFWriter writer(q);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setStaticID(true);
    writer.write();
    std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(written->getBuffer()), written->getSize()};
}

// A page of width `width`, below node `parent`.
std::string widePage(int width, int parent)
{
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " + std::to_string(width) +
           " 100] >>";
}

// A chain of `levels` nodes below the root (objects 2 ...), the last of
// which lists a page (width 101) and, with `loop`, the root.
std::vector<std::string> chainOf(int levels, bool loop)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int level = 0; level < levels; ++level) {
        const int number = level + 2;
        const std::string kids = level + 1 < levels ? std::to_string(number + 1) + " 0 R"
                                                    : std::to_string(levels + 2) + " 0 R" + (loop ? " 2 0 R" : "");
        objects.push_back("<< /Type /Pages " + (level > 0 ? "/Parent " + std::to_string(number - 1) + " 0 R " : "") +
                          "/Kids [" + kids + "] /Count 1 >>");
    }
    objects.push_back(widePage(101, levels + 1));
    return objects;
}

}  // namespace

// Page trees that loop, list a node again or are thousands of levels deep
// give the pages readers show, in their order, whether the tree is written
// in plain objects or in object streams (which libqpdf reads otherwise):
// a kid naming a node above it is left out, and said so; a node listed
// again gives its pages again; a page with /Kids is drawn as the page it
// is; entries that are no page are blank pages in their place. Poppler is
// the oracle: MuPDF draws no second page where the root lists itself
// between two pages (it stops at the loop).
TEST(PageTreeTest, TreesThatLoopRepeatOrRunDeepGiveThePagesReadersShowInEveryFileForm)
{
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string loopedOnce =
        "its page tree loops back on itself: 1 entry of /Kids that names a node above it is left out, as readers "
        "leave it out";
    const std::string filler = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    constexpr double Blank = 612;  // the default width of a blank page
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        std::vector<double> widths;  // of the pages, in order
        std::string line;
    } cases[] = {
        {"the root listing itself",
         {catalog, "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R] /Count 2 >>", widePage(101, 2), widePage(102, 2)},
         {101, 102}, loopedOnce},
        {"two nodes naming each other",
         {catalog, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 3 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 4 0 R] /Count 2 >>",
          "<< /Type /Pages /Parent 3 0 R /Kids [6 0 R 3 0 R] /Count 1 >>", widePage(101, 3), widePage(102, 4),
          widePage(103, 2)},
         {101, 102, 103}, loopedOnce},
        {"a grandchild naming the root",
         {catalog, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>",
          "<< /Type /Pages /Parent 3 0 R /Kids [5 0 R 2 0 R] /Count 1 >>", widePage(101, 4), widePage(102, 2)},
         {101, 102}, loopedOnce},
        {"a chain of 3 levels ending at the root", chainOf(3, true), {101}, loopedOnce},
        {"kids that are null, a number, missing, the catalog and a direct page",
         {catalog,
          "<< /Type /Pages /Kids [3 0 R null 5 99 0 R 1 0 R << /Type /Page /MediaBox [0 0 106 100] >>] /Count 6 >>",
          widePage(101, 2), filler, filler, filler},
         {101, Blank, Blank, Blank, Blank, 106},
         "its page tree lists 3 entries that are no page (damaged or missing): blank pages stand in their place; its "
         "page tree lists 1 entry of type /Catalog that is no page: it is taken as one, as readers show it"},
        {"a chain of 5 000 levels ending in a loop", chainOf(5000, true), {101}, loopedOnce},
        {"a node listed twice",
         {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 5 >>", widePage(101, 2),
          "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 2 >>", widePage(102, 4), widePage(103, 4)},
         {101, 102, 103, 102, 103}, ""},
        {"a page with /Kids naming the root",
         {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          "<< /Type /Page /Parent 2 0 R /Kids [2 0 R] /MediaBox [0 0 101 100] >>", widePage(102, 2)},
         {101, 102}, ""},
        {"a chain of 5 000 levels", chainOf(5000, false), {101}, ""},
        {"a chain of 10 000 levels", chainOf(10000, false), {101}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string plain = tamvero::test::rawPdf(k.objects);
        for (const std::string& bytes : {plain, withObjectStreams(plain)}) {
            SCOPED_TRACE(&bytes == &plain ? "plain objects" : "object streams");
            const int count = static_cast<int>(k.widths.size());
            TempDir dir;
            const std::string source = dir.file("tree.pdf");
            {
                std::ofstream out(source, std::ios::binary);
                out << bytes;
            }
            EXPECT_EQ(popplerPages(source), count);
            const std::vector<double> shown = popplerWidths(source, count);
            ASSERT_EQ(static_cast<int>(shown.size()), count);
            // Poppler finds no page past an entry that is no page.
            for (int n = 0; n < count && k.widths[size_t(n)] != Blank; ++n)
                EXPECT_EQ(shown[size_t(n)], k.widths[size_t(n)]) << "page " << n + 1;

            Context c;
            const int doc = c.openPdi(source, "");
            ASSERT_GE(doc, 0) << c.errmsg();
            ASSERT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), count);
            EXPECT_EQ(c.pdiSourceWarning(doc), k.line);
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE(n);
                const int page = c.openPdiPage(doc, n, "");
                ASSERT_GE(page, 0) << c.errmsg();
                EXPECT_EQ(c.pdiValue("width", doc, page), k.widths[size_t(n - 1)]);
                c.closePdiPage(page);
            }
        }
    }
}

// A page that the root lists 20 000 times (a file of a few KB) is 20 000
// pages, as readers count them, which share the page's object: opening it
// costs about what the list of its entries holds, not a copy of the page
// for each, and the walk of the tree stops when asked to.
TEST(PageTreeTest, APageListedThousandsOfTimesSharesItsObjectAndTheWalkStopsWhenAsked)
{
    constexpr int Listed = 20'000;
    std::string kids;
    for (int i = 0; i < Listed; ++i)
        kids += "3 0 R ";
    const std::string pdf = tamvero::test::rawPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Listed) + " >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >> >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    // What libqpdf allocates to read the file and the /Kids array.
    std::uint64_t read = 0;
    {
        pdfengine::test::AllocationMeter meter;
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("repeated", pdf.data(), pdf.size());
        ASSERT_EQ(q.getRoot().getKey("/Pages").getKey("/Kids").getArrayNItems(), Listed);
        read = meter.bytes();
    }
    {
        Context c;
        pdfengine::test::AllocationMeter meter;
        const int doc = c.openPdiData(pdf, "repeated", "");
        ASSERT_GE(doc, 0) << c.errmsg();
        EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), Listed);
        // Beyond that read, the list's entries (grown by doubling) and little
        // more: a copy of the page for each entry (as libqpdf's own walk
        // makes) would cost hundreds of bytes each.
        EXPECT_LT(meter.bytes(), read + 160u * Listed) << "libqpdf's read: " << read;
        EXPECT_EQ(c.pdiSourceWarning(doc), "");
        // The last entry is the page, read as the first.
        const int page = c.openPdiPage(doc, Listed, "");
        ASSERT_GE(page, 0) << c.errmsg();
        EXPECT_EQ(c.pdiValue("width", doc, page), 200);
    }
    // The walk asks the stop check as it goes (every few hundred entries);
    // asked to stop, it stops there.
    long asked = 0;
    {
        Context c;
        c.setStopCheck([&asked] { return ++asked < 0; });
        ASSERT_GE(c.openPdiData(pdf, "repeated", ""), 0) << c.errmsg();
    }
    EXPECT_GE(asked, Listed / 256);
    const long stopAt = asked / 2;
    asked = 0;
    Context c;
    c.setStopCheck([&asked, stopAt] { return ++asked >= stopAt; });
    EXPECT_EQ(c.openPdiData(pdf, "repeated", ""), -1);
    EXPECT_EQ(c.errnum(), errc::Stopped) << c.errmsg();
    EXPECT_EQ(asked, stopAt);
}

// Every entry of a page tree that readers show as a page is a page of the
// import: one of another type with what it draws, one that is no page at
// all (null, missing, damaged) blank in its place, pages a tree announces
// and does not hold blank after the ones it holds. A source is refused only
// where readers show no page (or beyond the limit of blank pages), with the
// reason. Where the pages found are not what the tree says, the source's
// line says so. The count the queries give is the pages the import gives.
TEST(PageTreeTest, EveryEntryReadersShowIsAPageBlankWhereItCannotBeTakenAndNamedInTheLine)
{
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    // Object 3: a page that draws a square; object 5: what it draws.
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>";
    const std::string drawing = stream("0 0 1 rg 20 20 160 160 re f");
    const std::string lacksOne = "its page tree announces 1 page but holds none: a blank page stands for the one it lacks";
    const std::string loopedOnce =
        "its page tree loops back on itself: 1 entry of /Kids that names a node above it is left out, as readers "
        "leave it out";
    const std::string oneNoPage =
        "its page tree lists 1 entry that is no page (damaged or missing): a blank page stands in its place";
    struct Case {
        const char* name;
        std::string tree;      // the entries of the root, object 2
        std::string fourth;    // object 4
        int readers;           // the pages poppler and MuPDF count
        int pages;             // the pages of the import; -1: the source is refused
        std::set<int> blanks;  // those of them that are blank
        std::string line;      // the source's line, or why it is refused
        long long mupdf = -1;  // MuPDF's count where it differs from poppler's
    } cases[] = {
        {"a kid of another type, drawing", "/Kids [3 0 R 4 0 R] /Count 2",
         "<< /Type /Foo /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>", 2, 2, {},
         "its page tree lists 1 entry of type /Foo that is no page: it is taken as one, as readers show it"},
        {"kids of other types", "/Kids [4 0 R 3 0 R 4 0 R 6 0 R] /Count 4", "<< /Type /Foo /MediaBox [0 0 9 9] >>", 4, 4,
         {1, 3, 4}, "its page tree lists 3 entries of types /Foo and /Font that are no pages: they are taken as pages, as "
             "readers show them"},
        // Readers count no page where the count is not a number; the pages
        // held are still taken.
        {"no /Count", "/Kids [3 0 R]", "null", 0, 1, {},
         "its page tree announces no page count: the one it holds is taken"},
        {"a /Count that is no number", "/Kids [3 0 R 3 0 R] /Count (2)", "null", 0, 2, {},
         "its page tree announces its page count as no number: the 2 it holds are taken"},
        {"a /Count written as a real", "/Kids [3 0 R 3 0 R] /Count 2.0", "null", 2, 2, {}, ""},
        {"/Count 1 without /Kids", "/Count 1 /MediaBox [0 0 200 200]", "null", 1, 1, {1}, lacksOne},
        {"/Count 1 with empty /Kids", "/Kids [] /Count 1", "null", 1, 1, {1}, lacksOne},
        {"/Count 2 with a null /Kids", "/Kids null /Count 2", "null", 2, 2, {1, 2},
         "its page tree announces 2 pages but holds none: blank pages stand for the 2 it lacks"},
        {"its only kid null", "/Kids [null] /Count 1", "null", 1, 1, {1}, oneNoPage},
        {"its only kid missing", "/Kids [9 0 R] /Count 1", "null", 1, 1, {1}, oneNoPage},
        {"its only kid damaged", "/Kids [4 0 R] /Count 1", "@@@ ))) garbage", 1, 1, {1}, oneNoPage},
        {"a null kid between pages", "/Kids [3 0 R null 3 0 R] /Count 3", "null", 3, 3, {2}, oneNoPage},
        {"a null kid in a subtree", "/Kids [4 0 R] /Count 2",
         "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R null] /Count 2 >>", 2, 2, {2}, oneNoPage},
        {"a missing and a string kid alone", "/Kids [9 0 R (x)] /Count 2", "null", 2, 2, {1, 2},
         "its page tree lists 2 entries that are no page (damaged or missing): blank pages stand in their place"},
        {"a null kid alone, announcing more", "/Kids [null] /Count 3", "null", 3, 3, {1, 2, 3},
         "its page tree announces 3 pages but holds 1 page: blank pages stand for the 2 it lacks; " + oneNoPage},
        // Kids that loop back to a node above them: readers skip them and
        // show the rest.
        {"a kid that is the root", "/Kids [3 0 R 2 0 R] /Count 1", "null", 1, 1, {}, loopedOnce},
        {"a subtree whose kids loop back to the root", "/Kids [3 0 R 4 0 R] /Count 2",
         "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R] /Count 1 >>", 2, 2, {}, loopedOnce},
        {"a node that lists itself", "/Kids [4 0 R] /Count 1",
         "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 3 0 R 4 0 R] /Count 1 >>", 1, 1, {},
         "its page tree loops back on itself: 2 entries of /Kids that name a node above them are left out, as "
         "readers leave them out"},
        // libqpdf refuses a node listed twice; one that lists no page
        // shows nothing however often it is listed.
        {"an empty node listed again and again", "/Kids [3 0 R 4 0 R 4 0 R 4 0 R] /Count 1",
         "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>", 1, 1, {}, ""},
        // Refused: readers show no page.
        {"no kids, announcing none", "/Kids [] /Count 0", "null", 0, -1, {}, "The source PDF has no pages"},
        {"a null kid alone, announcing no page", "/Kids [null]", "null", 0, -1, {},
         "The source PDF has no page that can be read: the 1 object its page tree lists is damaged or missing"},
        {"a null kid alone, announcing 0 pages", "/Kids [null] /Count 0", "null", 0, -1, {},
         "The source PDF has no page that can be read: the 1 object its page tree lists is damaged or missing"},
        // A hostile count is no reason for millions of blank pages: poppler
        // takes no count beyond the objects of the file, MuPDF takes it.
        {"a huge count over no kids", "/Count 2000000000", "null", 0, -1, {},
         "The source PDF has no pages: its page tree announces 2000000000 pages but holds none (blank pages stand "
         "for at most 10000 it lacks)",
         2000000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string source = dir.file("tree.pdf");
        {
            std::ofstream out(source, std::ios::binary);
            out << tamvero::test::rawPdf({catalog, "<< /Type /Pages " + k.tree + " >>", page, k.fourth, drawing,
                                          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
        }
        EXPECT_EQ(popplerPages(source), k.readers);
        EXPECT_EQ(mupdfPages(source), k.mupdf >= 0 ? k.mupdf : k.readers);

        Context c;
        ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1);
        const int doc = c.openPdi(source, "");
        if (k.pages < 0) {
            EXPECT_EQ(doc, -1);
            EXPECT_EQ(c.errnum(), errc::SourceUnreadable);
            EXPECT_EQ(c.errmsg(), k.line);
            continue;
        }
        ASSERT_GE(doc, 0) << c.errmsg();
        ASSERT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), k.pages);
        EXPECT_EQ(c.pdiSourceWarning(doc), k.line);
        ASSERT_NO_FATAL_FAILURE(placeEveryPage(c, doc, k.pages));
        QPDF out;
        out.processFile(dir.file("out.pdf").c_str());
        const std::vector<QPDFObjectHandle> written = out.getAllPages();
        ASSERT_EQ(static_cast<int>(written.size()), k.pages);
        for (int n = 1; n <= k.pages; ++n) {
            SCOPED_TRACE(n);
            QPDFObjectHandle form =
                QPDFObjectHandle(written[size_t(n - 1)]).getKey("/Resources").getKey("/XObject").getKey("/Fm1");
            ASSERT_TRUE(form.isStream());
            EXPECT_EQ(form.getStreamData(qpdf_dl_generalized)->getSize() == 0, k.blanks.count(n) == 1);
        }
    }
}

// Readers draw a kid of another type as the page it stands for, and so does
// the import; the pages around an entry that is no page are drawn as the
// page they are, where poppler no longer finds them.
TEST(PageTreeTest, TakenEntriesDrawAsReadersDrawThem)
{
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>";
    const std::string drawing = stream("0 0 1 rg 20 20 160 160 re f 1 0 0 rg 40 40 30 120 re f");
    struct Case {
        const char* name;
        std::string tree, fourth;
        std::vector<std::pair<int, int>> pages;  // output page, the source page readers draw alike
    } cases[] = {
        {"another type", "/Kids [3 0 R 4 0 R] /Count 2",
         "<< /Type /Foo /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 5 0 R >>", {{1, 1}, {2, 2}}},
        {"a null kid between pages", "/Kids [3 0 R null 3 0 R] /Count 3", "null", {{1, 1}, {3, 1}}},
        {"a subtree whose kids loop back to the root", "/Kids [3 0 R 4 0 R] /Count 2",
         "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 2 0 R] /Count 1 >>", {{1, 1}, {2, 2}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string source = dir.file("tree.pdf");
        {
            std::ofstream out(source, std::ios::binary);
            // Object 6: a page of another size, for a subtree to hold.
            out << tamvero::test::rawPdf({catalog, "<< /Type /Pages " + k.tree + " >>", page, k.fourth, drawing,
                                          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 100] /Contents 5 0 R >>"});
        }
        Context c;
        ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1);
        const int doc = c.openPdi(source, "");
        ASSERT_GE(doc, 0) << c.errmsg();
        ASSERT_NO_FATAL_FAILURE(placeEveryPage(c, doc, static_cast<int>(c.pdiValue("/Root/Pages/Count", doc, -1))));
        for (const auto& [written, shown] : k.pages) {
            SCOPED_TRACE(written);
            EXPECT_LE(tamvero::test::renderDifference(dir.file("out.pdf"), written, source, shown), 0.01);
        }
    }
}
