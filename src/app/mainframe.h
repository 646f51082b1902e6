#pragma once
// The program's main window: the folder tree and the file browser list side
// by side above the drag-and-drop build list, a status bar, the tray icon,
// and the PDF settings and tools sheets that live as long as the window.
//
// The window keeps its placement and a few switches in the profile: read at
// start (the placement and the shell-integration state only in a normal
// start, and written only when they were read), written soon after each
// change (WriteWindowState) and again by the close path.
//
// Commands reach the window through the command router: the window is one
// target of the chain (commandTarget()); it handles the commands its own
// parts need (settings, build hook, tray, About, Exit, row layout).
#include "app/drivelist.h"
#include "app/panefocuscycle.h"
#include "app/settingssheet.h"
#include "app/windowplacement.h"
#include "controls/systemtray.h"
#include "platform/commandrouter.h"
#include "platform/desktopopener.h"
#include "platform/profilestore.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace tamvero::controls {
class CommandActions;
}

namespace tamvero::filelists {
class CDragDropFileListView;
}

namespace tamvero::engine {
struct ToolJobInput;
}

namespace tamvero::tools::ui {
class CPDFSearchDialog;
class CPDFToolsPropertySheet;
}

namespace tamvero::browser {
class CLeftDirectoryTreeView;
class CRightFileListView;
}

namespace tamvero::app {

using browser::CLeftDirectoryTreeView;
using browser::CRightFileListView;
using filelists::CDragDropFileListView;
class CDragDropSplitterWnd;
class CHelpWindow;
class MainFrameToolBars;
class CMainSplitterWnd;
class CMainStatusBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Which file list was active last (GetLastActiveFileList).
    static constexpr int kFileBrowserList = 1536;
    static constexpr int kBuildList = 1538;
    // Splitter ids of GetSplitterById.
    static constexpr int kOuterSplitterId = 1528;
    static constexpr int kInnerSplitterId = 1530;
    // The tray icon's id, which also names its menu.
    static constexpr int kTrayIconId = 22883;

    // Commands handled here.
    enum Command : int {
        kCmdBuild = 1042,
        kCmdBuildAll = 1110,
        kCmdBuildSelected = 1112,
        kCmdBuildScopeAll = 32786,
        kCmdBuildScopeSelected = 32788,
        kCmdToggleRecursiveBuilding = 33786,
        kCmdPDFSettings = 1044,
        kCmdSettingsMenu = 1114,
        kCmdReproportionRows = 1214,
        kCmdTrayRestore = 22884,
        kCmdTrayMinimise = 22885,
        kCmdTrayExit = 22886,
        kCmdTrayAbout = 22887,
        kCmdLoadSettings = 1116,
        kCmdSaveSettings = 1118,
        kCmdHelpContents = 1100,
        kCmdShellIntegrationOn = 33788,
        kCmdShellIntegrationOff = 33790,
        kCmdSearchPDF = 32789,
        kCmdUp = 1008,
        kCmdUpMenu = 1090,
        kCmdShowFolders = 1010,
        kCmdShowFoldersMenu = 1108,
        kCmdFullMode = 1220,
        kCmdFileBrowserOnly = 1208,
        kCmdBuildListOnly = 1218,
        kCmdToggleBottomRow = 1210,
        kCmdToggleTopRow = 1212,
        kCmdShowBothRows = 1216,
        kCmdDeleteFiles = 32802,
        kCmdStatusBar = 59393,
        kCmdToolBarLoadSettings = 3030,
        kCmdToolBarSaveSettings = 3032,
        kCmdToolBarHelp = 1046,
        kCmdToolBarRefresh = 1018,
        kCmdToolBarSearchPDF = 1918,
        kCmdToolBarPDFOnly = 1928,
        kCmdToolBarViews = 1012,
        kCmdToolBarSort = 1014,
        kCmdToolBarFilter = 1016,
        kCmdGo = 1060,
        kCmdDriveFirst = 3000,
        kCmdDriveLast = 3128,
        kCmdToolBarMoveUp = 1034,
        kCmdToolBarMoveDown = 1036,
        kCmdToolBarRemove = 1038,
        kCmdMoveUpMenu = 1094,
        kCmdMoveDownMenu = 1096,
        kCmdRemoveMenu = 1098,
        // The file browser list's own commands that the frame sends on.
        kCmdListMoveUp = 2024,
        kCmdListMoveDown = 2025,
        kCmdListRemove = 2026,
        kCmdListApplyFilter = 2027,
        kCmdToolMerger = 3130,
        kCmdToolSplitter = 3132,
        kCmdToolPageExtractor = 3134,
        kCmdToolPageRemover = 3135,
        kCmdToolDocInfoFinder = 3138,
        kCmdAppAbout = 57664,
        kCmdAppExit = 57665,
    };

