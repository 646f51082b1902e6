// Imports every page of the given PDFs into one document.
//   bench_page_import generate <folder> <files> <pages>   writes the sources
//   bench_page_import generate-form <folder> <files> <pages>
//                                      the same, each page with a text field of the form
//   bench_page_import run <output> <source>...            merges them
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"

namespace {

void generate(const std::filesystem::path& folder, int files, int pageCount, bool withForm)
{
    std::filesystem::create_directories(folder);
    for (int f = 0; f < files; ++f) {
        QPDF q;
        q.emptyPDF();
        auto pages = q.getRoot().getKey("/Pages");
        auto font = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        auto kids = QPDFObjectHandle::newArray();
        auto fields = QPDFObjectHandle::newArray();
        for (int p = 0; p < pageCount; ++p) {
            auto page = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/Parent", pages);
            page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, 595, 842)));
            page.replaceKey("/Resources", resources);
            std::string text = "BT /F1 12 Tf 72 770 Td (File " + std::to_string(f) + " page " + std::to_string(p) + ") Tj ET\n";
            for (int line = 0; line < 40; ++line)
                text += "BT /F1 10 Tf 72 " + std::to_string(740 - line * 16) +
                        " Td (The quick brown fox jumps over the lazy dog, line " + std::to_string(line) + ") Tj ET\n";
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, text));
            if (withForm) {
                // A field of its own (no /Parent), as most forms' fields are.
                auto field = q.makeIndirectObject(QPDFObjectHandle::parse(
                    "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /Rect [72 40 300 60] /DA (/Helv 10 Tf 0 g) >>"));
                field.replaceKey("/T", QPDFObjectHandle::newString("field" + std::to_string(p)));
                field.replaceKey("/V", QPDFObjectHandle::newString("value " + std::to_string(p)));
                field.replaceKey("/P", page);
                page.replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{field}));
                fields.appendItem(field);
            }
            kids.appendItem(page);
        }
        if (withForm) {
            auto form = QPDFObjectHandle::newDictionary();
            form.replaceKey("/Fields", fields);
            form.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
            auto fonts = QPDFObjectHandle::newDictionary();
            fonts.replaceKey("/Helv", font);
            auto dr = QPDFObjectHandle::newDictionary();
            dr.replaceKey("/Font", fonts);
            form.replaceKey("/DR", dr);
            q.getRoot().replaceKey("/AcroForm", form);
        }
        pages.replaceKey("/Kids", kids);
        pages.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
        const std::filesystem::path file = folder / ("src" + std::to_string(f) + ".pdf");  // QPDFWriter keeps the name's pointer
        QPDFWriter w(q, file.c_str());
        w.write();
    }
}

int run(const std::string& output, int count, char** sources)
{
    auto start = std::chrono::steady_clock::now();
    pdfengine::Context c;
    if (c.beginDocument(output, "") != 1) {
        std::fprintf(stderr, "%s\n", c.errmsg().c_str());
        return 1;
    }
    long pages = 0;
    for (int i = 0; i < count; ++i) {
        int doc = c.openPdi(sources[i], "");
        if (doc < 0) {
            std::fprintf(stderr, "%s: %s\n", sources[i], c.errmsg().c_str());
            return 1;
        }
        int n = static_cast<int>(c.pdiValue("/Root/Pages/Count", doc, -1));
        for (int p = 1; p <= n; ++p) {
            int page = c.openPdiPage(doc, p, "");
            c.beginPage(595, 842);
            c.fitPdiPage(page, 0, 0, " adjustpage ");
            c.closePdiPage(page);
            c.endPage();
            ++pages;
        }
        c.closePdi(doc);
    }
    c.close();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("engine: %d files, %ld pages, %.3f s\n", count, pages, seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "generate" || mode == "generate-form") && argc == 5) {
        generate(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), mode == "generate-form");
        return 0;
    }
    if (mode == "run" && argc >= 4)
        return run(argv[2], argc - 3, argv + 3);
    std::fprintf(stderr, "usage: %s generate|generate-form <folder> <files> <pages> | run <output> <source>...\n", argv[0]);
    return 2;
}
