// The document-info finder on a folder tree: gathering with document
// information reads, batch hand-overs and matching, with the turns passed as
// soon as a worker halts (the dialog's one-second timer adds at most one
// second per turn on top). Wall time and the process's peak memory.
//   bench_finder_search generate <folder> <files> <pdfs>
//   bench_finder_search run <folder>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include "filelists/pdfinforeader.h"
#include "tools/docinfofinder.h"
#include "benchdata.h"

using namespace tamvero;

namespace {

// Every 100th document is an annual report.
QByteArray findablePdf(int i)
{
    return bench::smallPdf(QByteArray(i % 100 == 0 ? "Annual Report " : "Document ") + QByteArray::number(i));
}

// Files spread over ten subfolders; every (files / pdfs)-th file a PDF.
int generate(const QString& folder, int files, int pdfs)
{
    const int step = pdfs > 0 ? files / pdfs : files + 1;
    for (int i = 0; i < files; ++i) {
        const QString sub = QStringLiteral("%1/part%2").arg(folder).arg(i % 10);
        if (i < 10)
            QDir().mkpath(sub);
        const bool pdf = pdfs > 0 && i % step == 0 && i / step < pdfs;
        QFile file(QStringLiteral("%1/file_%2.%3").arg(sub).arg(i, 6, 10, QLatin1Char('0'))
                       .arg(pdf ? QStringLiteral("pdf") : QStringLiteral("jpg")));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(pdf ? findablePdf(i / step) : bench::tinyJpeg());
    }
    return 0;
}

class CountingListener : public tools::DocInfoFinderListener {
public:
    void clearResults() override {}
    void addResults(filelists::FileListItems records) override { results += static_cast<long>(records.size()); }
    void searchEnded() override {}
    long results = 0;
};

int run(const QString& folder)
{
    tools::DocInfoFinderQuery query;
    query.folders = {folder};
    query.subfolders = true;
    query.field = tools::kFieldTitle;
    query.words = tools::BuildFindWords(QStringLiteral("annual"), false);

    CountingListener listener;
    QElapsedTimer timer;
    timer.start();
    tools::DocInfoFinderSearch search(query, listener, filelists::enginePdfInfoReader());
    search.start();
    int ticks = 0;
    while (!search.isEnded()) {
        search.tick();
        ++ticks;
        search.waitUntilSettled(std::chrono::milliseconds(600000));
    }
    search.join();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const tools::DocInfoFinderProgress p = search.progress();
    std::printf("%-34s %9lld\n", "files gathered", static_cast<long long>(p.totalFiles));
    std::printf("%-34s %9lld (%ld listed)\n", "matches", static_cast<long long>(p.foundFiles), listener.results);
    std::printf("%-34s %9d\n", "turns (ticks)", ticks);
    std::printf("%-34s %9.1f ms\n", "search without timer waits", ms);
    std::printf("%-34s %9.1f MB\n", "peak resident memory", static_cast<double>(bench::peakKb()) / 1024.0);
    return p.foundFiles > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "generate")
        return generate(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    if (argc == 3 && QByteArray(argv[1]) == "run")
        return run(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: bench_finder_search generate <folder> <files> <pdfs> | run <folder>\n");
    return 2;
}
