#pragma once
// The folder list of the document-info finder: the folders, and mounted
// volumes, that a search walks. Rows are folders only, two columns (the full
// path and the last modification), menu 1243. Dropped folders are added,
// dropped files ignored; "&Add folders" asks for one folder. A volume's
// mount point is a drive row with the volume's icon.
//
// A folder is listed once: entries are compared after normalising ("." and
// ".." resolved, closing "/" dropped), case-sensitively; removed rows still
// count until the list is cleared (Restore brings them back).
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "filelists/ui/dragdropfilelistview.h"
#include "platform/shellservices.h"

namespace tamvero::tools::ui {

const filelists::ListProfile& finderFolderListProfile();

class CDragDropFileListCtrlForPDFDocInfoFinderAdvancedFindInFolderList : public filelists::DragDropListCtrl {
public:
    using DragDropListCtrl::DragDropListCtrl;

protected:
    void dropEvent(QDropEvent* event) override;
};

class CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList
    : public filelists::TypedListView<CDragDropFileListCtrlForPDFDocInfoFinderAdvancedFindInFolderList> {
public:
    explicit CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList(QWidget* parent = nullptr);

    // Adds one row for the folder; false when it is empty, already listed
    // or cannot be listed.
    bool AddFolder(const QString& path);
    // Adds the dropped folders (files and listed folders are passed over);
    // answers the number of rows added.
    int AddDroppedPaths(const QStringList& paths);
    bool IsFolderListed(const QString& path) const;
    // The listed folders in row order.
    QStringList folderPaths() const;

    bool onCommand(platform::CommandId id) override;

    // The volume list drive rows are recognised by (mountedVolumes by default).
    void setVolumeSource(std::function<std::vector<platform::VolumeInfo>()> source)
    {
        m_volumes = std::move(source);
    }
    // "&Add folders": asks for a folder (a CFolderDialog by default).
    void setAddFolderChooser(std::function<QString(QWidget*)> chooser) { m_chooseAddFolder = std::move(chooser); }

private:
    int addRows(const QStringList& paths);
    void OnAddFolder();

    std::function<std::vector<platform::VolumeInfo>()> m_volumes;
    std::function<QString(QWidget*)> m_chooseAddFolder;
    QSet<QString> m_listedKeys;  // folderKey of every record in the store
    // The kind of each drive row, by its path; drive rows show the volume's
    // icon, every other row the folder icon.
    QHash<QString, platform::VolumeKind> m_driveKinds;
};

}  // namespace tamvero::tools::ui
