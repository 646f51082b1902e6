/*
 * Installs a process-wide Qt message handler that drops the matching notices and passes every
 * other message on to the handler that was installed before.
 */
#include "app/listmodenotices.h"

#include <QtGlobal>

namespace tamvero::app {

namespace {

QtMessageHandler g_next = nullptr;

void filterIdleQtNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Critical and fatal messages always pass, even when their text matches.
    if (type != QtCriticalMsg && type != QtFatalMsg && isIdleQtNotice(message))
        return;
    if (g_next)
        g_next(type, context, message);
}

}  // namespace

bool isIdleQtNotice(const QString& message)
{
    return message.startsWith(QLatin1StringView("This plugin does not support propagateSizeHints()"))
           || message.startsWith(QLatin1StringView("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "));
}

void keepIdleQtNoticesOffStandardError()
{
    // A second install would make the filter its own next handler, so later calls return at once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_next = qInstallMessageHandler(filterIdleQtNotices);
}

}  // namespace tamvero::app
