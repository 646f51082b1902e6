#include "controls/topmostdialogs.h"

#include "controls/applicationfilter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace tamvero::controls {

namespace {

const char* const kKeptOnTopProperty = "tamveroKeptOnTop";

bool isDialogLike(const QWidget* window)
{
    return window->windowType() == Qt::Dialog || window->windowModality() != Qt::NonModal;
}

bool anotherWindowStaysOnTop(const QWidget* except)
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != except && window->isVisible() && staysOnTop(window))
            return true;
    }
    return false;
}

void setHandleOnTop(QWidget* window, bool on)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    // The platform window's flags only: they reach the desktop as the
    // window maps, while the widget keeps its own flags (changing those
    // would make the window anew).
    handle->setFlags(on ? handle->flags() | Qt::WindowStaysOnTopHint
                        : handle->flags() & ~Qt::WindowStaysOnTopHint);
}

class TopmostDialogKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show comes after the window is made and before it is mapped; Hide
        // after it is unmapped.
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow())
            return false;
        if (type == QEvent::Hide) {
            if (window->property(kKeptOnTopProperty).toBool()) {
                window->setProperty(kKeptOnTopProperty, false);
                setHandleOnTop(window, false);
            }
            return false;
        }
        if (isDialogLike(window) && !staysOnTop(window) && anotherWindowStaysOnTop(window)) {
            window->setProperty(kKeptOnTopProperty, true);
            setHandleOnTop(window, true);
        }
        return false;
    }
};

}  // namespace

bool staysOnTop(const QWidget* window)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return true;
    const QWindow* handle = window->windowHandle();
    return handle && handle->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void installTopmostDialogKeeper() { installApplicationFilterOnce<TopmostDialogKeeper>(); }

}  // namespace tamvero::controls
