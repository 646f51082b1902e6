#include "pdfengine/image/checkahead.h"

#include "pdfengine/image/sourcefile.h"
#include "pdfengine/stop.h"

#include <algorithm>
#include <chrono>

#include <sched.h>

namespace pdfengine::image {

CheckAhead::CheckAhead(std::vector<std::string> paths, unsigned workers, std::size_t window, ImageLimits limits,
                       StopCheck cancelled)
    : m_limits(limits), m_cancelled(std::move(cancelled)), m_window(std::max<std::size_t>(1, window)),
      m_held(std::make_shared<HeldBytesBudget>(HeldBytesCap))
{
    m_entries.reserve(paths.size());
    for (std::string& path : paths) {
        m_pending[path].push_back(m_entries.size());
        Entry entry;
        entry.path = std::move(path);
        m_entries.push_back(std::move(entry));
    }
    workers = std::min<unsigned>(workers, static_cast<unsigned>(std::min<std::size_t>(m_entries.size(), 64)));
    for (unsigned i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

CheckAhead::~CheckAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_windowMoved.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

unsigned CheckAhead::workersBesideTheWriter()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    if (cores <= 0)
        cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<unsigned>(std::max(1, cores - 1));
}

std::optional<CodedDataVerdict> CheckAhead::take(const FileIdentity& file)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto pending = m_pending.find(file.path);
    if (pending == m_pending.end() || pending->second.empty())
        return std::nullopt;
    const std::size_t index = pending->second.front();
    pending->second.pop_front();
    m_reached = std::max(m_reached, index + 1);
    // Workers idle at the window's end go on once it has room for a batch,
    // not at every take: each wake-up is a hand-off between threads (the
    // writer preempted or waiting for the woken ones), which would cost a
    // writer of many small files more than their checks. The room left
    // before they go on is still checked ahead.
    if (m_idleWorkers > 0 && m_next < m_entries.size() && m_next + batch() <= m_reached + m_window)
        m_windowMoved.notify_all();
    Entry& entry = m_entries[index];
    if (entry.state == State::Waiting) {
        // No worker has begun it: checking it here is quicker than waiting.
        entry.state = State::Taken;
        return std::nullopt;
    }
    // A check costs what its picture costs (seconds for a large one): the
    // stop check of the load is asked while it runs.
    while (!m_checked.wait_for(lock, std::chrono::milliseconds(10), [&] { return entry.state == State::Done; })) {
        lock.unlock();
        pollStop();
        lock.lock();
    }
    entry.state = State::Taken;
    if (!entry.verdict || !(entry.identity == file))
        return std::nullopt;
    return std::move(entry.verdict);
}

void CheckAhead::work()
{
    // The checks stop when the writer goes (the destructor) or the job is
    // cancelled. A worker idle at the window's end learns of a cancel within
    // a tick of its wait.
    const StopCheck check = [this] { return stopping(); };
    const StopScope scope(check);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto ready = [&] { return m_stopping || (m_next < m_entries.size() && m_next < m_reached + m_window); };
        ++m_idleWorkers;
        while (!m_windowMoved.wait_for(lock, std::chrono::milliseconds(50), ready) && !stopping()) {
        }
        --m_idleWorkers;
        if (stopping())
            return;
        const std::size_t index = m_next++;
        Entry& entry = m_entries[index];
        if (entry.state != State::Waiting)
            continue;
        entry.state = State::Checking;
        const std::string path = entry.path;
        lock.unlock();
        FileIdentity identity;
        std::optional<CodedDataVerdict> verdict;
        try {
            verdict = checkImageFile(path, m_limits, identity, m_held);
        } catch (...) {
            // No verdict (stopped, or failed): the load checks the file
            // itself and meets the same, which it reports.
        }
        lock.lock();
        entry.identity = std::move(identity);
        entry.verdict = std::move(verdict);
        const bool awaited = entry.state == State::Checking && index < m_reached;
        entry.state = State::Done;
        if (awaited)
            m_checked.notify_all();
    }
}

}  // namespace pdfengine::image
