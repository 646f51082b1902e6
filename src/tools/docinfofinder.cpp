/*
 * Implements the matching rules and the two-thread search. The read worker walks the folders and
 * gathers records into a batch. It moves the batch into m_handedOver and halts on its gate. A tick
 * then releases the find worker, which matches the batch, sends the results to the listener, gives
 * the turn back and halts until the next tick releases the read worker. The turn, both gates and
 * both state values live under m_mutex, and the progress snapshot lives under its own mutex.
 * start() must come before the first tick(), and join() comes only after the search has ended.
 */
#include "tools/docinfofinder.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "filelists/pdfinforeader.h"
#include "platform/pathutil.h"

namespace tamvero::tools {

using filelists::FileListItem;
using filelists::FileListItems;

// ---- Matching ------------------------------------------------------------------

QStringList docInfoFieldChoices()
{
    // The order follows the DocInfoField values, so a choice's index is the field that
    // docInfoFieldText takes.
    return {QStringLiteral("PDF Document Info - Author"), QStringLiteral("PDF Document Info - Title"),
            QStringLiteral("PDF Document Info - Subject"), QStringLiteral("PDF Document Info - Keywords")};
}

QStringView docInfoFieldText(const FileListItem& item, int field)
{
    if (item.szPDFPages == u"-" || item.szPDFPages == u"*")
        return {};
    switch (field) {
    case kFieldAuthor:
        return item.szPDFAuthor;
    case kFieldTitle:
        return item.szPDFTitle;
    case kFieldSubject:
        return item.szPDFSubject;
    default:
        return item.szPDFKeywords;
    }
}

QStringList BuildFindWords(const QString& findText, bool wholeTextIsOneWord)
{
    const QString text = findText.trimmed();
    if (text.isEmpty())
        return {};
    if (wholeTextIsOneWord)
        return {text};
    // SkipEmptyParts drops the gaps between repeated blanks: "  a  b\tc " is trimmed to "a  b\tc"
    // and gives "a" and "b\tc".
    return text.split(u' ', Qt::SkipEmptyParts);
}

bool MatchDocInfo(const FileListItem& item, int field, const QStringList& words, bool matchCase)
{
    const QStringView text = docInfoFieldText(item, field);
    if (text.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString& word : words) {
        // One word is enough: the words "smith" and "doe" match the author "Jane Doe"
        // case-insensitively on the second word.
        if (!word.isEmpty() && text.contains(word, cs))
            return true;
    }
    return false;
}

// ---- The search -----------------------------------------------------------------

using namespace finderstate;

DocInfoFinderSearch::DocInfoFinderSearch(DocInfoFinderQuery query, DocInfoFinderListener& listener,
                                         filelists::PdfInfoReader reader)
    : m_query(std::move(query)), m_listener(listener), m_reader(std::move(reader))
{
}

DocInfoFinderSearch::~DocInfoFinderSearch()
{
    // A search that was never started has no joinable threads and needs no winding down.
    if (m_readThread.joinable() || m_findThread.joinable()) {
        cancel();
        // Ticks pass the turns that a cancelled search still needs to wind
        // down (a worker waiting for its turn is released only by a tick).
        while (!isEnded()) {
            tick();
            waitUntilSettled(std::chrono::milliseconds(20));
        }
        join();
    }
}

// The caller holds m_mutex. The gate is marked halted and waitUntilSettled is woken, and then the
// wait gives up the mutex until release() clears paused. The predicate ignores spurious wakeups
// and lets a release that came before the wait still count.
void DocInfoFinderSearch::halt(std::unique_lock<std::mutex>& lock, Gate& gate, Halt reason)
{
    gate.paused = true;
    gate.running = false;
    gate.reason = reason;
    m_settled.notify_all();
    gate.wake.wait(lock, [&] { return !gate.paused; });
}

void DocInfoFinderSearch::release(Gate& gate)
{
    // A gate that is running or has ended is left as it is, so a tick while a worker works changes
    // nothing.
    if (!gate.paused || gate.ended)
        return;
    gate.paused = false;
    gate.running = true;
    gate.reason = Halt::None;
    gate.wake.notify_one();
}

// Setting ended makes every later release() of this gate do nothing.
void DocInfoFinderSearch::markEnded(Gate& gate)
{
    gate.running = false;
    gate.paused = false;
    gate.ended = true;
    m_settled.notify_all();
}

void DocInfoFinderSearch::start()
{
    {
        std::lock_guard lock(m_mutex);
        m_readState = kReadWaiting;
        m_findState = kFindWaiting;
        m_turn = true;
        m_timerWanted = true;
        // Both are halted before their threads exist, so a tick that comes
        // before a thread reaches its gate is not lost.
        m_read.paused = m_find.paused = true;
        m_read.reason = m_find.reason = Halt::Start;
    }
    updateProgress([&](DocInfoFinderProgress& p) { p.folderCount = static_cast<int>(m_query.folders.size()); });
    // The threads start only after both gates are halted, so each one waits in its gate for the
    // first tick.
    m_readThread = std::thread([this] { readWorkerMain(); });
    m_findThread = std::thread([this] { findWorkerMain(); });
}

void DocInfoFinderSearch::tick()
{
    std::lock_guard lock(m_mutex);
    if (m_read.paused && m_read.reason == Halt::Pause)
        return;  // only Continue or Cancel go on after a Pause
    // With the turn at the read worker, it is released only when the find worker is not in the
    // middle of a batch.
    if (m_turn && !m_find.running) {
        if (m_readState != kReadCancelled)
            m_readState = kReadRunning;
        release(m_read);
    } else if (!m_turn && m_read.paused) {
        if (m_findState != kFindEnded)
            m_findState = kFindRunning;
        if (m_find.ended) {
            // Nobody is left to match the batch: the turn goes back.
            m_handedOver.clear();
            m_turn = true;
        } else {
            release(m_find);
        }
    }
}

void DocInfoFinderSearch::pause()
{
    std::lock_guard lock(m_mutex);
    // The flag is only acted on in beforeEntry. A read worker that is not running gets no flag,
    // because stopping the timer already keeps every tick from releasing it.
    if (m_readState != kReadCancelled) {
        m_readState = kReadWaiting;
        if (m_read.running)
            m_pauseRequested = true;
    }
    m_timerWanted = false;
}

void DocInfoFinderSearch::resume()
{
    std::lock_guard lock(m_mutex);
    const bool heldByPause = m_read.paused && m_read.reason == Halt::Pause;
    // A pending request is simply withdrawn if the worker has not yet reached beforeEntry. A
    // worker already halted there is released.
    if (m_pauseRequested || heldByPause) {
        m_pauseRequested = false;
        if (m_readState != kReadCancelled)
            m_readState = kReadRunning;
        if (heldByPause)
            release(m_read);
    }
    if (!m_ended)
        m_timerWanted = true;
}

void DocInfoFinderSearch::cancel()
{
    std::lock_guard lock(m_mutex);
    m_pauseRequested = false;
    // A worker halted by Pause is released so that beforeEntry can see the cancel. A worker halted
    // for its start or its turn is released by the ticks that the wanted timer keeps coming.
    if (m_read.paused && m_read.reason == Halt::Pause)
        release(m_read);
    m_readState = kReadCancelled;
    // The find loop ends after its current batch, and matchBatch checks stopped() before each
    // file, so a cancel also cuts a batch short.
    m_findState = kFindEnded;
    if (!m_ended)
        m_timerWanted = true;
}

int DocInfoFinderSearch::readState() const
{
    std::lock_guard lock(m_mutex);
    return m_readState;
}

int DocInfoFinderSearch::findState() const
{
    std::lock_guard lock(m_mutex);
    return m_findState;
}

bool DocInfoFinderSearch::readWorkerTurn() const
{
    std::lock_guard lock(m_mutex);
    return m_turn;
}

bool DocInfoFinderSearch::timerWanted() const
{
    std::lock_guard lock(m_mutex);
    return m_timerWanted;
}

bool DocInfoFinderSearch::isEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

DocInfoFinderProgress DocInfoFinderSearch::progress() const
{
    std::lock_guard lock(m_progressMutex);
    return m_progress;
}

void DocInfoFinderSearch::join()
{
    if (m_readThread.joinable())
        m_readThread.join();
    if (m_findThread.joinable())
        m_findThread.join();
}

bool DocInfoFinderSearch::waitUntilSettled(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Settled means that neither gate is running: each worker is halted, has ended or has not yet
    // been released.
    return m_settled.wait_for(lock, timeout, [&] { return !m_read.running && !m_find.running; });
}

// ---- The read worker ---------------------------------------------------------------

bool DocInfoFinderSearch::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_readState == kReadCancelled;
}

