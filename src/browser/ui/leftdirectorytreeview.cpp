#include "browser/ui/leftdirectorytreeview.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "browser/direntries.h"
#include "browser/folderlisting.h"
#include "browser/ui/rightfilelistview.h"
#include "controls/drawnondemandicon.h"
#include "controls/shellui.h"
#include "platform/messagebox.h"
#include "platform/namecollation.h"
#include "platform/pathutil.h"
#include "platform/places.h"
#include "platform/shellservices.h"

namespace tamvero::browser {

namespace {
const QString kLoading = QStringLiteral("Loading...");
// On a placeholder: its item's folder is being read.
constexpr int kReadingRole = Qt::UserRole + 4;

// The items' icons, looked up in the icon theme (or the style's pictures
// read) when one is first drawn: a start that never shows the tree (a list
// mode) does not pay for them. Every item shares one icon of each kind.
QIcon folderIconWhenDrawn()
{
    static const QIcon icon = controls::iconDrawnOnDemand([]() -> const QIcon& {
        static const QIcon drawn = controls::folderIcon();
        return drawn;
    });
    return icon;
}

QIcon computerIconWhenDrawn()
{
    static const QIcon icon = controls::iconDrawnOnDemand([]() -> const QIcon& {
        static const QIcon drawn = controls::volumeIcon(platform::VolumeKind::Root);
        return drawn;
    });
    return icon;
}
}  // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("FolderTreeCtrl"));
    setHeaderHidden(true);
    setColumnCount(1);
    // The column follows the widest shown name; the pane scrolls sideways.
    // It does so once the tree is first shown (showEvent): a tree never
    // shown (a list start) never measures its rows, nor looks up the icons
    // that measuring would need.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_readers.setMaxThreadCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, &CFolderTreeCtrl::fillChildrenSoon);

    const QString desktop = platform::desktopFolder();
    QTreeWidgetItem* root = addItem(nullptr, QStringLiteral("Desktop"), desktop, Desktop, true);
    addTopLevelItem(root);
    qDeleteAll(root->takeChildren());  // its placeholder; filled right away below
    addItem(root, QStringLiteral("Home"), platform::homeFolder(), Home, true);
    addItem(root, QStringLiteral("Computer"), QString(), Computer, false);
    for (const QString& name : subfolderNames(desktop, m_showHidden))
        addItem(root, name, platform::joinPath(desktop, name), Folder, true);
    root->setData(0, kProbeRole, true);
    root->setExpanded(true);
}

CFolderTreeCtrl::~CFolderTreeCtrl()
{
    m_ending.store(true);
    m_readers.waitForDone();
}

std::vector<QString> CFolderTreeCtrl::subfolderNames(const QString& folder, bool showHidden, bool* readable,
                                                     const std::atomic<bool>* cancel)
{
    std::vector<QString> names;
    const bool read = detail::forEachSubfolder(
        folder,
        [&](const QString& name) {
            if (showHidden || !name.startsWith(u'.'))
                names.push_back(name);
        },
        cancel);
    if (readable)
        *readable = read;
    const QCollator collator = platform::nameCollator();
    std::sort(names.begin(), names.end(),
              [&collator](const QString& a, const QString& b) { return platform::nameLess(collator, a, b); });
    return names;
}

QTreeWidgetItem* CFolderTreeCtrl::addItem(QTreeWidgetItem* parent, const QString& text, const QString& path,
                                          ItemKind kind, bool probe)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kPathRole, path);
    item->setData(0, kKindRole, int(kind));
    item->setData(0, kProbeRole, probe);
    item->setIcon(0, kind == Computer ? computerIconWhenDrawn() : folderIconWhenDrawn());
    // A placeholder child gives the item its button until it is opened.
    auto* placeholder = new QTreeWidgetItem(item);
    placeholder->setText(0, kLoading);
    placeholder->setData(0, kKindRole, int(Placeholder));
    return item;
}

QString CFolderTreeCtrl::itemPath(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPathRole).toString() : QString();
}

int CFolderTreeCtrl::itemKind(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : 0; }

QTreeWidgetItem* CFolderTreeCtrl::computerItem() const
{
    QTreeWidgetItem* root = topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (itemKind(root->child(i)) == Computer)
            return root->child(i);
    }
    return nullptr;
}

void CFolderTreeCtrl::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    if (!isVisible() || viewport()->width() <= 1) {
        m_pendingReveal = index;  // no room to measure yet
        m_pendingHint = hint;
        return;
    }
    m_pendingReveal = QPersistentModelIndex();
    // The base scrolls a column wider than the pane back to its start,
    // which for a deep item hides its name; the sideways part is ours.
    const int sideways = horizontalScrollBar()->value();
    QTreeWidget::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
    revealSideways(index);
}

