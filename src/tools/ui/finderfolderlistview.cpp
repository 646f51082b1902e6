/*
 * Defines the finder's folder list: its list profile, a control that routes drops to the enclosing
 * view, and a view that lists each folder once. Every addition, whether from a drop, AddFolder or
 * the add-folder command, goes through addRows. addRows skips paths whose folderKey is already in
 * m_listedKeys, builds rows with makeFolderRow, and records the volume kind of drive rows for
 * their icons. m_listedKeys and m_driveKinds are emptied only by Clear list or when addRows finds
 * the list empty, so removed rows keep blocking their folders until then.
 */
#include "tools/ui/finderfolderlistview.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "controls/folderdialog.h"
#include "controls/shellui.h"
#include "platform/messagebox.h"
#include "tools/docinfofinderfolders.h"

namespace tamvero::tools::ui {

using namespace filelists;

const ListProfile& finderFolderListProfile()
{
    // The profile keeps a pointer to this sort state, so both live for the whole program.
    static SortState state(2);
    // The profile is built on the first call only; every folder list shares this one object.
    static const ListProfile profile = [] {
        auto entry = [](int command, const char16_t* text) {
            return MenuEntry{command, QString::fromUtf16(text), {}};
        };
        // A default MenuEntry serves as the separator between menu groups.
        const MenuEntry separator{};
        ListProfile p;
        p.className = QStringLiteral("CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList");
        p.controlId = 109;
        p.menuId = 1243;
        // Rows are named by their full path, so the Name column shows it.
        p.columns = {{ColumnContent::Name, QStringLiteral("Name"), 300},
                     {ColumnContent::Modified, QStringLiteral("Last Modified"), 160}};
        p.menu = {entry(cmd::AddFolders, u"&Add folders\tCtrl+D"),
                  separator,
                  entry(cmd::OpenFile, u"&Open"),
                  entry(cmd::SelectAll, u"Select &all\tCtrl+A"),
                  entry(cmd::InvertSelection, u"Invert selection\tCtrl+W"),
                  separator,
                  entry(cmd::MoveUp, u"Move &up\tCtrl+1"),
                  entry(cmd::MoveDown, u"Move &down\tCtrl+2"),
                  entry(cmd::RemoveFromList, u"&Remove from list\tCtrl+R"),
                  entry(cmd::RestoreFileList, u"R&estore folder list\tF5"),
                  separator,
                  entry(cmd::ClearList, u"C&lear list\tCtrl+L")};
        p.commands = {cmd::AddFolders, cmd::OpenFile,       cmd::SelectAll,       cmd::InvertSelection,
                      cmd::MoveUp,     cmd::MoveDown,       cmd::RemoveFromList,  cmd::RestoreFileList,
                      cmd::ClearList,  cmd::FileFilterOptions};
        p.ownsRecords = true;
        p.acceptsDrops = true;
        p.fixedPdfFilter = true;  // folder rows always pass it
        p.setsRotation = false;
        p.paintsFrame = true;
        p.addFolderTitle = QStringLiteral("Select folder");
        p.sortState = &state;
        return p;
    }();
    return profile;
}

// Walks up the parents to the nearest folder view, so the control works at any nesting depth.
// Drops without URLs, drops with no view above, and drags started from this control are ignored.
// Non-local URLs are skipped, and the remaining paths go to AddDroppedPaths.
void CDragDropFileListCtrlForPDFDocInfoFinderAdvancedFindInFolderList::dropEvent(QDropEvent* event)
{
    CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList* view = nullptr;
    for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget())
        view = dynamic_cast<CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList*>(w);
    if (!view || !event->mimeData() || !event->mimeData()->hasUrls() || event->source() == this) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile());
    }
    // The drop is accepted as a copy, so the drag source keeps its items.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    view->AddDroppedPaths(paths);
}

