/*
 * Commits groups on one worker thread, started by the first add. add moves the caller's files into
 * a new heap group and blocks while two groups are queued. run commits the front group with the
 * mutex released, stores its result, then pops it, so results keep the order of adds.
 */
#include "sysfile/commitqueue.h"

#include <cerrno>
#include <utility>

namespace tamvero::sysfile {

namespace {

// One group committing and one waiting; a third add blocks until the front one is done.
constexpr std::size_t MaxQueued = 2;

}  // namespace

CommitQueue::~CommitQueue()
{
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CommitQueue::add(CommitGroup& group)
{
    if (group.empty())
        return;
    auto moved = std::make_unique<CommitGroup>(group.limits(), group.calls());
    moved->takeOver(group);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < MaxQueued; });
    m_queue.push_back(std::move(moved));
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_changed.notify_all();
}

bool CommitQueue::idle()
{
    std::unique_lock lock(m_mutex);
    return m_queue.empty();
}

std::vector<CommitQueue::Result> CommitQueue::take()
{
    std::unique_lock lock(m_mutex);
    return std::exchange(m_results, {});
}

std::vector<CommitQueue::Result> CommitQueue::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty(); });
    return std::exchange(m_results, {});
}

void CommitQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Queued groups are committed even when stopping: their files are complete.
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_stop; });
        if (m_queue.empty())
            return;
        CommitGroup& group = *m_queue.front();
        // Unlocked during the commit so add, take and idle need not wait for the disk; only run
        // pops the front, so the reference stays valid.
        lock.unlock();
        Result result;
        try {
            result = group.commit();
        } catch (const std::exception&) {  // out of memory: the group counts as not written
            group.discard();
            result = {};
            result.dataError = ENOMEM;
        }
        lock.lock();
        m_results.push_back(std::move(result));
        // Popping only after the result is stored means finish cannot return before that result is
        // in m_results.
        m_queue.pop_front();
        m_changed.notify_all();
    }
}

}  // namespace tamvero::sysfile
