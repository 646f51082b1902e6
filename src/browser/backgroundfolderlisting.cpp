/*
 * Runs each folder listing as a job on a private thread pool and hands its records back to the GUI
 * thread through queued calls. start cancels the previous job, raises the generation and queues
 * run. run collects rows, posting them in timed batches once streaming begins, then sorts and
 * queues complete. arrive and complete append to m_rows, which takeRows empties, and both drop
 * anything whose generation is stale or whose listing was cancelled. The shared Job carries the
 * cancel flag and the found count between the two threads.
 */
#include "browser/backgroundfolderlisting.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include "filelists/listworkers.h"

namespace tamvero::browser {

using filelists::FileListItem;
using filelists::FileListItemPtr;
using filelists::FileListItems;

namespace {

// A streaming listing hands its new rows over this often.
constexpr qint64 kStreamBatchMs = 150;

// Entries in the order the list shows them (see the class comment).
void sortAsListed(std::vector<FileListItem*>& entries, const std::optional<BackgroundFolderListing::Sort>& sort,
                  const std::atomic<bool>& cancel)
{
    // Listing order comes first, then the column sort is applied over it. Both sorts get the
    // cancel flag, and the column sort is not started once the flag is set.
    sortListingOrder(entries, &cancel);
    if (sort && !cancel.load())
        filelists::sortRows(entries, 0, sort->content, sort->ascending, &cancel);
}

}  // namespace

BackgroundFolderListing::BackgroundFolderListing(QObject* parent) : QObject(parent)
{
    // A cancelled worker ends at its next entry, but may still be sorting:
    // the next listing must not queue behind it.
    m_pool.setMaxThreadCount(3);
}

BackgroundFolderListing::~BackgroundFolderListing()
{
    cancel();
    // The workers run run() on this object, so the destructor must not return while one of them is
    // still using it.
    m_pool.waitForDone();
}

quint64 BackgroundFolderListing::start(const QString& folder, const ListingOptions& options,
                                       std::optional<Sort> sort)
{
    cancel();
    // The generation rises before the job is queued, so every later arrive or complete from an
    // older job fails the generation check.
    const quint64 generation = ++m_generation;
    m_running = true;
    m_job = std::make_shared<Job>();
    // The job is captured by shared pointer: cancel() drops m_job, but the worker keeps the flag
    // and the count alive until it ends. The stream delay is copied, so a later setStreamAfterMs
    // does not affect a job already running.
    m_pool.start([this, job = m_job, generation, folder, options, sort, streamAfterMs = m_streamAfterMs] {
        run(job, generation, folder, options, sort, streamAfterMs);
    });
    return generation;
}

void BackgroundFolderListing::run(const std::shared_ptr<Job>& job, quint64 generation, const QString& folder,
                                  const ListingOptions& options, const std::optional<Sort>& sort, int streamAfterMs)
{
    QElapsedTimer clock;
    clock.start();
    FileListItems rows;                  // every record; once streaming, those not posted yet
    std::vector<FileListItem> arrived;   // once streaming: a copy of every record, to sort
    bool streaming = false;
    qint64 lastPost = 0;
    const bool readable = forEachListedEntry(
        folder, options,
        [&](FileListItemPtr row) {
            job->found.fetch_add(1, std::memory_order_relaxed);
            // Once streaming, posted rows leave `rows`, so `arrived` keeps a copy of every record
            // for the final sort.
            if (streaming)
                arrived.push_back(*row);
            rows.push_back(std::move(row));
            const qint64 now = clock.elapsed();
            // On the switch to streaming, the rows found so far are copied into `arrived`.
            // lastPost is set back by one batch so that the check below posts them at once. With
            // streamAfterMs 1000, an entry seen at 1003 ms triggers a post of every row so far.
            if (!streaming && now >= streamAfterMs) {
                streaming = true;
                for (const FileListItemPtr& earlier : rows)
                    arrived.push_back(*earlier);
                lastPost = now - kStreamBatchMs;
            }
            if (streaming && now - lastPost >= kStreamBatchMs) {
                post(generation, std::move(rows));
                // `rows` was moved from; clear() puts it in a known empty state before the next
                // push_back.
                rows.clear();
                lastPost = now;
            }
        },
        &job->cancel);
    // A cancelled job posts nothing more and sorts nothing.
    if (job->cancel.load())
        return;  // the rows are freed here, off the GUI thread

    std::vector<int> order;
    // When not streaming, the records themselves are put into final order, so the GUI receives
    // them sorted and takeOrder() stays empty.
    if (!streaming) {
        std::vector<FileListItem*> sorted;
        sorted.reserve(rows.size());
        for (const FileListItemPtr& row : rows)
            sorted.push_back(row.get());
        sortAsListed(sorted, sort, job->cancel);
        applyOrder(rows, 0, sorted);
    } else {
        std::vector<FileListItem*> sorted;
        sorted.reserve(arrived.size());
        for (FileListItem& row : arrived)
            sorted.push_back(&row);
        sortAsListed(sorted, sort, job->cancel);
        order.reserve(sorted.size());
        // Each pointer's offset into `arrived` is its arrival position. If the third record found
        // sorts first, order[0] is 2. `arrived` was filled in the same order the rows were posted,
        // so these positions index the delivered rows.
        for (const FileListItem* row : sorted)
            order.push_back(static_cast<int>(row - arrived.data()));
    }
    if (job->cancel.load())
        return;
    // The rows travel in a shared pointer and complete moves them out, so the queued lambda holds
    // only the pointer.
    auto last = std::make_shared<FileListItems>(std::move(rows));
    QMetaObject::invokeMethod(
        this,
        [this, generation, last, order = std::move(order), readable]() mutable {
            complete(generation, std::move(*last), std::move(order), readable);
        },
        Qt::QueuedConnection);
}

void BackgroundFolderListing::post(quint64 generation, FileListItems rows)
{
    auto batch = std::make_shared<FileListItems>(std::move(rows));
    QMetaObject::invokeMethod(
        this, [this, generation, batch] { arrive(generation, std::move(*batch)); }, Qt::QueuedConnection);
}

void BackgroundFolderListing::cancel()
{
    // Only the flag is set here. The worker sees it at its next entry or sort check, and anything
    // it has already queued is refused because m_running is now false.
    if (m_job)
        m_job->cancel.store(true);
    m_job.reset();
    m_running = false;
    // Rows delivered but not yet taken are freed off the GUI thread. clear() then leaves the
    // moved-from m_rows empty.
    filelists::freeRecordsLater(std::move(m_rows));
    m_rows.clear();
    m_order.clear();
}

// Answers 0 once complete or cancel has reset m_job.
int BackgroundFolderListing::found() const { return m_job ? m_job->found.load(std::memory_order_relaxed) : 0; }

void BackgroundFolderListing::waitForWorkers() { m_pool.waitForDone(); }

void BackgroundFolderListing::arrive(quint64 generation, FileListItems rows)
{
    // The two tests cover different cases: the generation catches batches from an older start, and
    // m_running catches batches from a listing cancelled without a new start.
    if (generation != m_generation || !m_running) {
        filelists::freeRecordsLater(std::move(rows));  // cancelled after the worker had posted them
        return;
    }
    filelists::appendRecords(m_rows, std::move(rows));
    Q_EMIT rowsArrived(generation);
}

void BackgroundFolderListing::complete(quint64 generation, FileListItems rows, std::vector<int> order, bool readable)
{
    if (generation != m_generation || !m_running) {
        filelists::freeRecordsLater(std::move(rows));
        return;
    }
    // m_running drops before `finished` is emitted, so a slot sees isRunning() false and any late
    // batch of this generation is refused.
    m_running = false;
    m_job.reset();
    filelists::appendRecords(m_rows, std::move(rows));
    // Stays empty when the rows arrived already sorted, which is the non-streaming case.
    m_order = std::move(order);
    Q_EMIT finished(generation, readable);
}

}  // namespace tamvero::browser
