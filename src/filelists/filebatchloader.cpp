/*
 * Turns added paths into file records, then fills in the PDF information of those records.
 * listPaths expands each path by its mode, and appendFolderFiles reads a folder and keeps only
 * regular files, in collation order. FileBatchLoader::run does both steps and publishes its counts
 * through atomics that progress() reads. It spreads the PDF reads over the running thread plus
 * extra threads that take indices from a shared counter. The cancel flag is checked between
 * entries, paths and PDF reads, and run trims the records once the reading stops.
 */
#include "filelists/filebatchloader.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/namecollation.h"
#include "platform/pathutil.h"

namespace tamvero::filelists {

namespace {

// A null flag means the work cannot be cancelled; a relaxed load is enough because only the flag's
// own value matters.
bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

qint64 modifiedMs(const struct stat& st)
{
    // Whole seconds and nanoseconds become milliseconds, dropping sub-millisecond parts: 12 s and
    // 345678901 ns give 12345.
    return static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool appendFolderFiles(const QString& folder, FileListItems& out, const std::atomic<bool>* cancel)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    // Nothing is appended on failure; listPaths ignores this result, so an unreadable folder
    // simply adds no rows.
    if (!dir)
        return false;
    const int fd = ::dirfd(dir.get());
    const QString prefix = platform::withTrailingSeparator(folder);
    FileListItems found;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (cancelled(cancel))
            break;
        // Hides every dot name, which includes "." and "..".
        if (entry->d_name[0] == '.' || entry->d_name[0] == '\0')
            continue;
        // Folders the listing already reports are skipped without a stat; unknown types and links
        // fall through to fstatat, which follows links.
        if (entry->d_type == DT_DIR)
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;  // folders, dangling links, devices, pipes and sockets are no sources
        auto item = std::make_unique<FileListItem>();
        item->szFileName = QFile::decodeName(entry->d_name);
        item->pszFullPath = prefix + item->szFileName;
        item->nFileSize = static_cast<quint64>(st.st_size);
        // Only the owner's write bit decides the read-only mark; group and other bits are ignored.
        item->dwAttributes = (st.st_mode & S_IWUSR) ? kAttributeNormal : kAttributeReadOnly;
        item->ftLastWrite = modifiedMs(st);
        found.push_back(std::move(item));
    }
    // Listing order of the file system is arbitrary; add in name order.
    const QCollator collator = platform::nameCollator();
    // Only the newly found records are sorted; they go after whatever `out` already held. A
    // cancelled listing still sorts and appends its partial result and answers true.
    std::sort(found.begin(), found.end(), [&collator](const FileListItemPtr& a, const FileListItemPtr& b) {
        return platform::nameLess(collator, a->szFileName, b->szFileName);
    });
    out.reserve(out.size() + found.size());
    for (FileListItemPtr& item : found)
        out.push_back(std::move(item));
    return true;
}

FileListItems listPaths(const QStringList& paths, AddMode mode, const std::atomic<bool>* cancel)
{
    FileListItems out;
    for (const QString& path : paths) {
        if (cancelled(cancel))
            break;
        if (path.isEmpty())
            continue;
        switch (mode) {
        case AddMode::Files:
            // makeFileListItem may answer null, and such a path adds nothing.
            if (FileListItemPtr item = makeFileListItem(path))
                out.push_back(std::move(item));
            break;
        case AddMode::Folder:
            if (isFolder(path))
                appendFolderFiles(path, out, cancel);
            break;
        case AddMode::Dropped:
            if (isFolder(path))
                appendFolderFiles(path, out, cancel);
            else if (FileListItemPtr item = makeFileListItem(path))
                out.push_back(std::move(item));
            break;
        }
    }
    return out;
}

// threads 0 uses the processor count clamped to 1..8, so a 12-thread machine gets 8 workers.
FileBatchLoader::FileBatchLoader(PdfInfoReader reader, unsigned threads)
    : m_reader(std::move(reader)),
      m_threads(threads != 0 ? threads
                             : static_cast<unsigned>(std::clamp(QThread::idealThreadCount(), 1, 8)))
{
}

FileBatchLoader::~FileBatchLoader()
{
    cancel();
    wait();
}

void FileBatchLoader::start(QStringList paths, AddMode mode)
{
    // While the thread is joinable (running, or finished but not yet joined), another start is
    // ignored.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, paths = std::move(paths), mode]() mutable { run(std::move(paths), mode); });
}

FileBatchLoader::Progress FileBatchLoader::progress() const
{
    // Each counter is loaded on its own, so the four values may come from slightly different
    // moments.
    return {m_listing.load(), m_found.load(), m_pdfDone.load(), m_pdfTotal.load()};
}

void FileBatchLoader::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

FileListItems FileBatchLoader::takeRecords()
{
    // Joining first means the records are complete when moved out, whatever m_finished says.
    wait();
    return std::move(m_records);
}

void FileBatchLoader::run(QStringList paths, AddMode mode)
{
    FileListItems records = listPaths(paths, mode, &m_cancel);
    m_found.store(static_cast<qsizetype>(records.size()));

    std::vector<std::size_t> pdfs;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i]->isFolder() && isPdfName(records[i]->szFileName))
            pdfs.push_back(i);
    }
    m_pdfTotal.store(static_cast<qsizetype>(pdfs.size()));
    // Listing is over before any PDF is read, so pdfTotal is final once listing reads false.
    m_listing.store(false);

    // Workers take the PDFs in adding order, so that what is read when the
    // user cancels is (nearly) a prefix of the batch.
    std::vector<char> done(pdfs.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (;;) {
            if (m_cancel.load(std::memory_order_relaxed))
                return;
            // fetch_add hands each index to exactly one worker, and in increasing order, which
            // keeps the read part close to a prefix.
            const std::size_t k = next.fetch_add(1);
            if (k >= pdfs.size())
                return;
            FileListItem& item = *records[pdfs[k]];
            item.setPdfTexts(m_reader ? m_reader(item.pszFullPath) : PdfInfoTexts{});
            done[k] = 1;
            m_pdfDone.fetch_add(1);
        }
    };
    // The worker count never exceeds the PDF count: with 8 threads and 3 PDFs, 2 extra threads
    // join this one; with none, only this thread runs and returns at once.
    const unsigned workers = static_cast<unsigned>(
        std::min<std::size_t>(m_threads, std::max<std::size_t>(pdfs.size(), 1)));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < workers; ++t)
        pool.emplace_back(work);
    work();
    // The pool is joined before `work`, `next` and `done` go out of scope, since the workers
    // reference them.
    for (std::thread& t : pool)
        t.join();

    // Records are cut at the first unread PDF. With PDFs at records 2, 5 and 9 and only the second
    // unread, 5 records remain; when all were read, none are cut.
    if (m_cancel.load()) {
        std::size_t keep = records.size();
        for (std::size_t k = 0; k < pdfs.size(); ++k) {
            if (!done[k]) {
                keep = pdfs[k];
                break;
            }
        }
        records.resize(keep);
    }
    // The records are stored before m_finished is set, so a poller that sees it finished finds
    // them in place.
    m_records = std::move(records);
    m_finished.store(true);
}

FileListItems FileBatchLoader::loadNow(const QStringList& paths, AddMode mode, const PdfInfoReader& reader,
                                       unsigned threads)
{
    // The thread is never started here, so the destructor's cancel and wait come after the records
    // are moved out and have nothing to join.
    FileBatchLoader loader(reader, threads);
    loader.run(paths, mode);
    return std::move(loader.m_records);
}

}  // namespace tamvero::filelists
