#pragma once
// The main window's inner splitter: one row, the folder tree left and the
// file browser list right. Its bar is 3 pixels thick and cannot be dragged
// while the folder tree is hidden. Until the user drags the bar, the folder
// tree can keep a share of the splitter's width (set by the main window), so
// that a window first shown large, or maximised, gives the tree its share.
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

    // The folder tree takes `share` (0 < share < 1) of the width whenever
    // the splitter is resized while the tree is shown, until the user drags
    // the bar or the share is set to 0.
    void SetTreeShare(double share);
    double TreeShare() const { return m_treeShare; }

    // The widget that takes the keyboard focus when the splitter gets it
    // (the file browser list's control).
    void SetFocusTarget(QWidget* target) { m_focusTarget = target; }

protected:
    QSplitterHandle* createHandle() override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTreeShare();

    double m_treeShare = 0;
    QPointer<QWidget> m_focusTarget;
};

}  // namespace tamvero::app
