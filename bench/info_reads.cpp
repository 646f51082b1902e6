// Document-information reads (page count + four fields) per second.
//   bench_info_reads generate <folder> <count>   writes small PDFs with a cross-reference table
//   bench_info_reads run <folder>                reads every PDF of the folder once
//   bench_info_reads check <folder>              the same, and every read must match what was written
//   bench_info_reads dump <file>...              the read fields of each file, one tab-separated line
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QString>

#include "filelists/pdfdocinfo.h"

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
        const std::filesystem::path file = folder / ("doc" + std::to_string(i) + ".pdf");  // QPDFWriter keeps the name's pointer
        QPDFWriter w(q, file.c_str());
        w.write();
    }
}

struct Fields {
    long pages = -1;  // -2: protected (a password is needed), -1: the document could not be read
    std::string title, author, subject, keywords;
};

// The program's own probe, as the file lists and the finder run it: a
// document that does not open for import is opened again for its
// information, and one that needs a password is reported protected.
Fields readFields(const std::string& file)
{
    tamvero::filelists::PDFDocInfoRecord record;
    tamvero::filelists::ReadPDFFileInfo(QString::fromStdString(file), record);
    Fields fields;
    fields.pages = record.nPageCount;
    if (fields.pages < 0)
        return fields;
    fields.title = record.szTitle.toStdString();
    fields.author = record.szAuthor.toStdString();
    fields.subject = record.szSubject.toStdString();
    fields.keywords = record.szKeywords.toStdString();
    return fields;
}

// What generate() wrote into "doc<i>.pdf".
bool isGenerated(const std::filesystem::path& file, const Fields& fields)
{
    const std::string stem = file.stem().string();
    if (stem.rfind("doc", 0) != 0)
        return false;
    const int i = std::stoi(stem.substr(3));
    return fields.pages == 1 + i % 3 && fields.title == "Document " + std::to_string(i) &&
           fields.author == "Benchmark Author" && fields.subject == "Information reads" &&
           fields.keywords == "bench, pdf";
}

// Reads every PDF of the folder once (page count and the four fields); with
// `check`, every read must give back what generate() wrote.
int run(const std::filesystem::path& folder, bool check)
{
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(folder))
        files.push_back(e.path().string());
    auto start = std::chrono::steady_clock::now();
    long pages = 0;
    size_t failed = 0;
    size_t wrong = 0;
    for (const std::string& file : files) {
        const Fields fields = readFields(file);
        if (fields.pages < 0) {
            ++failed;
            continue;
        }
        pages += fields.pages;
        if (check && !isGenerated(file, fields))
            ++wrong;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("engine: %zu files, %ld pages, %zu failed, %.3f s, %.0f files/s\n", files.size(), pages, failed,
                seconds, static_cast<double>(files.size()) / seconds);
    if (check)
        std::printf("engine: pages and the four fields as written in %zu of %zu files\n", files.size() - wrong - failed,
                    files.size());
    // A plain run reports files it cannot open (real-world files may be
    // beyond repair); a check fails on them.
    return !check || (failed == 0 && wrong == 0) ? 0 : 1;
}

// One line per file, tab-separated: path, pages, Title, Author, Subject,
// Keywords (pages -2 when the file is protected, -1 when it cannot be read); tabs and line ends in
// a value become spaces.
void dump(int argc, char** argv)
{
    const auto clean = [](std::string text) {
        for (char& ch : text)
            if (ch == '\t' || ch == '\n' || ch == '\r')
                ch = ' ';
        return text;
    };
    for (int i = 2; i < argc; ++i) {
        const Fields f = readFields(argv[i]);
        std::printf("%s\t%ld\t%s\t%s\t%s\t%s\n", argv[i], f.pages, clean(f.title).c_str(), clean(f.author).c_str(),
                    clean(f.subject).c_str(), clean(f.keywords).c_str());
    }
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
        return run(argv[2], false);
    if (mode == "check" && argc == 3)
        return run(argv[2], true);
    if (mode == "dump" && argc >= 3) {
        dump(argc, argv);
        return 0;
    }
    std::fprintf(stderr, "usage: %s generate <folder> <count> | run <folder> | check <folder> | dump <file>...\n",
                 argv[0]);
    return 2;
}
