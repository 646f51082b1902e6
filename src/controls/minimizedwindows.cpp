/*
 * Lets a top-level window's layout size constraint lapse while the window is minimised and
 * restores it afterwards. One application-wide filter watches window state changes. It saves the
 * layout's constraint in a dynamic property on the window, and the property's presence marks a
 * window whose constraint is held.
 */
#include "controls/minimizedwindows.h"

#include "controls/applicationfilter.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace tamvero::controls {

namespace {

// The layout's own rule, kept while the window is minimised.
const char* const kHeldConstraintProperty = "tamveroHeldSizeConstraint";

class MinimizedWindowKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        // Only top-level windows with a layout are handled; child widgets and windows without a
        // layout pass untouched.
        QLayout* layout = window->isWindow() ? window->layout() : nullptr;
        if (!layout)
            return false;
        const QVariant held = window->property(kHeldConstraintProperty);
        // The constraint is saved only once, so a repeated minimised state change keeps the first
        // saved value.
        if (window->isMinimized() && !held.isValid()) {
            window->setProperty(kHeldConstraintProperty, int(layout->sizeConstraint()));
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        } else if (!window->isMinimized() && held.isValid()) {
            // The property is cleared before the constraint goes back, ready for the next
            // minimise.
            window->setProperty(kHeldConstraintProperty, QVariant());
            layout->setSizeConstraint(QLayout::SizeConstraint(held.toInt()));
        }
        // The filter always returns false, so the state change still reaches the window.
        return false;
    }
};

}  // namespace

void installMinimizedWindowKeeper() { installApplicationFilterOnce<MinimizedWindowKeeper>(); }

}  // namespace tamvero::controls
