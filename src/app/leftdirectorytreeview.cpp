/*
 * Wraps a header-less tree view in a margin-free layout, and passes keyboard focus given to the
 * pane on to the tree.
 */
#include "app/leftdirectorytreeview.h"

#include <QTreeView>
#include <QVBoxLayout>

namespace tamvero::app {

CLeftDirectoryTreeView::CLeftDirectoryTreeView(QWidget* parent)
    : QWidget(parent), m_tree(new QTreeView(this))
{
    setObjectName(QStringLiteral("LeftDirectoryTreeView"));
    m_tree->setObjectName(QStringLiteral("FolderTreeCtrl"));
    m_tree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    // Focus given to the pane, for example by a pane cycle, lands in the tree itself.
    setFocusProxy(m_tree);
}

}  // namespace tamvero::app
