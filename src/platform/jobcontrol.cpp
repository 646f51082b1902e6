/*
 * Keeps a registry of running jobs so that ending the program can cancel them all, and holds the
 * state machine that one window and one worker share for each job. ActiveJob adds a JobControl to
 * the registry for its own lifetime, under one global mutex. JobControl changes its atomic state
 * under its own mutex and wakes a worker held in checkpoint through a condition variable.
 * JobProgress hands out copies of the snapshot under its lock, and the free functions format the
 * progress counts.
 */
#include "platform/jobcontrol.h"

#include <algorithm>
#include <vector>

namespace tamvero::platform {

namespace {

// Guards the registry and the end-of-program flag; the registry holds pointers it does not own,
// one per live ActiveJob.
std::mutex g_activeMutex;
std::vector<JobControl*> g_activeJobs;
// The program ends: a job marked from now on starts cancelled.
bool g_cancelNewJobs = false;

}  // namespace

// Registering and reading the flag under one lock means a job marked while cancelAllFromNowOn runs
// is either already in the list it cancels or sees the flag set.
ActiveJob::ActiveJob(JobControl& control) : m_control(control)
{
    const std::lock_guard lock(g_activeMutex);
    g_activeJobs.push_back(&m_control);
    if (g_cancelNewJobs)
        m_control.cancel();
}

ActiveJob::~ActiveJob()
{
    const std::lock_guard lock(g_activeMutex);
    // Only one entry goes, so a control marked twice stays listed until both markers are
    // destroyed.
    const auto found = std::find(g_activeJobs.begin(), g_activeJobs.end(), &m_control);
    if (found != g_activeJobs.end())
        g_activeJobs.erase(found);
}

void ActiveJob::cancelAll()
{
    const std::lock_guard lock(g_activeMutex);
    for (JobControl* control : g_activeJobs)
        control->cancel();
}

void ActiveJob::cancelAllFromNowOn(bool on)
{
    const std::lock_guard lock(g_activeMutex);
    g_cancelNewJobs = on;
    if (on) {
        for (JobControl* control : g_activeJobs)
            control->cancel();
    }
}

int ActiveJob::count()
{
    const std::lock_guard lock(g_activeMutex);
    return static_cast<int>(g_activeJobs.size());
}

JobControl::JobControl(JobStateCodes codes) : m_codes(codes), m_state(codes.running) {}

// Every change of the state happens under the mutex, so a worker that has
// just found the job paused cannot miss the Continue or Cancel that follows.

bool JobControl::pause()
{
    std::lock_guard lock(m_mutex);
    int expected = m_codes.running;
    // Only running becomes paused; a job already paused or cancelled is left as it is and the call
    // answers false.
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
    // The notification comes after the lock is released; the held worker rechecks the state under
    // the lock anyway.
    if (changed)
        m_changed.notify_all();
    return changed;
}

void JobControl::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        // The first cancel's time stands: a later one (the worker giving up
        // as well) does not move it.
        if (state() != m_codes.cancelled) {
            m_cancelledAt.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            m_state.store(m_codes.cancelled, std::memory_order_release);
        }
    }
    // Notifies even when the job was already cancelled; a held worker only sees cancelled again
    // and leaves.
    m_changed.notify_all();
}

std::optional<std::chrono::steady_clock::duration> JobControl::cancelledFor() const
{
    if (!isCancelled())
        return std::nullopt;
    // The tick count is stored before the release store of the cancelled state, so once
    // isCancelled has seen that state, this read finds the time.
    const std::chrono::steady_clock::duration at(m_cancelledAt.load(std::memory_order_relaxed));
    return std::chrono::steady_clock::now().time_since_epoch() - at;
}

bool JobControl::checkpoint()
{
    if (m_checkpointHook)
        m_checkpointHook();
    // Fast path without the lock: running and cancelled need no waiting.
    const int now = state();
    if (now == m_codes.running)
        return true;
    if (now == m_codes.cancelled)
        return false;

    // The predicate is checked under the lock, so a resume or cancel made between the read above
    // and this lock is not missed.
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
