#pragma once
// The main window's outer splitter: two rows, the folder tree and file list
// above, the drag-and-drop build list below. Its bar is 4 pixels thick, it
// cannot be dragged while a row is collapsed or hidden, and it remembers
// the rows' proportion each time the user lets go of the bar, which the
// main window keeps when it is resized.
#include <QPointer>
#include <QSplitter>

namespace tamvero::app {

class CDragDropSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 4;

    explicit CDragDropSplitterWnd(QWidget* parent = nullptr);

    // True once the user has released the bar.
    bool HasRowRatio() const { return m_barReleased; }
    // Row shares at the last release; 0 before the first.
    double GetTopRowRatio() const;
    double GetBottomRowRatio() const;

    // Current heights of the two rows (0 for a hidden or missing row).
    int RowHeight(int row) const;
    // True while the bar may be dragged: both rows shown and non-zero.
    bool IsBarDraggable() const;

    // Records the current row heights as the kept proportion (what a
    // release of the bar does).
    void RecordRowHeights();

    // The widget that takes the keyboard focus when the splitter gets it
    // (the build list's control).
    void SetFocusTarget(QWidget* target) { m_focusTarget = target; }

protected:
    QSplitterHandle* createHandle() override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_barReleased = false;
    int m_row0Height = 0;
    int m_row1Height = 0;
    QPointer<QWidget> m_focusTarget;
};

}  // namespace tamvero::app
