// File browser list figures: listing a folder of many files into the list
// core as the file browser list does (folder listing, rows, re-sort, file
// filter), warm and with the PDF reads of the listing started; and filling
// the PDF columns of a folder of PDFs on the reading pool. Wall time of each
// step and the process's peak memory.
//
//   bench_browser_listing generate <folder> <files> <pdfs>
//   bench_browser_listing run <folder of many files> <folder of PDFs>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "browser/browserlistprofile.h"
#include "browser/folderlisting.h"
#include "browser/pdfcolumnreader.h"
#include "filelists/filelistcore.h"
#include "filelists/pdfinforeader.h"
#include "benchdata.h"
#include "sortwait.h"

using namespace tamvero;

namespace {

// One listing shown as the file browser list shows it: the rows, sorted by
// the column in force, filtered, and the PDF reads started.
struct Shown {
    filelists::FileListItems records;
    std::vector<browser::PdfColumnReader::Job> jobs;
};

Shown showListing(filelists::FileListCore& list, const QString& folder)
{
    Shown shown;
    list.setBorrowedRows({});
    shown.records = browser::listFolder(folder).rows;
    std::vector<filelists::FileListItem*> rows;
    rows.reserve(shown.records.size());
    for (const auto& record : shown.records)
        rows.push_back(record.get());
    list.setBorrowedRows(std::move(rows));
    if (list.rowCount() > 1)
        list.ResortItems();
    list.ApplyFileFilter();
    bench::waitUntilSorted(list);
    for (int i = 0; i < int(shown.records.size()); ++i) {
        const filelists::FileListItem& item = *shown.records[std::size_t(i)];
        if (!item.isFolder() && filelists::isPdfName(item.szFileName))
            shown.jobs.emplace_back(i, item.pszFullPath);
    }
    return shown;
}

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

int run(const QString& manyFiles, const QString& pdfFolder)
{
    filelists::FileListCore list(browser::browserListProfile());
    list.SortItems(0);  // the list is sorted by name, as after a click on its header
    browser::PdfColumnReader reader(filelists::enginePdfInfoReader());

    // Many files: the first listing reads the folder from a cold cache only
    // if the system dropped it; the following ones are warm.
    std::vector<double> times;
    int rows = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        Shown shown = showListing(list, manyFiles);
        reader.start(std::move(shown.jobs));
        times.push_back(msSince(timer));
        rows = list.rowCount();
        reader.cancel();
        list.setBorrowedRows({});
    }
    std::printf("%-40s %9d rows\n", "folder of many files", rows);
    std::printf("%-40s %9.1f ms\n", "first listing", times.front());
    std::sort(times.begin() + 1, times.end());
    const double warm = (times[2] + times[3]) / 2;
    constexpr double kWarmGoalMs = 1000.0;  // a warm folder of 100 000 files lists in under a second
    std::printf("%-40s %9.1f ms (best %.1f)   goal <= %.0f ms  %s\n", "warm listing (median of 4)", warm, times[1],
                kWarmGoalMs, warm <= kWarmGoalMs ? "ok" : "MISSED");
    std::printf("%-40s %9.1f MB\n", "peak resident memory so far", static_cast<double>(bench::peakKb()) / 1024.0);

    // PDFs: the rows at once, then every PDF column filled from the pool.
    QElapsedTimer timer;
    timer.start();
    Shown shown = showListing(list, pdfFolder);
    const double listed = msSince(timer);
    const std::size_t jobs = shown.jobs.size();
    std::size_t filled = 0;
    QObject::connect(&reader, &browser::PdfColumnReader::infoReady,
                     [&](quint64, int key, const filelists::PdfInfoTexts& texts) {
                         shown.records[std::size_t(key)]->setPdfTexts(texts);
                         ++filled;
                     });
    bool done = jobs == 0;
    QObject::connect(&reader, &browser::PdfColumnReader::finished, [&](quint64) { done = true; });
    reader.start(std::move(shown.jobs));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double total = msSince(timer);
    std::printf("%-40s %9zu PDFs, %zu columns filled\n", "folder of PDFs", jobs, filled);
    std::printf("%-40s %9.1f ms\n", "rows shown", listed);
    std::printf("%-40s %9.1f ms (%.0f PDFs/s)\n", "every PDF column filled", total,
                total > 0 ? static_cast<double>(jobs) * 1000.0 / total : 0.0);
    std::printf("%-40s %9.1f MB\n", "peak resident memory", static_cast<double>(bench::peakKb()) / 1024.0);
    return filled == jobs ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == u"generate")
        return bench::writeScanFolder(args[2], args[3].toInt(), args[4].toInt());
    if (args.size() == 4 && args[1] == u"run")
        return run(args[2], args[3]);
    std::fprintf(stderr, "usage: %s generate <folder> <files> <pdfs> | run <many files> <pdf folder>\n", argv[0]);
    return 2;
}
