#include "app/foldertreesync.h"

#include "browser/ui/leftdirectorytreeview.h"
#include "platform/pathutil.h"

#include <QFileInfo>
#include <QTreeWidgetItem>

#include <algorithm>
#include <vector>

namespace tamvero::app {

using browser::CFolderTreeCtrl;

namespace {

bool hasBeenRead(const QTreeWidgetItem* item)
{
    return !(item->childCount() == 1
             && CFolderTreeCtrl::itemKind(item->child(0)) == CFolderTreeCtrl::Placeholder);
}

// True when `folder` is `path` or one of its ancestors.
bool isOnPath(const QString& folder, const QString& path)
{
    if (folder.isEmpty())
        return false;
    if (folder == u"/")
        return path.startsWith(u'/');
    return path == folder || path.startsWith(folder + u'/');
}

bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

// The item's read subfolders disagree with the disk: one of them is gone,
// or the next folder on the way to `path` exists without an item.
bool disagreesWithDisk(const QTreeWidgetItem* item, const QString& path)
{
    const QString folder = CFolderTreeCtrl::itemPath(item);
    QString next;
    if (path != folder) {
        const QString rest = path.mid(folder == u"/" ? 1 : folder.size() + 1);
        next = rest.section(u'/', 0, 0, QString::SectionSkipEmpty);
    }
    bool nextHasItem = next.isEmpty();
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (CFolderTreeCtrl::itemKind(child) != CFolderTreeCtrl::Folder)
            continue;
        if (!isFolder(CFolderTreeCtrl::itemPath(child)))
            return true;
        if (child->text(0) == next)
            nextHasItem = true;
    }
    return !nextHasItem && isFolder(platform::joinPath(folder, next));
}

}  // namespace

QString computerDisplayName(const CFolderTreeCtrl& tree)
{
    const QTreeWidgetItem* computer = tree.computerItem();
    return computer ? computer->text(0) : QStringLiteral("Computer");
}

bool isMyComputerText(const CFolderTreeCtrl& tree, const QString& text)
{
    return text.compare(computerDisplayName(tree), Qt::CaseInsensitive) == 0;
}

void syncFolderTreeWithFileSystem(CFolderTreeCtrl& tree, const QString& rawPath)
{
    if (rawPath.isEmpty())
        return;
    const QString path = platform::withoutTrailingSeparator(rawPath);

    // The read levels on the way to the path, with their depth.
    std::vector<std::pair<int, QTreeWidgetItem*>> levels;
    std::vector<std::pair<int, QTreeWidgetItem*>> pending;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        pending.emplace_back(0, tree.topLevelItem(i));
    while (!pending.empty()) {
        const auto [depth, item] = pending.back();
        pending.pop_back();
        if (!hasBeenRead(item))
            continue;
        const int kind = CFolderTreeCtrl::itemKind(item);
        const bool container = kind == CFolderTreeCtrl::Desktop || kind == CFolderTreeCtrl::Computer;
        const bool onPath = isOnPath(CFolderTreeCtrl::itemPath(item), path);
        if (onPath && kind != CFolderTreeCtrl::Desktop)
            levels.emplace_back(depth, item);
        if (onPath || container) {
            for (int c = 0; c < item->childCount(); ++c)
                pending.emplace_back(depth + 1, item->child(c));
        }
    }
    // Deepest first: reading a level again replaces the items below it,
    // which have been looked at by then.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, item] : levels) {
        if (disagreesWithDisk(item, path))
            tree.RefreshTree(item);
    }
}

}  // namespace tamvero::app
