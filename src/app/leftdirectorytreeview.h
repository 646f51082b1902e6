#pragma once
// The folder tree pane of the main window (column 0 of the inner splitter).
// It hosts the tree control; the folder listing behind it arrives with the
// folder browser.
#include <QWidget>

class QTreeView;

namespace tamvero::app {

class CLeftDirectoryTreeView : public QWidget {
    Q_OBJECT
public:
    explicit CLeftDirectoryTreeView(QWidget* parent = nullptr);

    // The hosted tree control (owned by the view).
    QTreeView* GetTreeCtrl() const { return m_tree; }

private:
    QTreeView* m_tree;
};

}  // namespace tamvero::app
