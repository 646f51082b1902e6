#include "platform/profilewritebehind.h"

#include "platform/profilestore.h"

namespace tamvero::platform {

ProfileWriteBehind::ProfileWriteBehind(ProfileStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_store.save(); });
    // The listener runs with the store locked, on any thread: it only posts.
    // The destructor removes it under the same lock, so `this` is alive
    // while it runs, and a posted call dies with this object.
    m_store.setChangeListener(
        [this] { QMetaObject::invokeMethod(this, &ProfileWriteBehind::onChanged, Qt::QueuedConnection); });
}

ProfileWriteBehind::~ProfileWriteBehind() { m_store.setChangeListener({}); }

bool ProfileWriteBehind::saveNow()
{
    m_timer.stop();
    return m_store.save();
}

void ProfileWriteBehind::onChanged()
{
    // Not restarted by further changes: a stream of changes is written
    // every second, not held back until it stops.
    if (!m_timer.isActive())
        m_timer.start();
}

}  // namespace tamvero::platform
