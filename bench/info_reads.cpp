// Document-information reads (page count + four fields) per second.
//   bench_info_reads generate <folder> <count>   writes small PDFs
//   bench_info_reads run <folder>                reads every PDF of the folder once
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"

namespace {

void generate(const std::filesystem::path& folder, int count)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        QPDF q;
        q.emptyPDF();
        auto pages = q.getRoot().getKey("/Pages");
        auto kids = QPDFObjectHandle::newArray();
        for (int p = 0; p < 1 + i % 3; ++p) {
            auto page = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/Parent", pages);
            page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, 595, 842)));
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 m 100 100 l S"));
            kids.appendItem(page);
        }
        pages.replaceKey("/Kids", kids);
        pages.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
        auto info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Document " + std::to_string(i)));
        info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString("Benchmark Author"));
        info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString("Information reads"));
        info.replaceKey("/Keywords", QPDFObjectHandle::newUnicodeString("bench, pdf"));
        q.getTrailer().replaceKey("/Info", info);
        QPDFWriter w(q, (folder / ("doc" + std::to_string(i) + ".pdf")).c_str());
        w.write();
    }
}

int run(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(folder))
        files.push_back(e.path().string());
    auto start = std::chrono::steady_clock::now();
    long pages = 0;
    size_t failed = 0;
    for (const std::string& file : files) {
        pdfengine::Context c;
        int doc = c.openPdi(file, "");
        if (doc < 0) {
            ++failed;
            continue;
        }
        pages += static_cast<long>(c.pdiValue("/Root/Pages/Count", doc, -1));
        for (const char* key : {"/Info/Title", "/Info/Author", "/Info/Subject", "/Info/Keywords"})
            c.pdiParameter(key, doc, -1);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("engine: %zu files, %ld pages, %zu failed, %.3f s, %.0f files/s\n", files.size(), pages, failed,
                seconds, static_cast<double>(files.size()) / seconds);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4) {
        generate(argv[2], std::stoi(argv[3]));
        return 0;
    }
    if (mode == "run" && argc == 3)
        return run(argv[2]);
    std::fprintf(stderr, "usage: %s generate <folder> <count> | run <folder>\n", argv[0]);
    return 2;
}