// m_volumes defaults to the platform's mounted-volume list. The decoration provider looks each
// row's path up in m_driveKinds, so the icons follow what addRows recorded.
CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::
    CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList(QWidget* parent)
    : TypedListView(finderFolderListProfile(), parent), m_volumes(&platform::mountedVolumes)
{
    core().model()->setDecorationProvider([this](const FileListItem& item) -> QVariant {
        const auto drive = m_driveKinds.constFind(item.pszFullPath);
        return drive != m_driveKinds.constEnd() ? controls::volumeIcon(*drive) : controls::folderIcon();
    });
}

// With no rows the answer is false, even if m_listedKeys still holds keys from earlier rows.
bool CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::IsFolderListed(const QString& path) const
{
    // The store only grows until it is freed as a whole.
    return core().GetItemCount() > 0 && m_listedKeys.contains(folderKey(path));
}

QStringList CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::folderPaths() const
{
    QStringList paths;
    for (const FileListItem* row : GetItemPointers())
        paths.push_back(row->pszFullPath);
    return paths;
}

// The volumes are fetched once per batch. An empty list resets the keys and drive kinds first, so
// folders whose rows have all gone can be added again. Keys are inserted as each row is built, so
// a repeat later in the same batch is caught. Example: for an existing folder /a, the batch {"/a",
// "/a/", ""} gives one row; the empty path is skipped, and "/a/" has the same key as "/a".
int CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::addRows(const QStringList& paths)
{
    const std::vector<platform::VolumeInfo> volumes = m_volumes ? m_volumes() : std::vector<platform::VolumeInfo>{};
    if (core().GetItemCount() == 0) {
        m_listedKeys.clear();
        m_driveKinds.clear();
    }
    FileListItems rows;
    for (const QString& path : paths) {
        // Also a folder given twice in one batch gives one row.
        if (path.isEmpty() || m_listedKeys.contains(folderKey(path)))
            continue;
        FileListItemPtr row = makeFolderRow(path, volumes);
        if (!row)
            continue;
        // Rows that volumeAt matches to a volume record its kind, for the drive icon.
        if (const auto volume = volumeAt(row->pszFullPath, volumes))
            m_driveKinds.insert(row->pszFullPath, volume->kind);
        m_listedKeys.insert(folderKey(row->pszFullPath));
        rows.push_back(std::move(row));
    }
    const int added = static_cast<int>(rows.size());
    // Nothing is committed when no path was new; the answer is then 0.
    if (added > 0)
        core().commitBatch(std::move(rows));
    return added;
}

bool CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::AddFolder(const QString& path)
{
    // True only when this one path became a new row.
    return addRows({path}) == 1;
}

int CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::AddDroppedPaths(const QStringList& paths)
{
    // Dropped files are passed over: only folders become rows.
    return addRows(paths);
}

// An injected chooser replaces the folder dialog when set. A cancelled dialog leaves chosen empty,
// and CheckFolderEntry decides whether the choice is added.
void CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::OnAddFolder()
{
    QString chosen;
    if (m_chooseAddFolder) {
        chosen = m_chooseAddFolder(this);
    } else {
        controls::CFolderDialog dialog(QStringLiteral("Select folder"), QString(), this,
                                       controls::BIF_RETURNONLYFSDIRS | controls::BIF_EDITBOX |
                                           controls::BIF_NEWDIALOGSTYLE);
        if (dialog.DoModal() == platform::IDOK)
            chosen = dialog.GetFolderPath();
    }
    if (const auto folder = CheckFolderEntry(chosen))
        AddFolder(*folder);
}

// AddFolders is handled here without the base class. Clear list runs the base first and then drops
// the keys and drive kinds, so cleared folders can be listed again. Other commands, such as
// removing rows, leave the keys in place.
bool CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList::onCommand(platform::CommandId id)
{
    if (id == cmd::AddFolders) {
        OnAddFolder();
        return true;
    }
    const bool handled = TypedListView::onCommand(id);
    if (id == cmd::ClearList) {
        m_listedKeys.clear();
        m_driveKinds.clear();
    }
    return handled;
}

}  // namespace tamvero::tools::ui
