/*
 * Lays the folder tree and file list side by side and can hold the tree at a fraction of the
 * width. SetTreeShare and each resize apply that share until a bar drag clears it, and the bar's
 * handle only moves while the tree is shown.
 */
#include "app/mainsplitterwnd.h"

#include "app/guardedsplitterhandle.h"

namespace tamvero::app {

CMainSplitterWnd::CMainSplitterWnd(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(kBarWidth);
    setFrameShape(QFrame::NoFrame);
    setChildrenCollapsible(false);
    // Any bar drag ends the share, so later resizes keep the user's split.
    connect(this, &QSplitter::splitterMoved, this, [this] { m_treeShare = 0; });
}

void CMainSplitterWnd::SetTreeShare(double share)
{
    // An out-of-range share, such as 1.0 or -0.2, turns the share off.
    m_treeShare = share > 0 && share < 1 ? share : 0;
    applyTreeShare();
}

void CMainSplitterWnd::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // The share is applied after the base resize, so width() is already the new width.
    applyTreeShare();
}

void CMainSplitterWnd::applyTreeShare()
{
    if (m_treeShare <= 0 || !IsFolderTreeVisible() || count() < 2)
        return;
    const int room = width() - handleWidth();
    if (room <= 0)
        return;
    // The share is taken of the whole width: for width 800, share 0.25 and a 3-pixel bar, the
    // sizes are 200 and 597.
    const int tree = int(width() * m_treeShare);
    setSizes({tree, room - tree});
}

QSplitterHandle* CMainSplitterWnd::createHandle()
{
    // The handle allows a drag only while the folder tree is visible.
    return new GuardedSplitterHandle(
        orientation(), this, [this] { return IsFolderTreeVisible(); }, {});
}

bool CMainSplitterWnd::IsFolderTreeVisible() const
{
    const QWidget* tree = widget(0);
    return tree && !tree->isHidden();
}

int CMainSplitterWnd::ColumnWidth(int column) const
{
    const QWidget* pane = widget(column);
    if (!pane || pane->isHidden())
        return 0;
    const QList<int> widths = sizes();
    return column < widths.size() ? widths.at(column) : 0;
}

void CMainSplitterWnd::focusInEvent(QFocusEvent* event)
{
    QSplitter::focusInEvent(event);
    // Focus that lands on the splitter is handed on to the target if it is still alive and
    // visible.
    if (m_focusTarget && m_focusTarget->isVisible())
        m_focusTarget->setFocus(Qt::OtherFocusReason);
}

}  // namespace tamvero::app
