/*
 * Chooses this process's power-off service. By default it starts systemctl poweroff detached and
 * does not wait for the result.
 */
#include "engine/powerservice.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>

namespace tamvero::engine {

namespace {
// Null means no replacement is installed. The atomic lets installing and reading happen on
// different threads.
std::atomic<PowerService*> g_installed{nullptr};
}

bool LogindPowerService::powerOff()
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return false;
    // logind decides whether this user may power off (polkit).
    return QProcess::startDetached(systemctl, {QStringLiteral("poweroff")});
}

PowerService& powerService()
{
    // The installed pointer is re-read on every call, so a replacement takes effect for the next
    // caller.
    static LogindPowerService logind;
    PowerService* installed = g_installed.load();
    return installed ? *installed : logind;
}

void installPowerService(PowerService* service) { g_installed.store(service); }

}  // namespace tamvero::engine
