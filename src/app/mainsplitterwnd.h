#pragma once
// The main window's inner splitter: one row, the folder tree left and the
// file browser list right. Its bar is 3 pixels thick and cannot be dragged
// while the folder tree is hidden.
#include <QPointer>
#include <QSplitter>

namespace tamvero::app {

class CMainSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 3;

    explicit CMainSplitterWnd(QWidget* parent = nullptr);

    // True while the folder tree pane (column 0) is shown.
    bool IsFolderTreeVisible() const;
    // Current widths of the two columns (0 for a hidden or missing one).
    int ColumnWidth(int column) const;

    // The widget that takes the keyboard focus when the splitter gets it
    // (the file browser list's control).
    void SetFocusTarget(QWidget* target) { m_focusTarget = target; }

protected:
    QSplitterHandle* createHandle() override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QPointer<QWidget> m_focusTarget;
};

}  // namespace tamvero::app
