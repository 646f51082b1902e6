#include "platform/profilewritebehind.h"

#include "platform/profilestore.h"

#include <chrono>
#include <utility>

namespace tamvero::platform {

ProfileWriteBehind::ProfileWriteBehind(ProfileStore& store) : m_store(store)
{
    m_saver = std::thread([this] { runSaver(); });
    // The listener runs with the store locked, on any thread: it only wakes
    // the saver, which takes the store's lock only after releasing its own.
    // The destructor removes it under the store's lock, so `this` is alive
    // while it runs.
    m_store.setChangeListener([this] { onChanged(); });
}

ProfileWriteBehind::~ProfileWriteBehind()
{
    m_store.setChangeListener({});
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_saver.join();
}

bool ProfileWriteBehind::saveNow() { return m_store.save(); }

void ProfileWriteBehind::onChanged()
{
    {
        const std::lock_guard lock(m_mutex);
        m_changed = true;
    }
    m_wake.notify_all();
}

void ProfileWriteBehind::runSaver()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_changed || m_ending; });
        // Not restarted by further changes: a stream of changes is written
        // every second, not held back until it stops. The end cuts the wait
        // short.
        if (m_changed && !m_ending)
            m_wake.wait_for(lock, std::chrono::milliseconds(kDelayMs), [this] { return m_ending; });
        const bool ending = m_ending;
        const bool changed = std::exchange(m_changed, false);
        lock.unlock();
        // At the end also a write that failed before is tried again.
        if (changed || ending)
            m_store.save();
        if (ending)
            return;
        lock.lock();
    }
}

}  // namespace tamvero::platform