    // The job engine's build routine: builds every listed file (all) or the
    // selected ones; answers false when no build could run.
    using BuildRunner = std::function<bool(CMainFrame& frame, bool all)>;

    // Builds the hidden window. startupMode is known before the panes are
    // made (the file browser list serves the hand-off list in the list
    // modes). An empty sheetFactory uses the full settings sheet.
    CMainFrame(int startupMode, platform::ProfileStore& profile, platform::CommandRouter& router,
               const PDFSettingsSheetFactory& sheetFactory = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    int GetStartupMode() const { return m_startupMode; }

    // Panes and parts (owned by the window).
    CMainSplitterWnd* GetMainSplitterWnd() const { return m_innerSplitter; }
    // kOuterSplitterId: the outer splitter; any other id: the inner one.
    QWidget* GetSplitterById(int id) const;
    CDragDropSplitterWnd* GetDragDropSplitterWnd() const { return m_outerSplitter; }
    CLeftDirectoryTreeView* GetLeftDirectoryTreeView() const { return m_treeView; }
    CRightFileListView* GetRightFileListView() const { return m_fileListView; }
    CDragDropFileListView* GetDragDropFileListView() const { return m_buildListView; }
    PDFSettingsSheet* GetPDFSettingsPropertySheet() const { return m_settingsSheet.get(); }
    // The PDF tools window: one for the window's lifetime, without an owner
    // (it stays usable while a build runs). Made when first asked for: a
    // start that never shows it (a list mode) does not pay for its pages.
    tools::ui::CPDFToolsPropertySheet* GetPDFToolsPropertySheet();
    // Shows the tools window with that tab (CPDFToolsPropertySheet::Page).
    void ShowToolsPage(int page);
    // What every tool job takes from the program's settings as it starts:
    // the fallback owner password.
    void PrepareToolJobInput(engine::ToolJobInput& input) const;
    platform::ProfileStore& GetProfile() const { return m_profile; }
    // "Search PDF (Find in Current Folder)" over the file browser list's
    // rows (command 32789, Ctrl+F in that list); one for the window's
    // lifetime, so its field and text stay from one search to the next.
    // Made when first asked for: a list start never searches.
    tools::ui::CPDFSearchDialog* GetPDFSearchDialog();
    // The three toolbars on the rebar.
    MainFrameToolBars& GetToolBars() const { return *m_toolBars; }
    void OnSearchPDF();
    // Lists a folder in the folder tree and the file browser list; the
    // empty path is the Computer level.
    void NavigateTo(const QString& path);
    // Go (1060): the address bar's text; a path that does not exist (also
    // an empty text) asks Retry or Cancel until it exists or the user
    // cancels; "Computer" (any case) lists the Computer level.
    void OnGo();

    // The drive list of the Go button's drop-down (the mounted volumes).
    // BuildDriveList reads the volumes again and answers the entry count;
    // the accessors answer empty values for an index outside the list.
    int BuildDriveList(bool largeIcons);
    int GetDriveCount() const { return m_drives.count(); }
    QString GetDriveDisplayName(int i) const { return m_drives.GetDriveDisplayName(i); }
    QString GetDriveRootPath(int i) const { return m_drives.GetDriveRootPath(i); }
    QString GetDriveTypeName(int i) const { return m_drives.GetDriveTypeName(i); }
    int GetDriveIconIndex(int i) const { return m_drives.GetDriveIconIndex(i); }
    int GetDriveAttributes(int i) const { return m_drives.GetDriveAttributes(i); }
    std::uint64_t GetDriveTotalBytes(int i) const { return m_drives.GetDriveTotalBytes(i); }
    // Where the drive list reads its volumes (tests give a fixed list).
    void SetVolumeSource(DriveList::VolumeSource source) { m_drives.setVolumeSource(std::move(source)); }
    // Navigates the folder tree and the file browser list to drive entry i;
    // an index outside the list does nothing.
    void OnGoToDrive(int i);
    // The Go button's drop-down menu, filled from the drive list (built
    // with small icons first when it is empty) each time it opens.
    QMenu* GetDriveMenu() const { return m_driveMenu; }
    void FillDriveMenu();
    CMainStatusBar* GetStatusBar() const { return m_statusBar; }
    controls::CSystemTray& GetSystemTray() { return m_tray; }
    QIcon GetBuildTrayIcon() const;

    // 1536 (file browser list; also at start) or 1538 (build list): the
    // list that had the keyboard focus when the window was last deactivated.
    static int GetLastActiveFileList();
    // Back to the start value (each test starts a fresh "process").
    static void ResetLastActiveFileList();

    // The window's link in the command chain, and its menu actions.
    platform::CommandTarget& commandTarget();
    controls::CommandActions& commandActions() { return *m_actions; }
    platform::CommandRouter& commandRouter() { return m_router; }

    // Saved window state. The loads remember section and prefix; the saves
    // write nothing until one of the loads has run.
    WindowPlacement LoadWindowPlacement(const QString& section, const QString& prefix);
    void SaveWindowPlacement(const QString& prefix);
    void LoadShellIntegrationState(const QString& section, const QString& prefix);
    void SaveShellIntegrationState(const QString& prefix);
    // Writes the folder toolbar's two switches.
    void SaveToolBarStates();
    // Writes everything the window keeps in the profile but the settings
    // pages: toolbar switches and layouts, the address-bar history (once it
    // changed, and always in the close path), the file browser list's
    // filter and view mode, the shell-integration state and the placement
    // (these two only when their loads ran), and the tools window's switch. Runs soon after each change of these
    // (kStateWriteDelayMs, changes meanwhile go with it) and in the close
    // path, so the profile's write-behind has them on disk within about a
    // second and a killed program loses nothing the user set.
    void WriteWindowState();
    static constexpr int kStateWriteDelayMs = 100;
    // A commit point (settings sheet confirmed, settings file loaded, a
    // list-mode build's General values put back): every settings page's
    // committed values and every other change reach the profile file now.
    void CommitSettings();
    bool IsShellIntegrationEnabled() const { return m_shellIntegrationEnabled != 0; }

    // Shows the window with a placement read by LoadWindowPlacement: the
    // centred default size when it has no rectangle, else the rectangle
    // (moved onto a screen when it lies on none; only its size where the
    // desktop does not let programs place windows) and maximised or
    // restored as stored. A window stored minimised opens restored.
    void ShowWithPlacement(const WindowPlacement& placement);

    // Layout modes (1220 full, 1208 file browser only, 1218 build list
    // only): the matching switch is on; not stored.
    bool IsFullMode() const { return m_fullMode; }
    bool IsFileBrowserOnly() const { return m_fileBrowserOnly; }
    bool IsBuildListOnly() const { return m_buildListOnly; }

    // The folder tree pane (column 0 of the inner splitter).
    void ShowFolderTree(bool show);
    bool IsFolderTreeShown() const;
    // The folder toolbar's "Show PDF Files" switch: turning it sets the file
    // browser list's filter to PDF files only, or to all files.
    void SetShowPDFFilesOnly(bool pdfOnly);
    // The switch's checked state as the profile kept it, at start-up only.
    // The filter stays the one the file browser list loaded from the
    // profile: it is what the switch (or the filter dialog) set last.
    void RestoreShowPDFFilesSwitch(bool checked) { m_showPdfFilesOnly = checked; }
    bool IsShowingPDFFilesOnly() const { return m_showPdfFilesOnly; }

    // The build routine. In the list-mode starts the window closes when it
    // ends (lastBuildRan() tells whether a build could run).
    void SetBuildRunner(BuildRunner runner) { m_buildRunner = std::move(runner); }
    bool BuildFilesToPDF(bool all);
    bool IsBuildRunning() const { return m_buildRunning; }
    bool HasBuildRunner() const { return bool(m_buildRunner); }
    // Recursive building (command 33786): off at every start, never stored.
    bool IsRecursiveBuildingEnabled() const { return m_recursiveBuilding; }
    // The Build button's scope (commands 32786 and 32788): all files at start.
    bool IsBuildScopeAll() const { return m_buildAll; }
    bool lastBuildRan() const { return m_lastBuildRan; }

    // Keeps the outer rows' proportion: the one of the last bar release,
    // else 3:1 (command 1214, run after every resize).
    void OnReproportionRows();
    // Row commands of the layout modes (1212, 1210, 1216).
    void OnToggleTopRow();
    void OnToggleBottomRow();
    void OnShowBothRows();
    // Rebar bands 1 to 3 (folder toolbar, address bar, Go button); the PDF
    // build toolbar always stays.
    void ShowNavigationBands(bool show);

    // Shows the file browser list's totals and selection figures in the
    // status bar's two panes.
    void UpdateStatusFigures();

    // Runs the file-manager extension's helper with these arguments and
    // answers whether it succeeded (exit code 0); tests replace it.
    using ShellExtensionRunner = std::function<bool(const QStringList& arguments, QString* problem)>;
    void SetShellExtensionRunner(ShellExtensionRunner runner) { m_shellExtRunner = std::move(runner); }
    // Registers (on) or unregisters the extension; the switch changes only
    // when the helper succeeded.
    bool SetShellIntegration(bool on);
    // Loads or saves a settings file chosen with the file dialog.
    void OnLoadSettings();
    void OnSaveSettings();
    // Opens the user guide with the desktop's opener; when that cannot show
    // it (no opener, or the opener reports a failure), the guide opens in
    // the program's own help window. "Can't find help file." only when the
    // guide is missing. helpFilePath: help/index.html beside the program,
    // else the installed copy in the data folder.
    void OnHelpContents();
    // The program's own help window (null until the guide needed it).
    CHelpWindow* GetHelpWindow() const { return m_helpWindow; }
    static QString helpFilePath();

    // True once the window has been shown in this process.
    bool WasEverShown() const { return m_everShown; }
    // True once the close path has run.
    bool IsClosed() const { return m_closed; }

Q_SIGNALS:
    // The close path has run; the window is hidden and its state written.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The toolbar rows' free area offers the rebar's menu; the widget
    // set's own toolbar menu is never shown.
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }
    // Tab and Shift+Tab anywhere in the window move between its panes.
    bool focusNextPrevChild(bool next) override;

private:
    void createTrayIcon();
    void createClient();
    void createMenus();
    void registerCommands();
    void onFocusChanged(QWidget* old, QWidget* now);
    void onActivated();
    void onDeactivated();
    void onMinimized();
    void OnPDFSettings();
    void OnBuild();
    void OnTrayMinimise();
    void OnTrayRestore();
    void OnAppAbout();
    QRect centredDefaultGeometry() const;
    void connectAddressBar();
    // The panes in their Tab order: address bar, folder tree, build list,
    // file browser list.
    void setUpPaneFocusCycle();
    // The address bar's field shows the folder that the lists show (after
    // a typed path that was not accessible).
    void showListedFolderInAddressBar();
    // Runs WriteWindowState soon (kStateWriteDelayMs); a write already due
    // takes this change too.
    void scheduleStateWrite();
    void watchKeptState();
    // The Folders button (1010) and "Show folders tree" (1108) take the
    // pane's state.
    void refreshFolderTreeActions();
    // The "Show Folders" first-show rule: true until the command has shown
    // the tree once in this process.
    bool isFirstFolderTreeShow() const;
    void setFolderTreeShown();

