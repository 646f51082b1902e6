#include "app/panefocuscycle.h"

namespace tamvero::app {

void PaneFocusCycle::addPane(const Pane& pane)
{
    m_panes.push_back({pane.area, pane.focusTarget, pane.reveal});
}

int PaneFocusCycle::paneOf(const QWidget* widget) const
{
    for (std::size_t i = 0; widget && i < m_panes.size(); ++i) {
        const QWidget* area = m_panes[i].area;
        if (area && (area == widget || area->isAncestorOf(widget)))
            return int(i);
    }
    return -1;
}

bool PaneFocusCycle::isShown(const Entry& entry) const
{
    return entry.focusTarget && entry.focusTarget->isVisible() && entry.focusTarget->isEnabled();
}

bool PaneFocusCycle::move(const QWidget* from, bool forward)
{
    const int count = int(m_panes.size());
    if (count == 0)
        return false;
    const int current = paneOf(from);
    // From outside every pane the walk starts just before the first pane
    // (forward) or just after the last one.
    const int start = current >= 0 ? current : (forward ? count - 1 : 0);
    const int steps = current >= 0 ? count - 1 : count;
    for (int step = 1; step <= steps; ++step) {
        const int index = ((forward ? start + step : start - step) % count + count) % count;
        Entry& pane = m_panes[std::size_t(index)];
        if (!isShown(pane))
            continue;
        pane.focusTarget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (pane.reveal)
            pane.reveal();
        return true;
    }
    // The only pane shown keeps the focus.
    return current >= 0;
}

}  // namespace tamvero::app
