/*
 * Wraps a splitter bar in two callbacks: mayDrag is asked on every hover entry, press and move,
 * and released is called after a drag ends, so the owner decides from its own state, case by case,
 * whether the bar moves.
 */
#include "app/guardedsplitterhandle.h"

#include <QMouseEvent>

namespace tamvero::app {

GuardedSplitterHandle::GuardedSplitterHandle(Qt::Orientation orientation, QSplitter* parent,
                                             std::function<bool()> mayDrag,
                                             std::function<void()> released)
    : QSplitterHandle(orientation, parent), m_mayDrag(std::move(mayDrag)),
      m_released(std::move(released))
{
}

bool GuardedSplitterHandle::event(QEvent* event)
{
    // No resize cursor over a bar that cannot be dragged.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter) {
        // Asked on each entry, so the cursor follows the splitter's state as it is when the
        // pointer arrives.
        if (m_mayDrag())
            setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        else
            setCursor(Qt::ArrowCursor);
    }
    return QSplitterHandle::event(event);
}

void GuardedSplitterHandle::mousePressEvent(QMouseEvent* event)
{
    if (!m_mayDrag()) {
        // An ignored press sets no drag flag and does not start the base class's drag.
        event->ignore();
        return;
    }
    // Only a press that started a drag makes the later release report.
    m_dragging = true;
    QSplitterHandle::mousePressEvent(event);
}

void GuardedSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    // A move is dropped if no press began here, or if the splitter stopped allowing drags since
    // the press.
    if (!m_dragging || !m_mayDrag()) {
        event->ignore();
        return;
    }
    QSplitterHandle::mouseMoveEvent(event);
}

void GuardedSplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    // The flag is cleared before the base class and the callback run, so a release that re-enters
    // does not report twice.
    const bool wasDragging = m_dragging;
    m_dragging = false;
    QSplitterHandle::mouseReleaseEvent(event);
    if (wasDragging && m_released)
        m_released();
}

}  // namespace tamvero::app
