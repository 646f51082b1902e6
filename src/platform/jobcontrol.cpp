#include "platform/jobcontrol.h"

#include <algorithm>

namespace tamvero::platform {

JobControl::JobControl(JobStateCodes codes) : m_codes(codes), m_state(codes.running) {}

// Every change of the state happens under the mutex, so a worker that has
// just found the job paused cannot miss the Continue or Cancel that follows.

bool JobControl::pause()
{
    std::lock_guard lock(m_mutex);
    int expected = m_codes.running;
    return m_state.compare_exchange_strong(expected, m_codes.paused, std::memory_order_acq_rel);
}

bool JobControl::resume()
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        int expected = m_codes.paused;
        changed =
            m_state.compare_exchange_strong(expected, m_codes.running, std::memory_order_acq_rel);
    }
    if (changed)
        m_changed.notify_all();
    return changed;
}

void JobControl::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_state.store(m_codes.cancelled, std::memory_order_release);
    }
    m_changed.notify_all();
}

bool JobControl::checkpoint()
{
    const int now = state();
    if (now == m_codes.running)
        return true;
    if (now == m_codes.cancelled)
        return false;

    std::unique_lock lock(m_mutex);
    m_workerHeld.store(true, std::memory_order_release);
    m_changed.wait(lock, [this] { return state() != m_codes.paused; });
    m_workerHeld.store(false, std::memory_order_release);
    return state() != m_codes.cancelled;
}

JobProgressSnapshot JobProgress::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

std::uint64_t JobProgress::revision() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.revision;
}

int progressPercent(int done, int total)
{
    if (total <= 0 || done <= 0)
        return 0;
    // Exact integer arithmetic: done / total x 100 in floating point cuts
    // 29 of 100 to 28%.
    const long long percent = static_cast<long long>(done) * 100 / total;
    return static_cast<int>(std::min(percent, 100LL));
}

QString progressCountText(int done, int total)
{
    return QString::number(done) + u'/' + QString::number(total);
}

QString progressPercentText(int done, int total)
{
    return QString::number(progressPercent(done, total)) + u'%';
}

}  // namespace tamvero::platform
