#pragma once
// The keyboard's way round the main window's panes. Tab moves the focus to
// the next pane that is shown and Shift+Tab to the previous one, in the order
// the panes were added and round again; inside a pane the keys stay the
// pane's own (the arrows move in a list or the tree). A pane that takes the
// focus this way shows its current row: it runs its reveal step.
//
// The window routes its focus chain here (focusNextPrevChild), so every
// widget inside a pane that does not use Tab itself moves between panes.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace tamvero::app {

class PaneFocusCycle {
public:
    struct Pane {
        // The focus anywhere inside this widget counts as this pane.
        QWidget* area = nullptr;
        // Takes the focus; the pane counts as shown while it is visible.
        QWidget* focusTarget = nullptr;
        // Brings the pane's current row or item into view (may be empty).
        std::function<void()> reveal;
    };

    void addPane(const Pane& pane);

    // The index of the pane that holds widget; -1 for none.
    int paneOf(const QWidget* widget) const;
    // Moves the focus from the pane that holds `from` to the next (forward)
    // or previous pane that is shown; from outside every pane to the first
    // (forward) or last shown pane. When no other pane is shown the focus
    // stays. False only for `from` outside every pane with none shown.
    bool move(const QWidget* from, bool forward);

private:
    struct Entry {
        QPointer<QWidget> area;
        QPointer<QWidget> focusTarget;
        std::function<void()> reveal;
    };
    bool isShown(const Entry& entry) const;

    std::vector<Entry> m_panes;
};

}  // namespace tamvero::app
