#pragma once
// The file browser list: the upper right pane of the main window. It lists
// the folder the folder tree selects (or the volumes of "Computer"), one
// FileListItem per row, and fills the PDF columns of every ".pdf" file from
// reads on a thread pool as they arrive, so that a folder of many thousand
// files opens at once. Sorting, the file filter, the sort header and the
// model are the shared file-list core; the view adds the folder listing,
// navigation, the file commands and the build sources.
//
// Listing: a folder is listed, stat'ed and sorted on a worker thread (see
// BackgroundFolderListing); meanwhile the list shows its ".." row and the
// status text counts the entries found. The rows join the list in batches,
// one batch per turn of the event loop, so that the window keeps painting
// and taking input: sorted rows at once when the folder was listed quickly,
// else the rows in the order found, which take the listing's order at the
// end with the selection and the current row kept. A listing started while
// another runs cancels it; selecting a row by name, and a build of the
// folder's files (whenListed), wait for the listing without holding up the
// window. Sorting many rows runs on a worker thread (FileListCore).
//
// Navigation: the view never walks the tree itself; it asks the owner
// (navigateRequested) to go to a folder, and the folder tree then calls
// SetCurrentFolder + ListFolder / ListDrives.
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "browser/buildsources.h"
#include "browser/desktopapplications.h"
#include "browser/folderlisting.h"
#include "browser/typeahead.h"
#include "browser/shellinvokedialog.h"
#include "filelists/filebatchloader.h"
#include "filelists/filelistcore.h"
#include "platform/commandrouter.h"
#include "platform/profilestore.h"

class QMenu;

namespace tamvero::filelists {
class CFileFilterDialog;
class CSortHeaderCtrl;
}

namespace tamvero::browser {

class BackgroundFolderListing;
class PdfColumnReader;
class CRightFileListView;

// The list control: a report table that remembers whether it holds the
// keyboard focus (a popup menu opened from it does not take that away).
class CRightFileListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CRightFileListCtrl(CRightFileListView* view);
    bool HasFocus() const { return m_bHasFocus; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Dragging out: the selected rows' files as file URLs (copy only).
    void startDrag(Qt::DropActions supportedActions) override;
    // A file or folder dropped from elsewhere shows its folder.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrop(const QDropEvent& event) const;

    CRightFileListView* m_view;
    bool m_bHasFocus = false;
};

// The list's command numbers.
namespace browsercmd {
inline constexpr int Open = 1122;
inline constexpr int FileFilterOptions = 1092;
inline constexpr int PdfSettings = 1114;
inline constexpr int SelectAll = 32784;
inline constexpr int Refresh = 32785;
inline constexpr int BuildAll = 32786;
inline constexpr int BuildSelected = 32788;
inline constexpr int DeleteFiles = 32802;
inline constexpr int RenameFile = 32804;
inline constexpr int ViewIcons = 32824;
inline constexpr int ViewSmallIcons = 32826;
inline constexpr int ViewList = 32828;
inline constexpr int ViewDetails = 32830;
inline constexpr int RecursiveBuilding = 33786;
inline constexpr int OpenInFileManager = 20001;
inline constexpr int CopyPath = 20002;
inline constexpr int Properties = 20003;
inline constexpr int MoveUpMenu = 1094;
inline constexpr int MoveDownMenu = 1096;
inline constexpr int RemoveFromListMenu = 1098;
inline constexpr int MoveUp = 2024;
inline constexpr int MoveDown = 2025;
inline constexpr int RemoveFromList = 2026;
inline constexpr int ApplyFileFilter = 2027;
}  // namespace browsercmd

class CRightFileListView : public QWidget, public platform::CommandTarget, public FileBrowserSources {
    Q_OBJECT
public:
    // View mode codes as the profile stores them.
    static constexpr int kViewIcons = 32816;
    static constexpr int kViewSmallIcons = 32818;
    static constexpr int kViewList = 32820;
    static constexpr int kViewDetails = 32822;

