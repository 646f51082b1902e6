// Fuzzes opening a source PDF held in memory, the queries of the file lists
// and the import of its first pages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdfengine/context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pdfengine::Context c;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    int doc = c.openPdiData(bytes, "fuzz", "");
    if (doc < 0)
        doc = c.openPdiData(bytes, "fuzz", "infomode");
    if (doc < 0)
        return 0;
    try {
        double count = c.pdiValue("/Root/Pages/Count", doc, -1);
        for (const char* key : {"/Info/Title", "/Info/Author", "/Info/Subject", "/Info/Keywords"})
            c.pdiParameter(key, doc, -1);
        if (c.beginDocument("", "") == 1) {
            for (int n = 1; n <= count && n <= 3; ++n) {
                int page = c.openPdiPage(doc, n, "");
                if (page < 0)
                    break;
                c.beginPage(595, 842);
                c.fitPdiPage(page, 0, 0, " adjustpage ");
                c.endPage();
            }
            c.close();
        }
    } catch (const pdfengine::Error&) {
    }
    return 0;
}