    int m_startupMode;
    platform::ProfileStore& m_profile;
    platform::CommandRouter& m_router;
    std::unique_ptr<platform::CommandMap> m_commands;
    std::unique_ptr<controls::CommandActions> m_actions;

    CMainStatusBar* m_statusBar = nullptr;
    CMainSplitterWnd* m_innerSplitter = nullptr;
    CDragDropSplitterWnd* m_outerSplitter = nullptr;
    CLeftDirectoryTreeView* m_treeView = nullptr;
    CRightFileListView* m_fileListView = nullptr;
    CDragDropFileListView* m_buildListView = nullptr;
    std::unique_ptr<PDFSettingsSheet> m_settingsSheet;
    // Null until GetPDFToolsPropertySheet() makes it.
    std::unique_ptr<tools::ui::CPDFToolsPropertySheet> m_toolsSheet;
    // Null until GetPDFSearchDialog() makes it.
    tools::ui::CPDFSearchDialog* m_searchDialog = nullptr;
    CHelpWindow* m_helpWindow = nullptr;
    std::unique_ptr<MainFrameToolBars> m_toolBars;
    controls::CSystemTray m_tray;
    QMenu* m_trayMenu = nullptr;

    // Saved-state section and prefix, set by the two loads.
    QString m_savedStateSection;
    QString m_savedStatePrefix;
    WindowPlacement m_placement;
    int m_shellIntegrationEnabled = 1;
    int m_shellIntegrationDisabled = 0;
    bool m_showPdfFilesOnly = false;
    int m_treeWidthBeforeHide = 0;
    bool m_fullMode = true;
    bool m_fileBrowserOnly = false;
    bool m_buildListOnly = false;
    int m_topHeightBeforeHide = 0;
    bool m_folderTreeShownOnce = false;  // without an application object
    DriveList m_drives;
    QMenu* m_driveMenu = nullptr;
    PaneFocusCycle m_paneCycle;
    QTimer m_stateWriteTimer;
    bool m_addressHistoryChanged = false;

    BuildRunner m_buildRunner;
    ShellExtensionRunner m_shellExtRunner;
    platform::DesktopOpener* m_desktopOpener = nullptr;
    bool m_buildAll = true;
    bool m_recursiveBuilding = false;
    bool m_buildRunning = false;
    bool m_lastBuildRan = false;

    // The list that holds the keyboard focus among the two (0: neither).
    int m_focusedList = 0;
    bool m_everShown = false;
    bool m_closed = false;
};

}  // namespace tamvero::app