    // startupMode decides whether this list serves the hand-off list (the
    // two list-mode starts, 1426 and 1428).
    CRightFileListView(int startupMode, platform::ProfileStore& profile, QWidget* parent = nullptr);
    ~CRightFileListView() override;

    CRightFileListCtrl* GetListCtrl() const { return m_ctrl; }
    bool HasFocus() const { return m_ctrl->HasFocus(); }
    filelists::FileListCore& core() { return *m_core; }
    filelists::CSortHeaderCtrl& GetSortHeaderCtrl() const { return *m_sortHeader; }

    // ---- Listing -------------------------------------------------------------
    void SetCurrentFolder(const QString& path) { m_strCurrentFolder = path; }
    QString GetCurrentFolder() const override { return m_strCurrentFolder; }
    // Replaces the rows by the folder's contents, which arrive from a
    // worker thread (isListing() until they all have); the PDF columns
    // follow.
    void ListFolder(const QString& folder);
    // A folder listing is running, or its rows are still joining the list
    // or taking their order.
    bool isListing() const { return m_listing; }
    // Runs `then` once every row of the running listing is in the list in
    // its order (at once when no listing runs): a build of the folder's
    // files needs every one of them. The window keeps answering meanwhile.
    // Nothing runs when the listing is replaced or dropped before it ends,
    // or once `context` has been destroyed.
    void whenListed(QObject* context, std::function<void()> then);
    // Replaces the rows by the volumes of "Computer".
    void ListDrives();
    void SetItemToSelect(const QString& path) { m_strItemToSelect = path; }
    QString GetItemToSelect() const { return m_strItemToSelect; }
    void SetListingOptions(const ListingOptions& options) { m_listingOptions = options; }
    // Reads of PDF columns still outstanding for the current listing.
    int pendingPdfReads() const;
    void setPdfInfoReader(filelists::PdfInfoReader reader);
    // Selects and shows the row of that name (row 0 when there is none);
    // while a listing runs, once it has ended, unless the user has picked
    // a row in the meantime.
    void SelectItemByName(const QString& name);
    // Selects row 0 when no row is selected (once the listing has ended).
    void SelectFirstRowUnlessSelected();

    // ---- View mode and settings ---------------------------------------------
    void LoadViewMode(const QString& section, const QString& prefix, int* mode);
    void SetViewMode(unsigned index);
    int GetViewMode() const { return m_viewMode; }
    void SaveSettings();
    void ShowPDFFilesOnly(bool pdfOnly);
    bool IsShowingPDFFilesOnly() const { return m_pdfFilesOnly; }
    int ShowFileFilterOptions();
    // The list's file filter dialog (its choices are the filter in force).
    const filelists::CFileFilterDialog& fileFilterDialog() const { return *m_dlgFileFilter; }

    // ---- Status figures ----------------------------------------------------
    int GetFileCount() const;
    int GetSelectedFileCount() const;
    QString totalFilesStatusText() const;
    QString selectedFilesStatusText() const;

    // ---- Build sources -------------------------------------------------------
    FileIndexList GetFileIndexList(bool all) const override;
    const filelists::FileListItem* GetFileListItem(int index) const override;
    QString GetEnabledExtensions() const override;
    bool RunRecursiveReading(bool all) override;
    int GetRecursiveFileCount() const override;
    const filelists::FileListItem* GetRecursiveFileListItem(int index) const override;
    void FreeRecursiveItems() override;
    // Runs the scan directly (the wait dialog's worker; also tests).
    // Answers false when cancelled.
    using ScanRunner = std::function<bool(CRightFileListView&, bool all)>;
    void setScanRunner(ScanRunner runner) { m_scanRunner = std::move(runner); }
    // The rows a selection scan starts from, in row order.
    std::vector<const filelists::FileListItem*> selectedRecords() const;
    void setRecursiveItems(filelists::FileListItems records) { m_recursive = std::move(records); }