void CFolderTreeCtrl::revealSideways(const QModelIndex& index)
{
    // The column and the scroll range must already follow the names shown,
    // or the position below would be cut to an older, shorter range.
    executeDelayedItemsLayout();
    header()->resizeSections(QHeaderView::ResizeToContents);
    updateGeometries();
    QScrollBar* bar = horizontalScrollBar();
    const QRect row = visualRect(index);  // after the indentation, in viewport coordinates
    if (row.isEmpty())
        return;
    // The expand button before the item shows too when there is room.
    const int start = row.left() + bar->value() - indentation();
    const int end = row.left() + bar->value() + sizeHintForIndex(index).width();
    int value = bar->value();
    if (end - value > viewport()->width())
        value = end - viewport()->width();
    if (start < value)
        value = start;
    bar->setValue(value);
}

void CFolderTreeCtrl::revealPending()
{
    if (m_pendingReveal.isValid())
        scrollTo(m_pendingReveal, m_pendingHint);
}

void CFolderTreeCtrl::showEvent(QShowEvent* event)
{
    if (header()->sectionResizeMode(0) != QHeaderView::ResizeToContents) {
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        header()->resizeSections(QHeaderView::ResizeToContents);  // before the first paint
    }
    QTreeWidget::showEvent(event);
}

void CFolderTreeCtrl::resizeEvent(QResizeEvent* event)
{
    // The viewport has its new size already; the selected folder counts as
    // shown before when its row lay within the viewport's old height.
    const QModelIndex current = currentIndex();
    const int oldHeight = viewport()->height() - (event->size().height() - event->oldSize().height());
    const QRect row = current.isValid() ? visualRect(current) : QRect();
    const bool wasShown = event->oldSize().isValid() && !row.isEmpty() && row.top() >= 0 && row.bottom() < oldHeight;
    QTreeWidget::resizeEvent(event);
    if (m_pendingReveal.isValid()) {
        QTimer::singleShot(0, this, &CFolderTreeCtrl::revealPending);  // once laid out
        return;
    }
    // A pane made smaller keeps the selected folder in view when it was.
    const QRect now = visualRect(current);
    if (wasShown && (now.top() < 0 || now.bottom() >= viewport()->height()))
        scrollTo(current, EnsureVisible);
}

QString CFolderTreeCtrl::GetSelectedPath() const { return itemPath(currentItem()); }

bool CFolderTreeCtrl::isUnread(const QTreeWidgetItem* item)
{
    // Read before: kept until a refresh.
    return item && item->childCount() == 1 && itemKind(item->child(0)) == Placeholder;
}

void CFolderTreeCtrl::fillChildrenSoon(QTreeWidgetItem* item)
{
    if (!isUnread(item))
        return;
    if (itemKind(item) == Computer) {
        fillChildren(item);
        return;
    }
    QTreeWidgetItem* placeholder = item->child(0);
    if (placeholder->data(0, kReadingRole).toBool())
        return;
    placeholder->setData(0, kReadingRole, true);
    // The destructor waits for the read, so `this` outlives it; a result
    // posted meanwhile goes with this object.
    m_readers.start([this, index = QPersistentModelIndex(indexFromItem(item)), folder = itemPath(item),
                     showHidden = m_showHidden] {
        bool readable = true;
        std::vector<QString> names = subfolderNames(folder, showHidden, &readable, &m_ending);
        if (m_ending.load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, index, names = std::move(names), readable] {
                // Gone or refreshed meanwhile, or walked through at once.
                QTreeWidgetItem* read = index.isValid() ? itemFromIndex(index) : nullptr;
                if (!isUnread(read))
                    return;
                delete read->takeChild(0);
                addChildren(read, names, readable);
            },
            Qt::QueuedConnection);
    });
}

void CFolderTreeCtrl::fillChildren(QTreeWidgetItem* item)
{
    if (!isUnread(item))
        return;
    delete item->takeChild(0);
    if (itemKind(item) == Computer) {
        for (const platform::VolumeInfo& volume : platform::mountedVolumes()) {
            const bool probe = volume.kind == platform::VolumeKind::Root || volume.kind == platform::VolumeKind::Local;
            QTreeWidgetItem* child = addItem(item, volume.displayName, volume.rootPath, Volume, probe);
            child->setIcon(0, controls::volumeIcon(volume.kind));
        }
        return;
    }
    bool readable = true;
    const std::vector<QString> names = subfolderNames(itemPath(item), m_showHidden, &readable);
    addChildren(item, names, readable);
}

