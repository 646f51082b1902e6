/*
 * Adds tab switching by keyboard to a window: Ctrl+Tab and Ctrl+PageDown move forward, and
 * Ctrl+Shift+Tab and Ctrl+PageUp move back. installTabPageKeys creates window-wide shortcuts whose
 * handlers call steppedTabIndex, which finds the next enabled, visible tab in the step's direction
 * and wraps around the ends.
 */
#include "controls/tabpagekeys.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>
#include <QWidget>

namespace tamvero::controls {

int steppedTabIndex(const QTabBar* tabs, int step)
{
    const int count = tabs->count();
    const int current = tabs->currentIndex();
    // Only the sign of step counts. An empty or single-tab bar, or a bar with no current tab,
    // stays where it is.
    if (count <= 1 || current < 0 || step == 0)
        return current;
    const int direction = step > 0 ? 1 : -1;
    for (int i = 1; i < count; ++i) {
        // The double modulo keeps the index non-negative: with 4 tabs, current 0 and direction -1,
        // (0-1)%4 is -1, and (-1+4)%4 gives 3.
        const int index = ((current + direction * i) % count + count) % count;
        if (tabs->isTabEnabled(index) && tabs->isTabVisible(index))
            return index;
    }
    return current;
}

void installTabPageKeys(QWidget* window, QTabBar* tabs)
{
    // Through the QPointer a shortcut can outlive the tab bar; once the bar is deleted, the
    // shortcut does nothing.
    const QPointer<QTabBar> bar(tabs);
    const auto add = [window, bar](const QList<QKeySequence>& keys, int step) {
        auto* shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [bar, step] {
            if (bar && bar->isEnabled())
                bar->setCurrentIndex(steppedTabIndex(bar, step));
        });
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
         QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        -1);
}

}  // namespace tamvero::controls