    // ---- Hand-off list (list-mode starts) ---------------------------------
    bool ServesShellInvokeList() const { return m_servesShellInvokeList; }
    // Loads the hand-off list; false with a one-line reason when it is
    // missing or unreadable (or this list does not serve one).
    bool OpenShellInvokeFileList(const QString& path, QString* problem);
    const browser::CShellInvokeDialog& GetShellInvokeDialog() const { return m_shellInvoke; }

    // ---- Commands ------------------------------------------------------------
    bool onCommand(platform::CommandId id) override;
    bool onUpdateCommandUI(platform::CmdUI& ui) override;
    // Opens the row under the focus (file: default application; folder: navigate).
    void OpenFocusedRow();
    void UpOneLevel();
    void OnRefresh();
    void OnDeleteFiles();
    void OnRenameFile();
    // Renames the row under the focus to `newName` (the label edit's end).
    void RenameFocusedRow(const QString& newName);
    // Type-ahead: `text` typed now moves the selection (see TypeAheadSearch).
    void TypeAhead(const QString& text);
    TypeAheadSearch& typeAheadSearch() { return m_typeAhead; }
    // A dropped file or folder: shows the folder (a file's own folder).
    void OnDropPaths(const QStringList& paths);
    void showContextMenu(const QPoint& globalPos);
    QMenu* contextMenu();
    // Fills the "Open With" submenu for the row under the focus.
    void fillOpenWithMenu(QMenu* menu);
    // Opens the selected files (the ".." row left out) with an application.
    bool OpenSelectionWith(const DesktopApplication& application);
    // Asks for any of the desktop's applications and opens the selection with it.
    bool OpenSelectionWithOtherApplication();
    void ShowProperties();
    // Whether the owner builds subfolders recursively (command 33786 is
    // the owner's switch; the context menu item shows it checked).
    void setRecursiveBuildingState(std::function<bool()> state) { m_recursiveBuildingState = std::move(state); }

    // ---- Seams for tests ---------------------------------------------------
    // How long a listing runs before its rows show in the order found.
    void setListingStreamAfterMs(int ms);
    void setOpener(std::function<bool(const QString&)> opener) { m_open = std::move(opener); }
    // Asks the new name for a row (empty: cancelled).
    void setRenamePrompt(std::function<QString(const QString& oldName)> prompt) { m_renamePrompt = std::move(prompt); }
    // Asks whether the paths may go to the trash.
    void setTrashConfirm(std::function<bool(const QStringList&)> confirm) { m_trashConfirm = std::move(confirm); }
    // The applications offered for a file (default: the desktop's).
    using ApplicationsProvider = std::function<std::vector<DesktopApplication>(const QString& path)>;
    void setApplicationsProvider(ApplicationsProvider provider) { m_applications = std::move(provider); }
    // Asks for an application to open the selection with, named by `files`
    // (default: the application chooser over all the desktop's applications).
    using ApplicationChooser = std::function<std::optional<DesktopApplication>(const QString& files)>;
    void setApplicationChooser(ApplicationChooser chooser) { m_applicationChooser = std::move(chooser); }
    // Starts one process (default: detached, never through a shell).
    void setLauncher(std::function<bool(const LaunchCommand&)> launcher) { m_launcher = std::move(launcher); }
    // Shows the properties window of a row (default: a modal window).
    void setPropertiesPresenter(std::function<void(const filelists::FileListItem&, bool volume)> presenter)
    {
        m_propertiesPresenter = std::move(presenter);
    }

Q_SIGNALS:
    // The list wants the folder tree to go to a folder (empty: "Computer").
    void navigateRequested(const QString& path);
    // A click, key release or listing: the status figures may have changed.
    void statusFiguresChanged();
    // The user worked in this list (it is the build source again).
    void activated();
    void buildRequested(bool all);
    void pdfSettingsRequested();
    void recursiveBuildingToggled();
    // A listing has started (its rows follow).
    void folderListed(const QString& folder);
    // Every row of the folder's listing is in the list.
    void listingFinished(const QString& folder);
    // Subfolders of this folder were renamed: trees showing it read it again.
    void subfoldersChanged(const QString& folder);
    // The view mode or the filter criteria changed (what SaveSettings writes).
    void settingsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class CRightFileListCtrl;
    void showRows(filelists::FileListItems rows, bool applyFilter);
    // Empties the list and drops a running listing and its PDF reads.
    void clearListing();
    void onRowsDelivered(quint64 generation, bool complete);
    void addListedRows();
    // Rows that streamed in arrival order take the listing's order.
    void showListedOrder();
    // Every row is in: once the rows have their order, the listing ends.
    void finishListing();
    // A column header click or sort command. The sort of a list of one row
    // or none does nothing, so while a listing has not brought its first
    // rows yet the click waits for them: it counts once more than one row
    // shows (the end of the listing then sorts every row by it).
    void sortByColumn(int column);
    void applyWaitingSortClicks();
    void endListing();
    // The wait cursor while a listing or a sort runs.
    void updateBusyCursor();
    void applyPendingSelection();
    // The user picked a row: a selection waiting for the listing is dropped.
    void forgetPendingSelection();
    void startPdfReads();
    void applyPdfInfo(quint64 generation, int key, const filelists::PdfInfoTexts& texts);
    const filelists::FileListItem* focusedRecord() const;
    bool hasRowOtherThanParent() const;
    std::vector<const filelists::FileListItem*> selectedRecordsWithoutParent() const;
    void showProperties(const filelists::FileListItem& item);
    QStringList selectedPathsWithoutParent() const;

