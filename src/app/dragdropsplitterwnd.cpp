#include "app/dragdropsplitterwnd.h"

#include "app/guardedsplitterhandle.h"

namespace tamvero::app {

CDragDropSplitterWnd::CDragDropSplitterWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
    setHandleWidth(kBarWidth);
    setFrameShape(QFrame::NoFrame);
    // A row dragged to nothing could not be dragged open again: the bar
    // stops at the rows' minimum sizes instead. Rows are hidden and shown
    // by the layout commands only.
    setChildrenCollapsible(false);
}

QSplitterHandle* CDragDropSplitterWnd::createHandle()
{
    return new GuardedSplitterHandle(
        orientation(), this, [this] { return IsBarDraggable(); },
        [this] {
            RecordRowHeights();
            update();
        });
}

int CDragDropSplitterWnd::RowHeight(int row) const
{
    const QWidget* pane = widget(row);
    if (!pane || pane->isHidden())
        return 0;
    const QList<int> heights = sizes();
    return row < heights.size() ? heights.at(row) : 0;
}

bool CDragDropSplitterWnd::IsBarDraggable() const
{
    return RowHeight(0) != 0 && RowHeight(1) != 0;
}

void CDragDropSplitterWnd::RecordRowHeights()
{
    m_barReleased = true;
    m_row0Height = RowHeight(0);
    m_row1Height = RowHeight(1);
}

double CDragDropSplitterWnd::GetTopRowRatio() const
{
    const int total = m_row0Height + m_row1Height;
    return total > 0 ? double(m_row0Height) / total : 0.0;
}

double CDragDropSplitterWnd::GetBottomRowRatio() const
{
    const int total = m_row0Height + m_row1Height;
    return total > 0 ? double(m_row1Height) / total : 0.0;
}

void CDragDropSplitterWnd::focusInEvent(QFocusEvent* event)
{
    if (m_focusTarget && m_focusTarget->isVisible())
        m_focusTarget->setFocus(Qt::OtherFocusReason);
    QSplitter::focusInEvent(event);
}

}  // namespace tamvero::app
