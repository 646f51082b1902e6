#pragma once
// The folder tree pane: Desktop at the root with "Home", "Computer" and the
// desktop's folders beneath; "Computer" lists the mounted volumes, and every
// folder its subfolders. Each level is read when it is first expanded and
// kept until a refresh; removable and network volumes are never probed for
// subfolders before the user opens them. A level the user or a navigation
// opens is read on a worker thread while "Loading..." shows (a folder of
// many files takes a while to read); the levels a navigation walks through
// are read at once. Selecting an item makes the file
// browser list show it ("Computer": the volumes). Names are never cut: the
// column is as wide as its widest shown name and the tree scrolls sideways;
// scrolling to an item brings its name into view, not the column's start.
#include <QPersistentModelIndex>
#include <QThreadPool>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <vector>

namespace tamvero::browser {

class CRightFileListView;

class CFolderTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    enum ItemKind { Desktop = 1, Home, Computer, Volume, Folder, Placeholder };
    static constexpr int kPathRole = Qt::UserRole + 1;
    static constexpr int kKindRole = Qt::UserRole + 2;
    static constexpr int kProbeRole = Qt::UserRole + 3;  // false: never probed (removable, network)

    explicit CFolderTreeCtrl(QWidget* parent = nullptr);
    // Waits for a folder being read; the reading stops soon.
    ~CFolderTreeCtrl() override;

    static QString itemPath(const QTreeWidgetItem* item);
    static int itemKind(const QTreeWidgetItem* item);
    QTreeWidgetItem* computerItem() const;
    QString GetSelectedPath() const;
    // Reads the children of an item when they have not been read, at once.
    void fillChildren(QTreeWidgetItem* item);
    // Empties an item's children and reads them again.
    void RefreshTree(QTreeWidgetItem* item);
    void setShowHidden(bool show) { m_showHidden = show; }

    // Scrolls the item's row into view as the base does, and sideways so
    // that its icon and name show (the name's start first when it is wider
    // than the pane). Asked before the tree is shown, it is done at the
    // first showing.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The column follows the names from the first showing on.
    void showEvent(QShowEvent* event) override;

private:
    void revealSideways(const QModelIndex& index);
    void revealPending();

    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, const QString& path, ItemKind kind,
                             bool probe);
    // fillChildren() for an item being opened: its folder is read on
    // m_readers and the children added when the read returns; "Computer"
    // (the volumes) is filled at once.
    void fillChildrenSoon(QTreeWidgetItem* item);
    static bool isUnread(const QTreeWidgetItem* item);
    void addChildren(QTreeWidgetItem* item, const std::vector<QString>& names, bool readable);
    // The folder's subfolders as the tree shows them (hidden ones only when
    // asked for), in name order; `readable` tells whether it could be read.
    // Any thread.
    static std::vector<QString> subfolderNames(const QString& folder, bool showHidden, bool* readable = nullptr,
                                               const std::atomic<bool>* cancel = nullptr);
    bool m_showHidden = false;
    // Reads one folder at a time; reads hold no item, only its index.
    QThreadPool m_readers;
    std::atomic<bool> m_ending{false};
    QPersistentModelIndex m_pendingReveal;
    ScrollHint m_pendingHint = EnsureVisible;
};

class CLeftDirectoryTreeView : public QWidget {
    Q_OBJECT
public:
    explicit CLeftDirectoryTreeView(QWidget* parent = nullptr);

    CFolderTreeCtrl* GetTreeCtrl() const { return m_tree; }
    // The list that shows the selected item.
    void SetFileListView(CRightFileListView* list);

    // Selects the item of a folder (expanding the levels on the way) and
    // lists it once; an empty path selects "Computer". A path that cannot be
    // reached shows "Path "%s" is not accessible" and selects its nearest
    // existing folder instead. Answers the item reached, or null.
    QTreeWidgetItem* NavigateToPath(const QString& path);

Q_SIGNALS:
    // A folder ("" for "Computer") has been listed into the file list.
    void folderListed(const QString& path);

private:
    QTreeWidgetItem* findItemForPath(const QString& path);
    void onCurrentItemChanged(QTreeWidgetItem* item);
    void showItemMenu(const QPoint& pos);

    CFolderTreeCtrl* m_tree;
    CRightFileListView* m_list = nullptr;
    bool m_walking = false;
};

}  // namespace tamvero::browser