    platform::ProfileStore& m_profile;
    std::unique_ptr<filelists::FileListCore> m_core;
    CRightFileListCtrl* m_ctrl;
    filelists::CSortHeaderCtrl* m_sortHeader;
    std::unique_ptr<filelists::CFileFilterDialog> m_dlgFileFilter;
    std::unique_ptr<PdfColumnReader> m_pdfReader;
    quint64 m_pdfGeneration = 0;
    QTimer m_repaint;  // coalesces the PDF results into one repaint per tick

    std::unique_ptr<BackgroundFolderListing> m_lister;
    quint64 m_listingGeneration = 0;
    bool m_listing = false;
    int m_listingSortColumn = -1;  // the sort the worker applied
    int m_listingSortDirection = -1;
    std::vector<int> m_sortClicksWaiting;  // columns clicked before the listing's rows came
    filelists::FileListItems m_arrived;  // the listed rows not yet in the list
    std::size_t m_arrivedNext = 0;
    std::size_t m_firstEntry = 0;  // m_items' first entry (after the ".." row)
    bool m_listingComplete = false;
    std::vector<int> m_listedOrder;  // see BackgroundFolderListing::takeOrder
    QTimer m_addRows;          // adds the next batch of arrived rows
    QTimer m_listingProgress;  // the status text's count while the worker lists
    std::optional<QString> m_selectWhenListed;
    bool m_selectFirstWhenListed = false;
    bool m_filterWhenListed = false;  // the filter command came while rows were arriving
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_whenListed;

    filelists::FileListItems m_items;  // the current listing's records
    filelists::FileListItems m_recursive;
    QString m_strCurrentFolder;
    QString m_strItemToSelect;
    ListingOptions m_listingOptions;
    bool m_showingDrives = false;

    QString m_viewSection;
    QString m_viewPrefix;
    int m_viewMode = kViewDetails;
    bool m_pdfFilesOnly = false;

    bool m_servesShellInvokeList;
    browser::CShellInvokeDialog m_shellInvoke;

    platform::CommandMap m_commands;
    QMenu* m_menu = nullptr;
    ScanRunner m_scanRunner;
    std::function<bool(const QString&)> m_open;
    std::function<bool()> m_recursiveBuildingState;
    std::function<QString(const QString&)> m_renamePrompt;
    std::function<bool(const QStringList&)> m_trashConfirm;
    ApplicationsProvider m_applications;
    ApplicationChooser m_applicationChooser;
    std::function<bool(const LaunchCommand&)> m_launcher;
    std::function<void(const filelists::FileListItem&, bool)> m_propertiesPresenter;
    TypeAheadSearch m_typeAhead;
};

}  // namespace tamvero::browser
