#include "platform/guithreadcall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tamvero::platform {

bool hasGuiThread() { return QCoreApplication::instance() != nullptr; }

bool isGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool runOnGuiThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    // The application object lives on the GUI thread for its whole life, so
    // it is the context of the call; the caller waits until fn has returned.
    // fn is borrowed by reference: it outlives the blocking call.
    return QMetaObject::invokeMethod(app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

}  // namespace tamvero::platform