bool DocInfoFinderSearch::beforeEntry()
{
    // The hook runs outside m_mutex, so a test hook can call pause() or cancel() without
    // deadlocking on the non-recursive mutex.
    if (m_entryHook)
        m_entryHook();
    std::unique_lock lock(m_mutex);
    // Between directory entries is the only place a pause halts the read worker. The DIR stream
    // stays open while it is halted.
    if (m_pauseRequested && m_readState != kReadCancelled) {
        m_pauseRequested = false;
        halt(lock, m_read, Halt::Pause);
    }
    return m_readState != kReadCancelled;
}

void DocInfoFinderSearch::readWorkerMain()
{
    {
        std::unique_lock lock(m_mutex);
        m_read.wake.wait(lock, [&] { return !m_read.paused; });
    }
    updateProgress([](DocInfoFinderProgress& p) { p.foundFiles = 0; });
    Batch batch;
    const int count = static_cast<int>(m_query.folders.size());
    // Cancel is checked between the listed folders, and again inside walkFolder between entries.
    for (int i = 0; i < count && !isCancelled(); ++i) {
        updateProgress([&](DocInfoFinderProgress& p) { p.folderPos = i + 1; });
        walkFolder(m_query.folders.at(i), batch);
    }
    // The last partial batch goes to the find worker too: after one full batch of 10,000 records,
    // a remaining 2,500 are handed over here.
    if (!batch.empty() && !isCancelled())
        handOver(batch);
    batch = Batch();
    endSearch();
}

