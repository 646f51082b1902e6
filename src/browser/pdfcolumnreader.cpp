/*
 * Runs PDF information reads on a private thread pool and posts each result back to the object's
 * thread through queued invocations, filtered by a generation counter. start() bumps the
 * generation and drops queued jobs. add() tags jobs with the current generation and starts only as
 * many drain tasks as the pool has room for. drainQueue() pops jobs under the mutex, skips stale
 * ones and reads the rest, and deliver() counts m_pending down, emitting finished at zero. The
 * queue and drainer count are touched only under m_queueMutex; pool tasks never touch m_pending.
 */
#include "browser/pdfcolumnreader.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace tamvero::browser {

PdfColumnReader::PdfColumnReader(filelists::PdfInfoReader reader, unsigned threads, QObject* parent)
    : QObject(parent), m_reader(std::move(reader))
{
    // Registering the texts type lets it travel through queued signal connections between threads.
    qRegisterMetaType<filelists::PdfInfoTexts>("tamvero::filelists::PdfInfoTexts");
    if (threads == 0)
        threads = std::clamp(static_cast<unsigned>(QThread::idealThreadCount()), 1u, 4u);
    m_pool.setMaxThreadCount(static_cast<int>(threads));
}

PdfColumnReader::~PdfColumnReader()
{
    cancel();
    m_pool.waitForDone();
}

quint64 PdfColumnReader::start(std::vector<Job> jobs)
{
    clearQueue();  // queued reads of the old generation never start
    // The new generation is the incremented value, so jobs and results tagged with any earlier
    // generation are ignored from here on.
    const quint64 generation = m_generation.fetch_add(1) + 1;
    m_pending = 0;
    if (jobs.empty()) {
        // Queued, so finished arrives only after start has returned; it fires only if no later
        // start, cancel or add has changed the generation or the pending count in the meantime.
        QMetaObject::invokeMethod(
            this, [this, generation] {
                if (generation == m_generation.load() && m_pending == 0)
                    Q_EMIT finished(generation);
            },
            Qt::QueuedConnection);
        return generation;
    }
    add(std::move(jobs));
    return generation;
}

void PdfColumnReader::add(std::vector<Job> jobs)
{
    if (jobs.empty())
        return;
    const quint64 generation = m_generation.load();
    m_pending += static_cast<int>(jobs.size());
    int newDrainers = 0;
    {
        const std::lock_guard lock(m_queueMutex);
        for (Job& job : jobs)
            m_queue.emplace_back(generation, std::move(job));
        // New drainers are capped by the free pool threads and by the queued jobs; e.g. 4 threads,
        // 1 drainer running and 10 jobs give 3 new ones. Drainers already running take the rest,
        // since each loops until the queue is empty.
        newDrainers = std::min(m_pool.maxThreadCount() - m_drainers, static_cast<int>(m_queue.size()));
        newDrainers = std::max(newDrainers, 0);
        m_drainers += newDrainers;
    }
    for (int i = 0; i < newDrainers; ++i)
        m_pool.start([this] { drainQueue(); });
}

void PdfColumnReader::drainQueue()
{
    for (;;) {
        std::pair<quint64, Job> next;
        {
            const std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) {
                // The count drops under the same lock add() uses, so a job added now is either
                // taken by a running drainer or makes add start a new one.
                --m_drainers;
                return;
            }
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const quint64 generation = next.first;
        // Stale jobs are skipped without reading; a read that has already begun still runs, and
        // deliver drops its result.
        if (generation != m_generation.load())
            continue;  // the listing has moved on
        const auto& [key, path] = next.second;
        filelists::PdfInfoTexts texts = m_reader(path);
        QMetaObject::invokeMethod(
            this, [this, generation, key = key, texts = std::move(texts)] { deliver(generation, key, texts); },
            Qt::QueuedConnection);
    }
}

void PdfColumnReader::clearQueue()
{
    std::deque<std::pair<quint64, Job>> dropped;  // freed once the lock is released
    const std::lock_guard lock(m_queueMutex);
    dropped.swap(m_queue);
}

void PdfColumnReader::cancel()
{
    m_generation.fetch_add(1);
    clearQueue();
    m_pending = 0;
}

void PdfColumnReader::waitForReads() { m_pool.waitForDone(); }

void PdfColumnReader::deliver(quint64 generation, int key, const filelists::PdfInfoTexts& texts)
{
    // A result whose generation was cancelled or replaced while it was queued is discarded here
    // and does not count against m_pending.
    if (generation != m_generation.load())
        return;
    --m_pending;
    Q_EMIT infoReady(generation, key, texts);
    if (m_pending == 0)
        Q_EMIT finished(generation);
}

}  // namespace tamvero::browser
