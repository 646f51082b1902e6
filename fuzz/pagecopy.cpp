// Fuzzes the page copy: the first and the last page of an arbitrary PDF
// placed as a build places pages (scaled into a box on an A4 sheet, turned,
// written page by page and, linearized, at close; or two a sheet, the first
// page then alone on a sheet of its own) or as the tools copy them (on a
// sheet of the page's own size). What the engine writes must read back
// with libqpdf, without a warning, as a PDF of the pages written: anything
// else ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"

namespace {

struct Copy {
    const char* documentOptions;
    const char* fitOptions;  // on an A4 sheet
    bool asStored;           // content streams copied as stored (as the tools and the builds copy)
    bool twoUp = false;      // the first and the last page share a sheet, one above the other
};

const Copy copies[] = {
    {"", "boxsize {595 842} fitmethod meet orientate west", false},
    {"linearize=true", "boxsize {297 421} position {50 50} fitmethod meet", true},
    {"", "adjustpage", true},
    {"", "boxsize {595 421} fitmethod meet", true, true},
};

// Reads `pdf` through libqpdf, every object of it; aborts where that warns
// or fails (a wrong cross-reference table, an object that does not parse),
// or where it holds not `pages` pages.
void requireReadable(const std::string& pdf, int pages)
{
    QPDF q;
    q.setSuppressWarnings(true);
    try {
        q.processMemoryFile("output", pdf.data(), pdf.size());
        if (int(q.getAllPages().size()) != pages)
            std::abort();
        for (QPDFObjectHandle& object : q.getAllObjects())
            object.getTypeCode();
    } catch (const std::exception&) {
        std::abort();
    }
    if (q.anyWarnings())
        std::abort();
}

void copyPages(pdfengine::Context& context, int document, int count, const Copy& copy)
{
    context.setParameter("storedpagecontent", copy.asStored ? "true" : "false");
    if (context.beginDocument("", copy.documentOptions) != 1)
        return;
    std::vector<std::vector<int>> sheets;
    if (copy.twoUp)
        sheets = {{1, count}, {1}};
    else if (count > 1)
        sheets = {{1}, {count}};
    else
        sheets = {{1}};
    int written = 0;
    for (const std::vector<int>& sheet : sheets) {
        std::vector<int> pages;
        for (int number : sheet)
            if (const int page = context.openPdiPage(document, number, ""); page >= 0)
                pages.push_back(page);
        if (pages.empty())
            continue;
        context.beginPage(595, 842);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            context.fitPdiPage(pages[i], 0, i == 0 && pages.size() > 1 ? 421 : 0, copy.fitOptions);
            context.closePdiPage(pages[i]);
        }
        context.endPage();
        ++written;
    }
    context.close();
    requireReadable(context.buffer(), written == 0 ? 1 : written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pdfengine::Context context;
    int document = -1;
    double count = 0;
    try {
        document = context.openPdiData(std::string(reinterpret_cast<const char*>(data), size), "fuzz", "");
        if (document >= 0)
            count = context.pdiValue("/Root/Pages/Count", document, -1);
    } catch (const pdfengine::Error&) {
        return 0;
    }
    if (document < 0 || !(count >= 1))
        return 0;
    // One way of copying per input, by its length: a mutation that adds or
    // drops a byte tries the same pages another way.
    const Copy& copy = copies[size % std::size(copies)];
    try {
        copyPages(context, document, count > 1e6 ? 1000000 : int(count), copy);
    } catch (const pdfengine::Error&) {
        // A page the engine refuses, with a reason: no fault.
    }
    return 0;
}
