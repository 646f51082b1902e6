// Sources of a few KB whose object stream or cross-reference stream decodes
// to hundreds of megabytes, read under a limit on the process's address
// space, as a user's `ulimit -v` or a container sets it. libqpdf decodes
// such a stream whole and holds its data twice over; where qpdf's own
// program reads the file within a limit, the engine reads it too (its
// allocator gives large blocks back to the system as qpdf's does), and where
// the memory runs out after all, what is lost is said in a line: the object
// that cannot be read, or why the source is refused.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "support/childprocess.h"
#include "text_testsupport.h"
#include "support/inflatingpdf.h"
#include "support/stopbound.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// How far the streams inflate: far enough that what an allocator keeps of
// the blocks it grew through stands out from what the process's reading
// takes besides (a few MB).
constexpr std::uint64_t Decoded = 128 * MiB;

// The address space this process holds now (VmSize), in bytes.
std::uint64_t addressSpaceNow()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// What a source gave when it was placed on a page under the limit.
struct Reading {
    bool opened = false;
    std::string refusal;     // why it was not opened
    std::string sourceLine;  // pdiSourceWarning
    std::string pageLine;    // pageImportWarning and endPageWarning
    std::string failure;     // what went wrong in the child itself
};

// In a child: opens the PDF at args[0] and places its page into args[2]
// with its address space allowed to grow by args[1] bytes beyond what it
// holds once it read the source; writes what it saw to args[3], a line of
// "key\tvalue" each.
TAMVERO_CHILD_FUNCTION(placeUnderAddressSpaceLimit)(const std::vector<std::string>& args)
{
    if (args.size() != 4)
        return 2;
    const std::string pdf = readFile(args[0]);
    const std::string& output = args[2];
    std::ostringstream said;
    const rlimit limit{addressSpaceNow() + std::stoull(args[1]), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        said << "failure\tsetrlimit\n";
    } else {
        try {
            Context c;
            const int doc = c.openPdiData(pdf, "inflating.pdf", "");
            if (doc < 0) {
                said << "refused\t" << c.errmsg() << "\n";
            } else {
                said << "source\t" << c.pdiSourceWarning(doc) << "\n";
                c.beginDocument(output, "");
                c.beginPage(300, 120);
                const int page = c.openPdiPage(doc, 1, "");
                c.fitPdiPage(page, 0, 0, "");
                std::string lines = c.pageImportWarning();
                c.endPage();
                if (!c.endPageWarning().text.empty())
                    lines += (lines.empty() ? "" : "; ") + c.endPageWarning().text;
                said << "page\t" << lines << "\n";
                c.close();
            }
        } catch (const std::exception& e) {
            said << "failure\t" << e.what() << "\n";
        }
    }
    // Under the limit still: the report goes out with no buffer to allocate.
    const std::string text = said.str();
    const int fd = ::open(args[3].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 3;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written ? 0 : 3;
}

// Opens `pdf` and places its page into `output` in a child process whose
// address space may grow by `allowed` bytes beyond what it holds once it
// read the source.
Reading placedUnderLimit(const std::string& pdf, std::uint64_t allowed, const std::string& output)
{
    TempDir dir;
    const std::string source = dir.file("inflating.pdf"), report = dir.file("report.txt");
    writeFile(source, pdf);
    const tamvero::test::ChildEnd end =
        tamvero::test::runChild("placeUnderAddressSpaceLimit", {source, std::to_string(allowed), output, report});
    Reading reading;
    if (end != tamvero::test::ChildEnd::exited(0)) {
        std::ostringstream failure;
        failure << "the child " << end;
        reading.failure = failure.str();
    }
    std::istringstream lines(std::filesystem::exists(report) ? readFile(report) : std::string());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab), value = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (key == "refused")
            reading.refusal = value;
        else if (key == "source")
            reading.opened = true, reading.sourceLine = value;
        else if (key == "page")
            reading.pageLine = value;
        else
            reading.failure += value;
    }
    return reading;
}

}  // namespace

TEST(InflatingStreams, ReadAsQpdfReadsThemOrTheLossIsSaid)
{
    if (tamvero::test::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any limit leaves";
    const std::string objectStream = tamvero::test::pdfWithInflatingObjectStream(Decoded);
    const std::string xrefStream = tamvero::test::pdfWithInflatingXRefStream(Decoded);
    const std::string scannable = tamvero::test::pdfWithInflatingXRefStream(Decoded, true);
    struct Case {
        const char* name;
        const std::string& pdf;
        // The address space the reading may take beyond the process's own,
        // in streams' sizes. libqpdf grows one buffer to the stream's size
        // and copies it: the reading needs two and a half times its size
        // where freed blocks go back to the system, and five times where
        // the allocator keeps them mapped.
        double allowed;
        bool opens;
        bool drawsText;
        std::string said;  // the refusal, or the page's line
        std::string sourceSaid = {};
    } cases[] = {
        {"a font in an object stream, read as qpdf reads it", objectStream, 3.25, true, true, ""},
        // Its entries, then zeros: libqpdf reads the entries and warns of
        // the rest, which the source's line says.
        {"a cross-reference stream, read as qpdf reads it", xrefStream, 3.25, true, true, "",
         "its cross-reference stream is damaged (its data decodes to " + std::to_string(Decoded) +
             " bytes where its entries take 49): the bytes past its entries were left out"},
        {"a font in an object stream that needs more than the limit", objectStream, 1, true, false,
         "the object of its object stream 6 (5) cannot be read: decoding it needs more memory than the process can "
         "get; what it stands for is lost"},
        {"a cross-reference stream that needs more than the limit", xrefStream, 1, false, false,
         "The source PDF cannot be read: its cross-reference stream needs more memory than the process can get, and "
         "without it its objects cannot be read"},
        {"a cross-reference stream that needs more than the limit, the objects found by a scan", scannable, 1, true,
         true, "",
         "its cross-reference stream cannot be read: it needs more memory than the process can get; the objects "
         "were found by a scan"},
    };
    TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string output = dir.file("out.pdf");
        std::remove(output.c_str());
        const Reading r = placedUnderLimit(k.pdf, static_cast<std::uint64_t>(k.allowed * double(Decoded)), output);
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.opened, k.opens) << r.refusal;
        if (!k.opens || !r.opened) {
            EXPECT_EQ(r.refusal.rfind(k.said, 0), 0u) << r.refusal;
            continue;
        }
        EXPECT_EQ(r.sourceLine, k.sourceSaid);
        EXPECT_EQ(r.pageLine, k.said);
        const std::string text = extractText(output);
        EXPECT_EQ(text.find(tamvero::test::kInflatingPdfText) != std::string::npos, k.drawsText) << text;
    }
}