void CFolderTreeCtrl::addChildren(QTreeWidgetItem* item, const std::vector<QString>& names, bool readable)
{
    const QString folder = itemPath(item);
    const bool probe = item->data(0, kProbeRole).toBool();
    for (const QString& name : names)
        addItem(item, name, platform::joinPath(folder, name), Folder, probe);
    if (names.empty() && (probe || !readable))
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CFolderTreeCtrl::RefreshTree(QTreeWidgetItem* item)
{
    if (!item || itemKind(item) == Desktop)
        return;  // the root's own level is fixed at start
    const bool expanded = item->isExpanded();
    qDeleteAll(item->takeChildren());
    auto* placeholder = new QTreeWidgetItem(item);
    placeholder->setText(0, kLoading);
    placeholder->setData(0, kKindRole, int(Placeholder));
    if (expanded)
        fillChildren(item);
}

// ---- The pane ----------------------------------------------------------------------------

CLeftDirectoryTreeView::CLeftDirectoryTreeView(QWidget* parent) : QWidget(parent), m_tree(new CFolderTreeCtrl(this))
{
    setObjectName(QStringLiteral("LeftDirectoryTreeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { onCurrentItemChanged(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CLeftDirectoryTreeView::showItemMenu);
}

void CLeftDirectoryTreeView::SetFileListView(CRightFileListView* list)
{
    m_list = list;
    if (!list)
        return;
    connect(list, &CRightFileListView::navigateRequested, this, [this](const QString& path) { NavigateToPath(path); });
    // A folder renamed in the list shows under its new name here too.
    connect(list, &CRightFileListView::subfoldersChanged, this, [this](const QString& path) {
        if (QTreeWidgetItem* item = findItemForPath(path))
            m_tree->RefreshTree(item);
    });
}

void CLeftDirectoryTreeView::onCurrentItemChanged(QTreeWidgetItem* item)
{
    if (m_walking || !item || !m_list)
        return;
    const int kind = CFolderTreeCtrl::itemKind(item);
    if (kind == CFolderTreeCtrl::Computer) {
        m_list->SetCurrentFolder(QString());
        m_list->ListDrives();
        Q_EMIT folderListed(QString());
        return;
    }
    if (kind == CFolderTreeCtrl::Placeholder)
        return;
    const QString path = CFolderTreeCtrl::itemPath(item);
    m_list->SetCurrentFolder(path);
    m_list->ListFolder(path);
    m_list->SelectFirstRowUnlessSelected();
    Q_EMIT folderListed(path);
}

QTreeWidgetItem* CLeftDirectoryTreeView::findItemForPath(const QString& rawPath)
{
    QTreeWidgetItem* computer = m_tree->computerItem();
    if (!computer)
        return nullptr;
    if (rawPath.isEmpty())
        return computer;
    const QString path = platform::withoutTrailingSeparator(rawPath);
    m_tree->fillChildren(computer);
    // The volume whose mount point is the longest prefix of the path.
    QTreeWidgetItem* item = nullptr;
    qsizetype best = -1;
    for (int i = 0; i < computer->childCount(); ++i) {
        const QString root = CFolderTreeCtrl::itemPath(computer->child(i));
        const bool contains = root == u"/" || path == root || path.startsWith(root + u'/');
        if (contains && root.size() > best) {
            best = root.size();
            item = computer->child(i);
        }
    }
    if (!item)
        return nullptr;
    QString current = CFolderTreeCtrl::itemPath(item);
    const QString rest = path.mid(current == u"/" ? 1 : current.size() + 1);
    for (const QString& part : rest.split(u'/', Qt::SkipEmptyParts)) {
        m_tree->fillChildren(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->text(0) == part) {
                next = item->child(i);
                break;
            }
        }
        if (!next) {
            // Created after its parent was read: read the parent again once.
            m_tree->RefreshTree(item);
            m_tree->fillChildren(item);
            for (int i = 0; i < item->childCount() && !next; ++i) {
                if (item->child(i)->text(0) == part)
                    next = item->child(i);
            }
        }
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

QTreeWidgetItem* CLeftDirectoryTreeView::NavigateToPath(const QString& path)
{
    m_walking = true;
    QTreeWidgetItem* item = findItemForPath(path);
    QTreeWidgetItem* target = item;
    if (!item) {
        platform::messageBox(QStringLiteral("Path \"%1\" is not accessible").arg(path), QStringLiteral("Error"),
                             platform::MB_OK | platform::MB_ICONERROR);
        const QString nearest = nearestExistingFolder(path);
        target = nearest.isEmpty() ? nullptr : findItemForPath(nearest);
        if (!target)
            target = m_tree->computerItem();
    }
    for (QTreeWidgetItem* up = target ? target->parent() : nullptr; up; up = up->parent())
        up->setExpanded(true);
    m_tree->setCurrentItem(nullptr);
    m_walking = false;
    if (target) {
        m_tree->setCurrentItem(target);  // lists it once
        target->setExpanded(true);
        m_tree->scrollToItem(target, QAbstractItemView::PositionAtTop);
    }
    return item;
}

void CLeftDirectoryTreeView::showItemMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item || CFolderTreeCtrl::itemKind(item) == CFolderTreeCtrl::Placeholder)
        return;
    m_tree->setCurrentItem(item);
    const QString path = CFolderTreeCtrl::itemPath(item);
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Open"), this, [this, item] { m_tree->setCurrentItem(item); item->setExpanded(true); });
    if (!path.isEmpty()) {
        menu.addAction(QStringLiteral("Open in &File Manager"), this,
                       [path] { controls::openWithDefaultApplication(path); });
        menu.addAction(QStringLiteral("&Copy path"), this, [path] { QApplication::clipboard()->setText(path); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("R&efresh"), this, [this, item] { m_tree->RefreshTree(item); });
    menu.exec(m_tree->viewport()->mapToGlobal(pos));
}

}  // namespace tamvero::browser