void DocInfoFinderSearch::walkFolder(const QString& folder, Batch& batch)
{
    if (isCancelled())
        return;
    const QString dirPath = platform::withTrailingSeparator(folder);
    updateProgress([&](DocInfoFinderProgress& p) { p.folderText = dirPath; });
    // A folder that cannot be opened is skipped without counting anything.
    DIR* dir = ::opendir(QFile::encodeName(dirPath).constData());
    if (!dir)
        return;
    // Stats are taken relative to the open folder's descriptor, so no path has to be built for an
    // entry unless it is kept.
    const int fd = ::dirfd(dir);
    std::vector<QString> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        // When the search is cancelled the loop breaks, and closedir still runs.
        if (!beforeEntry())
            break;
        const char* rawName = entry->d_name;
        // Every name that starts with '.' is skipped, which covers "." and ".." as well as hidden
        // files.
        if (rawName[0] == '\0' || rawName[0] == '.')
            continue;
        // Folders are told by what the entry itself is: a link to a folder
        // is never entered, so link loops cannot make the walk endless.
        struct stat own {};
        unsigned char type = entry->d_type;
        // DT_UNKNOWN comes from file systems that do not fill d_type. lstat-like fstatat then
        // tells the entry's own type.
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, rawName, &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Other types become DT_UNKNOWN and are skipped below.
            type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISLNK(own.st_mode) ? DT_LNK : S_ISREG(own.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            // Subfolders are walked only after closedir, so the recursion keeps just one directory
            // stream open at a time.
            if (m_query.subfolders)
                subfolders.push_back(QFile::decodeName(rawName));
            continue;
        }
        if (type != DT_REG && type != DT_LNK)
            continue;
        // Only regular files (a link counts when it leads to one): devices,
        // pipes and sockets are never opened.
        struct stat st {};
        // The flag 0 follows links, so a broken link or a link to anything other than a regular
        // file is skipped.
        if (::fstatat(fd, rawName, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;

        FileListItem record;
        record.szFileName = QFile::decodeName(rawName);
        record.pszFullPath = dirPath + record.szFileName;
        record.nFileSize = static_cast<quint64>(st.st_size);
        // The file counts as read-only when the owner's write bit is clear, whatever the group and
        // other bits say.
        record.dwAttributes = (st.st_mode & S_IWUSR) == 0 ? filelists::kAttributeReadOnly
                                                          : filelists::kAttributeNormal;
        // Converts to milliseconds: tv_sec 5 and tv_nsec 250000000 give 5250.
        record.ftLastWrite = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        // A read that costs seconds ends with the search's cancel; the
        // search then matches nothing more.
        if (filelists::isPdfName(record.szFileName) && m_reader)
            record.setPdfTexts(
                filelists::readPdfInfoUnlessStopped(m_reader, record.pszFullPath, [this] { return isCancelled(); }));
        updateProgress([&](DocInfoFinderProgress& p) {
            p.fileText = record.szFileName;
            ++p.totalFiles;
        });
        // After each hand-over the batch is an empty new vector, so the reserve happens at the
        // start of every batch.
        if (batch.empty())
            batch.reserve(kFinderBatchSize);
        batch.push_back(std::move(record));
        // handOver halts the read worker until the find worker has matched the batch and a later
        // tick releases the read worker.
        if (batch.size() >= kFinderBatchSize)
            handOver(batch);
    }
    ::closedir(dir);
    for (const QString& name : subfolders) {
        if (isCancelled())
            break;
        walkFolder(dirPath + name, batch);
    }
}

void DocInfoFinderSearch::handOver(Batch& batch)
{
    std::unique_lock lock(m_mutex);
    if (m_readState == kReadCancelled) {
        // A cancelled search matches nothing more.
        batch.clear();
        return;
    }
    // The moved vector keeps only the capacity it uses, so a short last batch does not hold room
    // for 10,000 records.
    batch.shrink_to_fit();
    m_handedOver = std::move(batch);
    // A moved-from vector is reset to a known empty state before walkFolder appends to it again.
    batch = Batch();
    m_turn = false;
    m_readState = kReadWaiting;
    // tick() hands the turn to the find worker only after it sees this gate paused.
    halt(lock, m_read, Halt::Turn);
}

void DocInfoFinderSearch::endSearch()
{
    {
        std::lock_guard lock(m_mutex);
        m_findState = kFindEnded;
        // Releasing the find worker lets it leave its loop, whether it is halted for its turn or
        // has never had one.
        release(m_find);
        m_timerWanted = false;
        m_ended = true;
        markEnded(m_read);
    }
    // The listener is called after the lock is dropped, so it may use the search's locking
    // accessors without deadlocking.
    m_listener.searchEnded();
}

// ---- The find worker ---------------------------------------------------------------

void DocInfoFinderSearch::findWorkerMain()
{
    std::unique_lock lock(m_mutex);
    // The find worker waits here until the first tick that gives it the turn, or until endSearch.
    m_find.wake.wait(lock, [&] { return !m_find.paused; });
    bool first = true;
    while (m_findState != kFindEnded) {
        // The batch is taken out under the mutex, and m_handedOver is left as a valid empty vector
        // for the next hand-over.
        Batch batch = std::move(m_handedOver);
        m_handedOver = Batch();
        // The mutex is not held while matching, so tick, pause, cancel and the state queries do
        // not wait for a batch.
        lock.unlock();
        if (first) {
            m_listener.clearResults();
            updateProgress([](DocInfoFinderProgress& p) { p.foundFiles = 0; });
            first = false;
        }
        const qint64 matches = matchBatch(batch);
        updateProgress([&](DocInfoFinderProgress& p) { p.foundFiles += matches; });
        batch = Batch();
        lock.lock();
        m_turn = true;
        if (m_findState != kFindEnded)
            m_findState = kFindWaiting;
        // The worker is released by the next tick that finds the read worker halted, or by
        // endSearch.
        halt(lock, m_find, Halt::Turn);
    }
    // Ended, possibly without ever having had a turn: whatever batch is left
    // goes, and the read worker gets the turn to wind down.
    m_handedOver = Batch();
    m_turn = true;
    markEnded(m_find);
}

qint64 DocInfoFinderSearch::matchBatch(Batch& batch)
{
    auto stopped = [this] {
        std::lock_guard lock(m_mutex);
        return m_findState == kFindEnded;
    };
    std::vector<std::size_t> pdfs;
    pdfs.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // Only names that isPdfName accepts are tried, and matchRange counts only those.
        if (!batch[i].isFolder() && filelists::isPdfName(batch[i].szFileName))
            pdfs.push_back(i);
    }
    const int pdfCount = static_cast<int>(pdfs.size());
    updateProgress([&](DocInfoFinderProgress& p) {
        p.matchRange = pdfCount;
        p.matchPos = 0;
    });
    std::vector<std::size_t> matches;
    for (int tried = 0; tried < pdfCount && !stopped(); ++tried) {
        const std::size_t index = pdfs[static_cast<std::size_t>(tried)];
        if (MatchDocInfo(batch[index], m_query.field, m_query.words, m_query.matchCase))
            matches.push_back(index);
        updateProgress([&](DocInfoFinderProgress& p) { p.matchPos = tried + 1; });
    }
    updateProgress([](DocInfoFinderProgress& p) { p.matchPos = 0; });
    const qint64 matchCount = static_cast<qint64>(matches.size());
    if (matches.empty())
        return 0;

    // Each result is described afresh: the file may have changed or gone
    // since it was gathered (a vanished file is left out, still counted).
    updateProgress([&](DocInfoFinderProgress& p) { p.matchRange = static_cast<int>(matchCount); });
    FileListItems results;
    results.reserve(matches.size());
    int added = 0;
    for (const std::size_t index : matches) {
        if (stopped())
            break;
        // A null record, or one that is now a folder, is left out. added still counts it, so
        // matchPos reaches matchRange.
        filelists::FileListItemPtr record = filelists::makeFileListItem(batch[index].pszFullPath);
        if (record && !record->isFolder()) {
            record->iIcon = -1;
            if (m_reader && filelists::isPdfName(record->szFileName))
                record->setPdfTexts(m_reader(record->pszFullPath));
            results.push_back(std::move(record));
        }
        ++added;
        updateProgress([&](DocInfoFinderProgress& p) { p.matchPos = added; });
    }
    updateProgress([](DocInfoFinderProgress& p) { p.matchPos = 0; });
    if (!results.empty())
        m_listener.addResults(std::move(results));
    // The count includes matches that were left out because their file was gone.
    return matchCount;
}

}  // namespace tamvero::tools
