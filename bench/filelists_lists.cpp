// Build list figures for large folders: adding 100 000 files (10 000 of them
// PDFs whose information is read), sorting, filtering, selecting all and
// inverting; wall time of each step and the process's peak memory.
//
//   bench_filelists_lists generate <folder> <files> <pdfs>
//   bench_filelists_lists run <folder>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "filelists/filebatchloader.h"
#include "filelists/filelistcore.h"
#include "filelists/pdfinforeader.h"
#include "benchdata.h"
#include "sortwait.h"

using namespace tamvero::filelists;

namespace {

// Current resident memory in KB, read from the VmRSS line of /proc/self/status, as opposed to
// peakKb's high-water mark; 0 when the file cannot be opened or has no such line. Example: "VmRSS:
// 12345 kB" loses its six-character label, is trimmed to "12345 kB", and its first token gives
// 12345.
long currentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Times `work` until the list has its rows in their order (a large sort
// runs on a worker thread).
template <class F>
void timed(const char* what, F&& work, const FileListCore& list)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // The wait is inside the timing, so a sort handed to a worker thread counts in full rather
    // than only its start.
    tamvero::bench::waitUntilSorted(list);
    std::printf("%-34s %9.1f ms\n", what, static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

int run(const QString& folder)
{
    const long before = currentKb();
    FileListCore list(buildListProfile());
    FileListItems records;
    // Times the folder walk alone; the records are dropped right after, so the list's memory
    // figure does not also hold them.
    timed("list folder (no PDF reads)", [&] { records = listPaths({folder}, AddMode::Folder); }, list);
    const std::size_t listed = records.size();
    records.clear();
    // The loader is waited on until every PDF read is done, and its records reach the list in one
    // commitBatch call.
    timed("add folder (list + PDF reads)", [&] {
        FileBatchLoader loader(enginePdfInfoReader());
        loader.start({folder}, AddMode::Folder);
        loader.wait();
        list.commitBatch(loader.takeRecords());
    }, list);
    const long afterAdd = currentKb();
    std::printf("%-34s %9zu rows, %zu files listed\n", "rows", static_cast<size_t>(list.rowCount()), listed);
    // Bytes per row are the KB difference times 1024 over the rows, so 51 200 KB over 100 000 rows
    // gives about 524 bytes; an empty list prints 0 instead of dividing by zero.
    std::printf("%-34s %9.1f MB (%.0f bytes per row)\n", "memory held by the list",
                static_cast<double>(afterAdd - before) / 1024.0,
                list.rowCount() ? static_cast<double>(afterAdd - before) * 1024.0 / list.rowCount() : 0.0);
    timed("sort by name (ascending)", [&] { list.SortItems(0); }, list);
    timed("sort by name (descending)", [&] { list.SortItems(0); }, list);
    timed("sort by type", [&] { list.SortItems(2); }, list);
    timed("sort by PDF pages", [&] { list.SortItems(6); }, list);
    timed("sort by source location", [&] { list.SortItems(5); }, list);
    timed("filter: PDF files only", [&] {
        FilterChoices pdf;
        pdf.showAllFiles = false;
        pdf.showPDF = true;
        list.setFilterChoices(pdf);
    }, list);
    // rowCount here counts only the rows the PDF filter lets through.
    std::printf("%-34s %9d rows\n", "rows after filter", list.rowCount());
    // Default FilterChoices shows all files again.
    timed("filter: all files (restore)", [&] { list.setFilterChoices(FilterChoices{}); }, list);
    timed("select all", [&] { list.OnSelectAll(); }, list);
    timed("invert selection", [&] { list.OnInvertSelection(); }, list);
    timed("invert again (all selected)", [&] { list.OnInvertSelection(); }, list);
    // Clears the selection, then selects rows 0 to rowCount - 2 with row 0 current, so every row
    // but the last is selected before the move.
    timed("move down (all but last selected)", [&] {
        list.setSelectedRows({}, -1);
        std::vector<int> rows(static_cast<std::size_t>(list.rowCount() - 1));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int>(i);
        list.setSelectedRows(rows, 0);
        list.OnMoveDown();
    }, list);
    // One contiguous block from a quarter to three quarters of the rows: with 100 000 rows, rows
    // 25 000 to 74 999; the current row is the first of them, or -1 when there are none.
    timed("remove half the rows (one block)", [&] {
        std::vector<int> rows;
        for (int i = list.rowCount() / 4; i < list.rowCount() * 3 / 4; ++i)
            rows.push_back(i);
        list.setSelectedRows(rows, rows.empty() ? -1 : rows.front());
        list.OnRemoveFromList();
    }, list);
    // Every seventh row until 1000 are taken, so rows 0, 7, ... 6993 when the list has at least
    // 6994 rows.
    timed("select 1000 separate rows", [&] {
        std::vector<int> rows;
        for (int i = 0; i < list.rowCount() && rows.size() < 1000; i += 7)
            rows.push_back(i);
        list.setSelectedRows(rows, 0);
    }, list);
    timed("restore", [&] { list.OnRestoreFileList(); }, list);
    std::printf("%-34s %9.1f MB\n", "peak resident memory", static_cast<double>(tamvero::bench::peakKb()) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // "generate" writes the scan folder and returns its 0 or 1; anything unmatched prints usage
    // and exits with 2.
    if (args.size() == 5 && args[1] == u"generate")
        return tamvero::bench::writeScanFolder(args[2], args[3].toInt(), args[4].toInt());
    if (args.size() == 3 && args[1] == u"run")
        return run(args[2]);
    std::fprintf(stderr, "usage: %s generate <folder> <files> <pdfs> | run <folder>\n", argv[0]);
    return 2;
}
