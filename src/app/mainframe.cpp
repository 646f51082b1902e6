/*
 * Assembles the main window and holds the state the window keeps. Construction builds, in order,
 * the settings sheet, a command map added to the router, the tray menu, the status bar, the two
 * splitters with the folder tree, file browser list and build list, the menus, the toolbars, the
 * address bar and the pane focus cycle. Most toolbar buttons and menu items send commands through
 * the router to handlers in the map, and many simply forward to another command number. Changes to
 * kept state start a single-shot timer that writes everything in one go. closeEvent runs that
 * write once more and marks the window closed.
 */
#include "app/mainframe.h"

#include "app/aboutdlg.h"
#include "app/appicons.h"
#include "app/dragdropsplitterwnd.h"
#include "app/foldertreesync.h"
#include "app/helpwindow.h"
#include "app/settingssheethost.h"
#include "app/startphases.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "app/mainframetoolbars.h"
#include "app/mainsplitterwnd.h"
#include "app/mainstatusbar.h"
#include "app/startupmode.h"
#include "app/tamveromanagerapp.h"
#include "browser/statustexts.h"
#include "browser/ui/leftdirectorytreeview.h"
#include "browser/ui/rightfilelistview.h"
#include "controls/commandactions.h"
#include "controls/pathedit.h"
#include "controls/listscrolling.h"

#include "controls/folderdialog.h"
#include "engine/pdfsourceopener.h"
#include "engine/tooljobs.h"
#include "platform/appidentity.h"
#include "platform/messagebox.h"
#include "settings/settingsfilecommands.h"
#include "tools/ui/pdfsearchdialog.h"
#include "tools/ui/pdftoolspropertysheet.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <utility>

namespace tamvero::app {

using browser::CFolderTreeCtrl;

namespace {

// Shared by every instance, not kept per window. Deactivation sets it and activation reads it, to
// give focus back to the list last used. It starts at, and is reset to, the file browser list.
int g_lastActiveFileList = CMainFrame::kFileBrowserList;

const QString kMainFrameSection = QStringLiteral("Main Frame");
// SaveToolBarStates writes the folder-tree and PDF-only switches under this section, each as 1 or
// 0.
const QString kFoldersToolBarSection = QStringLiteral("Folders Tool Bar");
const QString kShowFoldersTree = QStringLiteral("Show Folders Tree");
const QString kShowPdfFiles = QStringLiteral("Show PDF Files");

// The first width of the folder tree column, as the pane is created.
constexpr int kInitialTreeWidth = 200;
// The folder tree's share of the inner splitter when it is first shown.
constexpr double kFirstTreeShare = 0.25;

// A remembered size kept within a quarter and three quarters of the total,
// so a pane shown again is never squeezed or swallowing.
int clampedToMiddleHalf(int remembered, int total)
{
    // For example, with a total of 800 a remembered 50 becomes 200, a remembered 700 becomes 600,
    // and a remembered 300 is kept.
    return qBound(int(total * 0.25), remembered, int(total * 0.75));
}

bool isInside(const QWidget* widget, const QWidget* ancestor)
{
    // A widget counts as inside itself. A null on either side answers false.
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

// Desktops where programs cannot place their windows (Wayland) still honour
// sizes and the maximised state.
bool desktopPlacesWindows()
{
    // Prefix match, so every platform name beginning with "wayland" counts as one where placement
    // is not possible.
    return !QGuiApplication::platformName().startsWith(QLatin1StringView("wayland"));
}

}  // namespace

// The order of the steps matters. The sheet's settings are loaded before any update handler reads
// the minimise switch. Commands are registered before the map joins the router. The panes and the
// toolbars exist before the address bar and the focus cycle are wired to them.
CMainFrame::CMainFrame(int startupMode, platform::ProfileStore& profile,
                       platform::CommandRouter& router,
                       const PDFSettingsSheetFactory& sheetFactory, QWidget* parent)
    : QMainWindow(parent), m_startupMode(startupMode), m_profile(profile), m_router(router),
      m_commands(std::make_unique<platform::CommandMap>()),
      m_actions(std::make_unique<controls::CommandActions>(router))
{
    setObjectName(QStringLiteral("MainFrame"));
    // One write per burst of changes: scheduleStateWrite starts this timer, and WriteWindowState
    // runs when it fires.
    m_stateWriteTimer.setSingleShot(true);
    m_stateWriteTimer.setInterval(kStateWriteDelayMs);
    connect(&m_stateWriteTimer, &QTimer::timeout, this, &CMainFrame::WriteWindowState);
    // The application title, as the window's caption stands (nothing is
    // appended to it).
    setWindowTitle(platform::applicationTitle());
    setWindowIcon(mainIcon());

    // The factory may be empty or may return nothing; the profile-backed sheet host is used then.
    m_settingsSheet = sheetFactory ? sheetFactory() : nullptr;
    if (!m_settingsSheet)
        m_settingsSheet = std::make_unique<SettingsSheetHost>(m_profile);
    m_settingsSheet->LoadAllSettings();
    markStartPhase("settings");

    registerCommands();
    // The window's map joins the router before the menus and toolbars exist, so their first update
    // handlers already find it.
    m_router.addTarget(m_commands.get());

    // The tray actions are added to the shared action set before any menu is built.
    createTrayIcon();
    m_statusBar = new CMainStatusBar(this);
    setStatusBar(m_statusBar);
    createClient();
    createMenus();
    m_toolBars = std::make_unique<MainFrameToolBars>(*this, *m_actions, m_profile);
    // The toolbar buttons follow their update handlers while the window
    // runs, as the menus do each time they open.
    m_actions->startIdleUpdates();
    connectAddressBar();
    setUpPaneFocusCycle();
    // The profile is made the history's store before LoadHistory is called.
    m_toolBars->addressBar()->GetHistoryCombo()->history().setStore(&m_profile);
    m_toolBars->addressBar()->LoadHistory();
    m_driveMenu = new QMenu(this);
    m_driveMenu->setObjectName(QStringLiteral("DriveMenu"));
    // The drive menu is filled each time it opens, not here.
    connect(m_driveMenu, &QMenu::aboutToShow, this, &CMainFrame::FillDriveMenu);
    m_toolBars->goToolBar()->SetButtonMenu(kCmdGo, m_driveMenu);
    // The file browser list's own commands (open, select all, refresh,
    // rename, view modes, sorting, ...) reach it after the window's.
    m_router.addTarget(m_fileListView);

    // An explicit floor, so that the toolbar rows never make a stored
    // small window larger than the user left it.
    setMinimumSize(160, 120);
    // A centred default that ShowWithPlacement replaces when a stored placement exists.
    setGeometry(centredDefaultGeometry());
    // Keeps track of which list holds the focus, for the activation handlers.
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::onFocusChanged);
    // Last, because it connects to the toolbars and the file browser list created above.
    watchKeptState();
}

CMainFrame::~CMainFrame()
{
    // The widget base outlives this part and still moves the focus while
    // its children go.
    disconnect(qApp, &QApplication::focusChanged, this, &CMainFrame::onFocusChanged);
    // The router is held by reference, so the window and its file browser list are removed from it
    // before they go.
    m_router.removeTarget(m_fileListView);
    m_router.removeTarget(m_commands.get());
}

tools::ui::CPDFToolsPropertySheet* CMainFrame::GetPDFToolsPropertySheet()
{
    // Made on first use and owned by the window. WriteWindowState and closeEvent skip it while it
    // does not exist.
    if (!m_toolsSheet) {
        m_toolsSheet = std::make_unique<tools::ui::CPDFToolsPropertySheet>(m_profile);
        m_toolsSheet->SetProfileSection(QStringLiteral("PDFTools\\General"), QStringLiteral("General"));
        // Every tool job reads the fallback owner password as it starts, so a
        // password changed in the settings since the last job is used.
        m_toolsSheet->setJobInputPreparer([this](engine::ToolJobInput& input) { PrepareToolJobInput(input); });
    }
    return m_toolsSheet.get();
}

// ---------------------------------------------------------------- building

void CMainFrame::createTrayIcon()
{
    // The tray menu's items are actions of the shared set. They carry command numbers that the
    // router sends, so they run the same handlers as the window's menus.
    m_trayMenu = new QMenu(this);
    m_actions->add({
        {kCmdTrayRestore, QStringLiteral("&Restore")},
        {kCmdTrayMinimise, QStringLiteral("&Minimise")},
        {kCmdTrayAbout, QStringLiteral("&About...")},
        {kCmdTrayExit, QStringLiteral("E&xit")},
    });
    m_trayMenu->addAction(m_actions->action(kCmdTrayRestore));
    m_trayMenu->addAction(m_actions->action(kCmdTrayMinimise));
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_actions->action(kCmdTrayAbout));
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_actions->action(kCmdTrayExit));
    m_actions->watchMenu(m_trayMenu);
    m_tray.SetMenu(m_trayMenu);
    // Without a notification area the window simply minimises (see onMinimized).
    if (m_tray.Create(nullptr, QStringLiteral("Tamvero PDF Manager Professional"), mainIcon(),
                      kTrayIconId, true, QStringLiteral(" "), QStringLiteral(" "), 0, 20)) {
        // Connected only when the tray icon was created. Without it no tray command can arrive
        // from here.
        connect(&m_tray, &controls::CSystemTray::commandRequested, this,
                [this](int id) { m_router.sendCommand(id); });
    }
}

void CMainFrame::createClient()
{
    // The outer splitter stacks two rows: the inner splitter above and the build list below. The
    // inner splitter holds two columns: the folder tree (0) and the file browser list (1).
    m_outerSplitter = new CDragDropSplitterWnd(this);
    m_outerSplitter->setObjectName(QStringLiteral("DragDropSplitterWnd"));
    m_innerSplitter = new CMainSplitterWnd(m_outerSplitter);
    m_innerSplitter->setObjectName(QStringLiteral("MainSplitterWnd"));
    m_treeView = new CLeftDirectoryTreeView(m_innerSplitter);
    m_fileListView = new CRightFileListView(m_startupMode, m_profile, m_innerSplitter);
    m_buildListView = new CDragDropFileListView(m_outerSplitter);

    m_innerSplitter->addWidget(m_treeView);
    m_innerSplitter->addWidget(m_fileListView);
    // Extra width goes to the file browser list alone; the tree keeps its width as the window
    // grows. The first sizes are 200 and 800.
    m_innerSplitter->setStretchFactor(0, 0);
    m_innerSplitter->setStretchFactor(1, 1);
    m_innerSplitter->setSizes({kInitialTreeWidth, 4 * kInitialTreeWidth});
    // The tree shown with the window takes a quarter of the width it is first
    // shown (or maximised) at, as the Show Folders command's first showing
    // does, and keeps it until the user drags the bar.
    m_innerSplitter->SetTreeShare(kFirstTreeShare);
    m_outerSplitter->addWidget(m_innerSplitter);
    m_outerSplitter->addWidget(m_buildListView);

    m_treeView->SetFileListView(m_fileListView);  // the tree lists what it selects
    m_innerSplitter->SetFocusTarget(m_fileListView->GetListCtrl());
    m_outerSplitter->SetFocusTarget(m_buildListView->GetListCtrl());
    setCentralWidget(m_outerSplitter);

    // The build list asks its owner for what reaches beyond the list.
    connect(m_buildListView, &CDragDropFileListView::buildRequested, this,
            [this](bool all) { BuildFilesToPDF(all); });
    connect(m_buildListView, &CDragDropFileListView::pdfSettingsRequested, this,
            [this] { m_router.sendCommand(kCmdPDFSettings); });
    // Tab out of the build list continues the pane cycle from that list's control.
    connect(m_buildListView, &CDragDropFileListView::focusNextRequested, this,
            [this] { m_paneCycle.move(m_buildListView->GetListCtrl(), true); });

    // The file browser list's own commands that reach beyond the list.
    connect(m_fileListView, &CRightFileListView::buildRequested, this,
            [this](bool all) { BuildFilesToPDF(all); });
    connect(m_fileListView, &CRightFileListView::pdfSettingsRequested, this,
            [this] { m_router.sendCommand(kCmdPDFSettings); });
    connect(m_fileListView, &CRightFileListView::recursiveBuildingToggled, this,
            [this] { m_router.sendCommand(kCmdToggleRecursiveBuilding); });
    // The list asks for the switch each time through this callback, so it always sees the current
    // value without being told of changes.
    m_fileListView->setRecursiveBuildingState([this] { return m_recursiveBuilding; });
    // The shortcut belongs to the file browser list's widget tree, so Ctrl+F searches only while
    // the focus is inside that list.
    auto* find = new QAction(m_fileListView);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_fileListView->addAction(find);
    connect(find, &QAction::triggered, this, [this] { m_router.sendCommand(kCmdSearchPDF); });

    // The figures are refreshed both when the list reports a change and after each folder listing.
    connect(m_fileListView, &CRightFileListView::statusFiguresChanged, this,
            &CMainFrame::UpdateStatusFigures);
    connect(m_fileListView, &CRightFileListView::folderListed, this,
            &CMainFrame::UpdateStatusFigures);
}

// Pane 0 shows the total count and pane 1 the selected count, both as texts made by the list.
void CMainFrame::UpdateStatusFigures()
{
    m_statusBar->SetPaneText(0, m_fileListView->totalFilesStatusText());
    m_statusBar->SetPaneText(1, m_fileListView->selectedFilesStatusText());
}

void CMainFrame::createMenus()
{
    m_actions->add({
        {kCmdSettingsMenu, QStringLiteral("&Settings...")},
        {kCmdLoadSettings, QStringLiteral("&Load settings...")},
        {kCmdSaveSettings, QStringLiteral("S&ave settings...")},
        {kCmdShellIntegrationOn, QStringLiteral("&Enabled"), {}, {}, true},
        {kCmdShellIntegrationOff, QStringLiteral("&Disabled"), {}, {}, true},
        {kCmdAppExit, QStringLiteral("E&xit")},
        {kCmdToolMerger, QStringLiteral("PDF &Merger")},
        {kCmdToolSplitter, QStringLiteral("PDF &Splitter")},
        {kCmdToolPageExtractor, QStringLiteral("PDF Page &Extractor")},
        {kCmdToolPageRemover, QStringLiteral("PDF Page &Remover")},
        {kCmdToolDocInfoFinder, QStringLiteral("PDF Document Info &Finder")},
        {kCmdHelpContents, QStringLiteral("&Contents"), QKeySequence(QKeySequence::HelpContents)},
        {kCmdAppAbout, QStringLiteral("&About...")},
    });
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_actions->action(kCmdSettingsMenu));
    file->addAction(m_actions->action(kCmdLoadSettings));
    file->addAction(m_actions->action(kCmdSaveSettings));
    file->addSeparator();
    file->addAction(m_actions->action(kCmdAppExit));
    m_actions->add({
        {browser::browsercmd::Open, QStringLiteral("&Open")},
        {browser::browsercmd::SelectAll, QStringLiteral("Select &all\tCtrl+A")},
        {browser::browsercmd::Refresh, QStringLiteral("R&efresh\tF5")},
        {kCmdDeleteFiles, QStringLiteral("&Delete files\tDel")},
        {browser::browsercmd::RenameFile, QStringLiteral("&Rename file")},
        {kCmdUpMenu, QStringLiteral("&Up one folder\tBackspace")},
        {browser::browsercmd::FileFilterOptions, QStringLiteral("&Filter options...")},
        {kCmdSearchPDF, QStringLiteral("Search &PDF...\tCtrl+F")},
        {kCmdShowFoldersMenu, QStringLiteral("&Show folders tree"), {}, {}, true},
        {kCmdFullMode, QStringLiteral("&Full mode"), {}, {}, true},
        {kCmdFileBrowserOnly, QStringLiteral("Show &file browser only"), {}, {}, true},
        {kCmdBuildListOnly, QStringLiteral("Show &drag&&drop file list only"), {}, {}, true},
        {browser::browsercmd::ViewIcons, QStringLiteral("&Tiles"), {}, {}, true},
        {browser::browsercmd::ViewList, QStringLiteral("&List"), {}, {}, true},
        {browser::browsercmd::ViewDetails, QStringLiteral("&Details"), {}, {}, true},
        {kCmdStatusBar, QStringLiteral("&Status bar"), {}, {}, true},
        {kCmdMoveUpMenu, QStringLiteral("&Move up")},
        {kCmdMoveDownMenu, QStringLiteral("&Move down")},
        {kCmdRemoveMenu, QStringLiteral("Rem&ove")},
    });
    // The sort items serve the View menu and the Sort button's drop-down;
    // the file browser list checks the one of its sort column.
    m_actions->add(fileBrowserSortActions());
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The browser command numbers are plain ints, so the window's enumerators are cast to make one
    // braced list of a single type.
    for (int id : {browser::browsercmd::Open, browser::browsercmd::SelectAll, browser::browsercmd::Refresh,
                   int(kCmdDeleteFiles), browser::browsercmd::RenameFile, int(kCmdUpMenu),
                   browser::browsercmd::FileFilterOptions, int(kCmdSearchPDF)})
        edit->addAction(m_actions->action(id));
    edit->addSeparator();
    for (int id : {kCmdMoveUpMenu, kCmdMoveDownMenu, kCmdRemoveMenu})
        edit->addAction(m_actions->action(id));
    // Each menu is registered with the action set, including submenus such as the sort and shell
    // menus, so its items' update handlers run when it opens.
    m_actions->watchMenu(edit);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(m_actions->action(kCmdShowFoldersMenu));
    view->addSeparator();
    for (int id : {kCmdFullMode, kCmdFileBrowserOnly, kCmdBuildListOnly})
        view->addAction(m_actions->action(id));
    view->addSeparator();
    for (int id : {browser::browsercmd::ViewIcons, browser::browsercmd::ViewList, browser::browsercmd::ViewDetails})
        view->addAction(m_actions->action(id));
    QMenu* sortBy = view->addMenu(QStringLiteral("S&ort files"));
    sortBy->setObjectName(QStringLiteral("ViewSortMenu"));
    for (const int id : fileBrowserSortCommands())
        sortBy->addAction(m_actions->action(id));
    m_actions->watchMenu(sortBy);
    view->addSeparator();
    view->addAction(m_actions->action(kCmdStatusBar));
    m_actions->watchMenu(view);
    // Build: the two scopes, the recursive switch and the file-manager
    // entries' switch.
    m_actions->add({
        {kCmdBuildAll, QStringLiteral("Build &all files to PDF")},
        {kCmdBuildSelected, QStringLiteral("Build &selected files to PDF")},
        {kCmdToggleRecursiveBuilding, QStringLiteral("Enable &subfolders recursive building"), {}, {}, true},
    });
    QMenu* build = menuBar()->addMenu(QStringLiteral("&Build"));
    build->addAction(m_actions->action(kCmdBuildAll));
    build->addAction(m_actions->action(kCmdBuildSelected));
    build->addSeparator();
    build->addAction(m_actions->action(kCmdToggleRecursiveBuilding));
    build->addSeparator();
    QMenu* shell = build->addMenu(QStringLiteral("&Create PDF from File Manager"));
    shell->addAction(m_actions->action(kCmdShellIntegrationOn));
    shell->addAction(m_actions->action(kCmdShellIntegrationOff));
    m_actions->watchMenu(shell);
    m_actions->watchMenu(build);
    QMenu* toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    for (int id : {kCmdToolMerger, kCmdToolSplitter, kCmdToolPageExtractor, kCmdToolPageRemover,
                   kCmdToolDocInfoFinder})
        toolsMenu->addAction(m_actions->action(id));
    m_actions->watchMenu(toolsMenu);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(m_actions->action(kCmdHelpContents));
    help->addAction(m_actions->action(kCmdAppAbout));
    m_actions->watchMenu(file);
    m_actions->watchMenu(help);
}

// Binds each command number to a handler and, where needed, an update handler that enables or
// checks its items. Many numbers only forward to another through the router, so a menu item, a
// toolbar button and a tray item share one handler.
void CMainFrame::registerCommands()
{
    platform::CommandMap& map = *m_commands;
    map.on(kCmdBuild, [this] { OnBuild(); });
    map.on(kCmdBuildAll, [this] { BuildFilesToPDF(true); });
    map.on(kCmdBuildSelected, [this] { BuildFilesToPDF(false); });
    // One build at a time: the build commands rest while one runs.
    const auto noBuildRunning = [this](platform::CmdUI& ui) { ui.setEnabled(!m_buildRunning); };
    for (const int id : {kCmdBuild, kCmdBuildAll, kCmdBuildSelected})
        map.onUpdate(id, noBuildRunning);
    // A pair of radio-like scope items. m_buildAll chooses what OnBuild builds.
    map.on(kCmdBuildScopeAll, [this] { m_buildAll = true; });
    map.onUpdate(kCmdBuildScopeAll, [this](platform::CmdUI& ui) { ui.setChecked(m_buildAll); });
    map.on(kCmdBuildScopeSelected, [this] { m_buildAll = false; });
    map.onUpdate(kCmdBuildScopeSelected,
                 [this](platform::CmdUI& ui) { ui.setChecked(!m_buildAll); });
    // The same flag the file browser list reads through its callback.
    map.on(kCmdToggleRecursiveBuilding, [this] { m_recursiveBuilding = !m_recursiveBuilding; });
    map.onUpdate(kCmdToggleRecursiveBuilding,
                 [this](platform::CmdUI& ui) { ui.setChecked(m_recursiveBuilding); });
    map.on(kCmdPDFSettings, [this] { OnPDFSettings(); });
    map.on(kCmdSettingsMenu, [this] { m_router.sendCommand(kCmdPDFSettings); });
    map.on(kCmdReproportionRows, [this] { OnReproportionRows(); });

    map.on(kCmdTrayMinimise, [this] { OnTrayMinimise(); });
    // Minimise to tray is offered only with a tray, with the hide switch on, and while the window
    // shows. Restore is offered only with the switch on and the window hidden.
    map.onUpdate(kCmdTrayMinimise, [this](platform::CmdUI& ui) {
        ui.setEnabled(m_tray.IsEnabled() && m_settingsSheet->GetHideMainWindowWhenMinimized()
                      && isVisible());
    });
    map.on(kCmdTrayRestore, [this] { OnTrayRestore(); });
    map.onUpdate(kCmdTrayRestore, [this](platform::CmdUI& ui) {
        ui.setEnabled(m_settingsSheet->GetHideMainWindowWhenMinimized() && !isVisible());
    });
    map.on(kCmdTrayExit, [this] { m_router.sendCommand(kCmdAppExit); });
    // The tray's Exit rests while a build runs.
    map.onUpdate(kCmdTrayExit, [this](platform::CmdUI& ui) { ui.setEnabled(!m_buildRunning); });
    map.on(kCmdTrayAbout, [this] { m_router.sendCommand(kCmdAppAbout); });

    map.on(kCmdLoadSettings, [this] { OnLoadSettings(); });
    map.on(kCmdSaveSettings, [this] { OnSaveSettings(); });
    map.on(kCmdHelpContents, [this] { OnHelpContents(); });
    map.on(kCmdShellIntegrationOn, [this] { SetShellIntegration(true); });
    // The two stored values are checked independently, each when it equals 1. SetShellIntegration
    // keeps them opposite after a successful change.
    map.onUpdate(kCmdShellIntegrationOn,
                 [this](platform::CmdUI& ui) { ui.setChecked(m_shellIntegrationEnabled == 1); });
    map.on(kCmdShellIntegrationOff, [this] { SetShellIntegration(false); });
    map.onUpdate(kCmdShellIntegrationOff,
                 [this](platform::CmdUI& ui) { ui.setChecked(m_shellIntegrationDisabled == 1); });
    map.on(kCmdSearchPDF, [this] { OnSearchPDF(); });
    map.on(kCmdToolBarLoadSettings, [this] { m_router.sendCommand(kCmdLoadSettings); });
    map.on(kCmdToolBarSaveSettings, [this] { m_router.sendCommand(kCmdSaveSettings); });
    map.on(kCmdToolBarHelp, [this] { m_router.sendCommand(kCmdHelpContents); });
    map.on(kCmdToolBarRefresh, [this] { m_router.sendCommand(browser::browsercmd::Refresh); });
    // Filter: list the folder again, then keep the rows the filter passes.
    map.on(kCmdToolBarFilter, [this] {
        m_router.sendCommand(browser::browsercmd::Refresh);
        m_router.sendCommand(kCmdListApplyFilter);
    });
    // Move up, Move down and Remove belong to the file browser list; the
    // buttons and menu items are enabled while the list offers them.
    const struct {
        int menu;
        int button;
        int list;
    } listCommands[] = {{kCmdMoveUpMenu, kCmdToolBarMoveUp, kCmdListMoveUp},
                        {kCmdMoveDownMenu, kCmdToolBarMoveDown, kCmdListMoveDown},
                        {kCmdRemoveMenu, kCmdToolBarRemove, kCmdListRemove}};
    for (const auto& row : listCommands) {
        map.on(row.menu, [this, button = row.button] { m_router.sendCommand(button); });
        map.on(row.button, [this, list = row.list] { m_router.sendCommand(list); });
        // Each row's list number is copied into its own lambda, so the handlers of the three rows
        // stay apart.
        const auto offered = [this, list = row.list](platform::CmdUI& ui) {
            ui.setEnabled(m_router.isCommandEnabled(list));
        };
        map.onUpdate(row.menu, offered);
        map.onUpdate(row.button, offered);
    }
    // The drive entries of the Go button's drop-down; only entries of the
    // list as last built act.
    map.onRange(kCmdDriveFirst, kCmdDriveLast, [this](int id) { OnGoToDrive(id - kCmdDriveFirst); });
    // For example, the id kCmdDriveFirst + 2 is enabled only while the list holds at least three
    // entries.
    map.onUpdateRange(kCmdDriveFirst, kCmdDriveLast, [this](platform::CmdUI& ui) {
        ui.setEnabled(m_drives.isValidIndex(ui.id() - kCmdDriveFirst));
    });
    map.on(kCmdToolBarSearchPDF, [this] { m_router.sendCommand(kCmdSearchPDF); });
    map.on(kCmdToolBarViews, [] {});  // its drop-down holds the view modes
    // Toggles through SetShowPDFFilesOnly, which also filters the list and schedules a state
    // write.
    map.on(kCmdToolBarPDFOnly, [this] { SetShowPDFFilesOnly(!m_showPdfFilesOnly); });
    map.onUpdate(kCmdToolBarPDFOnly, [this](platform::CmdUI& ui) { ui.setChecked(m_showPdfFilesOnly); });
    // The check mark reads the tree pane's visibility, not a stored flag.
    map.onUpdate(kCmdShowFolders, [this](platform::CmdUI& ui) { ui.setChecked(IsFolderTreeShown()); });
    // Sort: the current sort column again (the first sorted one, else the
    // name), which reverses its order as a click on its header does.
    map.on(kCmdToolBarSort, [this] {
        filelists::FileListCore& list = m_fileListView->core();
        // With no sorted column activeColumn answers below 0, and qMax turns that into column 0.
        list.SortItems(qMax(0, list.sortState().activeColumn()));
    });
    map.on(kCmdGo, [this] { OnGo(); });
    // Up is the list's own step to the parent folder; the menu item forwards here.
    map.on(kCmdUp, [this] { m_fileListView->UpOneLevel(); });
    map.on(kCmdUpMenu, [this] { m_router.sendCommand(kCmdUp); });
    map.on(kCmdShowFolders, [this] { ShowFolderTree(!IsFolderTreeShown()); });
    map.on(kCmdShowFoldersMenu, [this] { m_router.sendCommand(kCmdShowFolders); });
    map.onUpdate(kCmdShowFoldersMenu,
                 [this](platform::CmdUI& ui) { ui.setChecked(IsFolderTreeShown()); });
    // Deleting files is offered only while the file browser list holds the
    // keyboard focus, so that Del typed elsewhere never deletes its files.
    map.on(kCmdDeleteFiles, [this] {
        if (m_fileListView->HasFocus())
            m_fileListView->onCommand(kCmdDeleteFiles);
    });
    // Without the focus the item is disabled. With it, the file browser list decides, as it does
    // for its own commands.
    map.onUpdate(kCmdDeleteFiles, [this](platform::CmdUI& ui) {
        if (m_fileListView->HasFocus())
            m_fileListView->onUpdateCommandUI(ui);
        else
            ui.setEnabled(false);
    });
    map.on(kCmdToggleTopRow, [this] { OnToggleTopRow(); });
    map.on(kCmdToggleBottomRow, [this] { OnToggleBottomRow(); });
    map.on(kCmdShowBothRows, [this] { OnShowBothRows(); });
    // Full mode sets its flags before asking to show both rows, so the row toggles see full mode
    // and show a hidden row.
    map.on(kCmdFullMode, [this] {
        m_fullMode = true;
        m_fileBrowserOnly = m_buildListOnly = false;
        m_router.sendCommand(kCmdShowBothRows);
    });
    map.onUpdate(kCmdFullMode, [this](platform::CmdUI& ui) { ui.setChecked(m_fullMode); });
    // Full mode is set for a moment so that ShowBothRows can show a hidden row. Once it is
    // cleared, ToggleBottomRow, now outside full mode, hides the build list. The result is the
    // file browser alone.
    map.on(kCmdFileBrowserOnly, [this] {
        m_fullMode = true;
        m_router.sendCommand(kCmdShowBothRows);
        m_fileBrowserOnly = true;
        m_buildListOnly = m_fullMode = false;
        m_router.sendCommand(kCmdToggleBottomRow);
    });
    map.onUpdate(kCmdFileBrowserOnly, [this](platform::CmdUI& ui) { ui.setChecked(m_fileBrowserOnly); });
    // The same steps as above, ending with ToggleTopRow, which hides the file browser row and
    // leaves the build list alone.
    map.on(kCmdBuildListOnly, [this] {
        m_fullMode = true;
        m_router.sendCommand(kCmdShowBothRows);
        m_buildListOnly = true;
        m_fileBrowserOnly = m_fullMode = false;
        m_router.sendCommand(kCmdToggleTopRow);
    });
    map.onUpdate(kCmdBuildListOnly, [this](platform::CmdUI& ui) { ui.setChecked(m_buildListOnly); });
    // Flips the status bar: hidden becomes shown and shown becomes hidden.
    map.on(kCmdStatusBar, [this] { m_statusBar->setVisible(m_statusBar->isHidden()); });
    map.onUpdate(kCmdStatusBar, [this](platform::CmdUI& ui) { ui.setChecked(!m_statusBar->isHidden()); });
    using Sheet = tools::ui::CPDFToolsPropertySheet;
    // Each tool item opens the lazily made tools sheet on its page.
    map.on(kCmdToolMerger, [this] { ShowToolsPage(Sheet::kMergerPage); });
    map.on(kCmdToolSplitter, [this] { ShowToolsPage(Sheet::kSplitterPage); });
    map.on(kCmdToolPageExtractor, [this] { ShowToolsPage(Sheet::kPageExtractorPage); });
    map.on(kCmdToolPageRemover, [this] { ShowToolsPage(Sheet::kPageRemoverPage); });
    map.on(kCmdToolDocInfoFinder, [this] { ShowToolsPage(Sheet::kDocInfoFinderPage); });
    map.on(kCmdAppAbout, [this] { OnAppAbout(); });
    // Exit goes through close(), so it takes the same path as closing the window.
    map.on(kCmdAppExit, [this] { close(); });
}

// The default is 1000 by 700, at most nine tenths of the available area, centred. Without any
// screen 1024 by 768 is assumed, which gives 922 by 691.
QRect CMainFrame::centredDefaultGeometry() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = QSize(1000, 700).boundedTo(available.size() * 0.9);
    QRect rect(QPoint(), size);
    rect.moveCenter(available.center());
    return rect;
}

// --------------------------------------------------------------- accessors

QWidget* CMainFrame::GetSplitterById(int id) const
{
    // Any id other than the outer one answers the inner splitter.
    if (id == kOuterSplitterId)
        return m_outerSplitter;
    return m_innerSplitter;
}

QIcon CMainFrame::GetBuildTrayIcon() const { return buildTrayIcon(); }

int CMainFrame::GetLastActiveFileList() { return g_lastActiveFileList; }

void CMainFrame::ResetLastActiveFileList() { g_lastActiveFileList = kFileBrowserList; }

platform::CommandTarget& CMainFrame::commandTarget() { return *m_commands; }

// ------------------------------------------------------------- saved state

WindowPlacement CMainFrame::LoadWindowPlacement(const QString& section, const QString& prefix)
{
    // With an empty section or prefix, nothing is remembered and a default placement is returned.
    // Later saves then write nothing until some load succeeds.
    if (section.isEmpty() || prefix.isEmpty())
        return {};
    // The section remembered here is the one every later placement and shell-integration save
    // writes to.
    m_savedStateSection = section;
    m_savedStatePrefix = prefix;
    m_placement = readWindowPlacement(m_profile, section, prefix);
    return m_placement;
}

void CMainFrame::SaveWindowPlacement(const QString& prefix)
{
    if (m_savedStateSection.isEmpty())
        return;
    m_savedStatePrefix = prefix;
    // Starts from the placement as read, so the fields not set below keep their stored values.
    WindowPlacement current = m_placement;
    const Qt::WindowStates state = windowState();
    // A window that is both minimised and maximised is saved as minimised.
    current.showCmd = state.testFlag(Qt::WindowMinimized)   ? kShowMinimized
                      : state.testFlag(Qt::WindowMaximized) ? kShowMaximized
                                                            : kShowNormal;
    // The maximised position is updated only while the window is maximised; otherwise the value
    // read earlier is kept.
    if (state.testFlag(Qt::WindowMaximized))
        current.ptMaxPosition = geometry().topLeft();
    // While maximised or minimised, normalGeometry gives the restored rectangle. The current
    // geometry stands in when it is invalid.
    current.setNormalRect(normalGeometry().isValid() ? normalGeometry() : geometry());
    writeWindowPlacement(m_profile, m_savedStateSection, prefix, current);
}

void CMainFrame::LoadShellIntegrationState(const QString& section, const QString& prefix)
{
    if (section.isEmpty() || prefix.isEmpty())
        return;
    m_savedStateSection = section;
    m_savedStatePrefix = prefix;
    // Absent values read as enabled 1 and disabled 0.
    m_shellIntegrationEnabled = m_profile.getProfileInt(section, prefix + QStringLiteral("_Enabled"), 1);
    m_shellIntegrationDisabled = m_profile.getProfileInt(section, prefix + QStringLiteral("_Disabled"), 0);
}

void CMainFrame::SaveShellIntegrationState(const QString& prefix)
{
    if (m_savedStateSection.isEmpty())
        return;
    m_savedStatePrefix = prefix;
    m_profile.writeProfileInt(m_savedStateSection, prefix + QStringLiteral("_Enabled"),
                              m_shellIntegrationEnabled);
    m_profile.writeProfileInt(m_savedStateSection, prefix + QStringLiteral("_Disabled"),
                              m_shellIntegrationDisabled);
}

void CMainFrame::watchKeptState()
{
    // The placement follows moveEvent, resizeEvent and changeEvent; the
    // folder-tree and PDF-only switches and the shell-integration state
    // their commands.
    connect(&m_toolBars->addressBar()->GetHistoryCombo()->history(), &controls::ComboHistory::changed, this,
            [this] {
                // The history is saved only after a change, so this flag is set along with the
                // timer.
                m_addressHistoryChanged = true;
                scheduleStateWrite();
            });
    connect(m_fileListView, &CRightFileListView::settingsChanged, this, &CMainFrame::scheduleStateWrite);
    for (controls::CToolBarEx* bar :
         {m_toolBars->pdfBuildToolBar(), m_toolBars->folderToolBar(), m_toolBars->goToolBar()})
        connect(bar, &controls::CToolBarEx::layoutChanged, this, &CMainFrame::scheduleStateWrite);
}

// Once the window has closed nothing more is scheduled; closeEvent has already written the state.
void CMainFrame::scheduleStateWrite()
{
    // Not restarted by further changes: a window dragged for a while is
    // written as it goes, not only once it rests.
    if (!m_closed && !m_stateWriteTimer.isActive())
        m_stateWriteTimer.start();
}

void CMainFrame::WriteWindowState()
{
    // Stopped first, so a write forced by closeEvent is not repeated by a timeout still pending.
    m_stateWriteTimer.stop();
    SaveToolBarStates();
    m_toolBars->saveStates();
    // Only after a change: saving looks at every entry on disk (an entry of
    // a network folder that went away may take long to answer), which a
    // window being dragged must not wait for.
    if (std::exchange(m_addressHistoryChanged, false))
        m_toolBars->addressBar()->SaveHistory();
    m_fileListView->SaveSettings();
    SaveShellIntegrationState(QStringLiteral("ShellIntegrate"));
    // A sheet never made holds what the profile holds.
    if (m_toolsSheet)
        m_toolsSheet->SaveToolsSheetState();
    // The placement is written last, after the toolbars, the history, the list settings, the shell
    // state and the tools sheet.
    SaveWindowPlacement(QStringLiteral("Position"));
}

void CMainFrame::SaveToolBarStates()
{
    m_profile.writeProfileInt(kFoldersToolBarSection, kShowFoldersTree,
                              IsFolderTreeShown() ? 1 : 0);
    m_profile.writeProfileInt(kFoldersToolBarSection, kShowPdfFiles, m_showPdfFilesOnly ? 1 : 0);
}

void CMainFrame::ShowWithPlacement(const WindowPlacement& placement)
{
    // Without a stored normal rectangle the window shows at its current geometry, which is the
    // centred default set in the constructor.
    if (!placement.hasNormalRect()) {
        show();
        return;
    }
    const QRect stored = placement.normalRect();
    if (desktopPlacesWindows()) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        // The stored rectangle is fitted onto the available areas of all screens, so a window
        // saved on a screen that is now gone is not placed out of reach.
        setGeometry(fitOntoScreens(stored, screens));
    } else {
        resize(stored.size());
    }
    // A placement saved as minimised shows as a normal window.
    if (placement.showCmd == kShowMaximized)
        showMaximized();
    else
        showNormal();
}

// ------------------------------------------------------------------ layout

void CMainFrame::ShowFolderTree(bool show)
{
    // The Folders button and its menu item show the pane's state at once,
    // whoever asked (the start-up switch, the button, the menu).
    const auto refreshLater = qScopeGuard([this] {
        refreshFolderTreeActions();
        scheduleStateWrite();
    });
    if (show == IsFolderTreeShown())
        return;
    // The sizes are read before anything changes, so their sum is the width shared by both
    // columns.
    const QList<int> sizes = m_innerSplitter->sizes();
    m_innerSplitter->SetTreeShare(0);  // from now on the command's widths hold
    if (!show) {
        // Remembered for the next show within this run.
        m_treeWidthBeforeHide = m_innerSplitter->ColumnWidth(0);
        m_treeView->hide();
        // For example, sizes 250 and 750 become 0 and 1000: the list takes the whole width.
        m_innerSplitter->setSizes({0, sizes.value(0) + sizes.value(1)});
        return;
    }
    // A splitter not yet laid out reports sizes that sum to 0, so its own width stands in.
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = m_innerSplitter->width();
    int width = 0;
    // For example, a first show in a 1000-pixel-wide splitter gives 250. A later show with a
    // remembered 100 in a total of 1000 is raised to 250.
    if (isFirstFolderTreeShow()) {
        // No width of this run to come back to: a quarter of the pane.
        width = int(m_innerSplitter->width() * kFirstTreeShare);
        setFolderTreeShown();
    } else {
        width = clampedToMiddleHalf(m_treeWidthBeforeHide, total);
    }
    if (width <= 0)
        width = kInitialTreeWidth;  // not laid out yet
    m_treeView->show();
    // The list keeps at least one pixel, even if the tree's width reaches the total.
    m_innerSplitter->setSizes({width, qMax(1, total - width)});
}

void CMainFrame::refreshFolderTreeActions()
{
    for (const int id : {kCmdShowFolders, kCmdShowFoldersMenu})
        m_actions->refresh(m_actions->action(id));
}

bool CMainFrame::isFirstFolderTreeShow() const
{
    // When the application object exists, it holds the first-show flag; the window's own flag is
    // used only without it.
    if (const CTamveroManagerApp* app = CTamveroManagerApp::instance())
        return app->IsFirstFolderTreeShow();
    return !m_folderTreeShownOnce;
}

// Both flags are set, so the question answers false afterwards whichever one is asked.
void CMainFrame::setFolderTreeShown()
{
    m_folderTreeShownOnce = true;
    if (CTamveroManagerApp* app = CTamveroManagerApp::instance())
        app->SetFolderTreeShown(true);
}

void CMainFrame::ShowNavigationBands(bool show)
{
    // The folder toolbar, the address bar and the Go toolbar are shown or hidden together.
    controls::CSizableReBar& rebar = m_toolBars->rebar();
    for (int id : {MainFrameToolBars::kFolderToolBarId, int(controls::CAddressBar::kControlId),
                   MainFrameToolBars::kGoToolBarId})
        rebar.ShowBand(id, show);
}

// isHidden, unlike isVisible, answers correctly before the window has been shown.
bool CMainFrame::IsFolderTreeShown() const { return !m_treeView->isHidden(); }

void CMainFrame::SetShowPDFFilesOnly(bool pdfOnly)
{
    m_showPdfFilesOnly = pdfOnly;
    m_fileListView->ShowPDFFilesOnly(pdfOnly);
    scheduleStateWrite();
}

// Runs on every resize and state change. With both rows shown, it applies the stored ratio or else
// three quarters to one quarter: a height of 800 gives 600 and 200. With only the top row shown,
// that row takes the whole height. With only the build list shown, the sizes are left alone.
void CMainFrame::OnReproportionRows()
{
    const int h = m_outerSplitter->height();
    const bool topShown = !m_innerSplitter->isHidden();
    const bool bottomShown = !m_buildListView->isHidden();
    if (topShown && bottomShown) {
        int top = 0;
        int bottom = 0;
        if (m_outerSplitter->HasRowRatio()) {
            top = static_cast<int>(h * m_outerSplitter->GetTopRowRatio());
            bottom = static_cast<int>(h * m_outerSplitter->GetBottomRowRatio());
        } else {
            top = static_cast<int>(h * 0.75);
            bottom = static_cast<int>(h * 0.25);
        }
        m_outerSplitter->setSizes({top, bottom});
    } else if (topShown) {
        m_outerSplitter->setSizes({h, 0});
    }
}

// Outside full mode this hides the file browser row, remembering its height. In full mode it shows
// that row again if hidden: with a total of 800 and a remembered 100, the top gets 200 and the
// build list 600.
void CMainFrame::OnToggleTopRow()
{
    const QList<int> sizes = m_outerSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (!m_fullMode) {
        if (!m_innerSplitter->isHidden()) {
            m_topHeightBeforeHide = sizes.value(0);
            m_innerSplitter->hide();
        }
    } else if (m_innerSplitter->isHidden()) {
        m_innerSplitter->show();
        const int top = clampedToMiddleHalf(m_topHeightBeforeHide, total);
        m_outerSplitter->setSizes({top, qMax(0, total - top)});
    }
    // The navigation bands are hidden on every call. OnShowBothRows shows them again after sending
    // its toggle.
    ShowNavigationBands(false);
}

// Mirrors OnToggleTopRow for the build list. It stores the top row's height in the same field,
// because showing either row again sets the top row's height from it.
void CMainFrame::OnToggleBottomRow()
{
    const QList<int> sizes = m_outerSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (!m_fullMode) {
        if (!m_buildListView->isHidden()) {
            m_topHeightBeforeHide = sizes.value(0);
            m_buildListView->hide();
            // The file browser row takes the whole height.
            m_outerSplitter->setSizes({total, 0});
        }
    } else if (m_buildListView->isHidden()) {
        m_buildListView->show();
        const int top = clampedToMiddleHalf(m_topHeightBeforeHide, total);
        m_outerSplitter->setSizes({top, qMax(0, total - top)});
    }
    ShowNavigationBands(true);
}

// Only when exactly one row is hidden is that row's toggle sent, which in full mode shows it. With
// both rows shown, or both hidden, no row changes.
void CMainFrame::OnShowBothRows()
{
    const bool topHidden = m_innerSplitter->isHidden();
    if (topHidden != m_buildListView->isHidden())
        m_router.sendCommand(topHidden ? kCmdToggleTopRow : kCmdToggleBottomRow);
    ShowNavigationBands(true);
}

// ------------------------------------------------------------------- build

bool CMainFrame::BuildFilesToPDF(bool all)
{
    // A request during a build is refused. Without a runner set, nothing builds and the answer is
    // false.
    if (m_buildRunning)
        return false;
    m_buildRunning = true;
    m_lastBuildRan = m_buildRunner ? m_buildRunner(*this, all) : false;
    m_buildRunning = false;
    return m_lastBuildRan;
}

// A list-mode start ends after its one build, whatever its result.
void CMainFrame::OnBuild()
{
    BuildFilesToPDF(m_buildAll);
    if (isListMode(m_startupMode))
        close();
}

// ---------------------------------------------------------------- commands

void CMainFrame::CommitSettings()
{
    // The sheet's values reach the in-memory profile first, then the profile is written to disk.
    m_settingsSheet->SaveAllSettings();
    // A failed write keeps the changes in memory; the close path reports it.
    m_profile.save();
}

void CMainFrame::OnPDFSettings()
{
    // While the window is hidden, as in a settings-only start, the sheet opens without an owner.
    if (m_settingsSheet->DoModal(isVisible() ? this : nullptr) == platform::IDOK)
        CommitSettings();
    // The settings-only start ends here, whatever closed the sheet; the
    // close path writes the committed settings.
    if (m_startupMode == kStartupSettingsOnly)
        close();
}

// ------------------------------------------------------ settings and shell

void CMainFrame::OnLoadSettings()
{
    controls::CNVFileDialog dialog(true, settings::settingsFileDefaultSuffix(), QString(),
                                   controls::OFN_HIDEREADONLY | controls::OFN_PATHMUSTEXIST
                                       | controls::OFN_FILEMUSTEXIST,
                                   QStringLiteral("Project Files (*.upr)|*.upr||"), this);
    if (dialog.DoModal() != platform::IDOK || dialog.GetResultPath().isEmpty())
        return;
    // The sheet may offer no settings pages; the load then reports a warning and changes nothing.
    settings::PDFSettings* pages = m_settingsSheet->Settings();
    // The pages' current values reach the profile first, so that a load
    // that fails leaves everything as it was.
    m_settingsSheet->SaveAllSettings();
    settings::SettingsFileOutcome outcome;
    if (pages) {
        outcome = settings::loadSettingsFile(*pages, dialog.GetResultPath());
    } else {
        outcome = {false, QStringLiteral("Can't load PDF settings."), QStringLiteral("Load Settings"),
                   platform::MB_OK | platform::MB_ICONWARNING};
    }
    // On success the sheet is loaded again and the result is committed to disk. The outcome's box
    // shows either way.
    if (outcome.ok) {
        m_settingsSheet->LoadAllSettings();
        CommitSettings();
    }
    platform::messageBox(outcome.text, outcome.caption, outcome.type, this);
}

void CMainFrame::OnSaveSettings()
{
    controls::CNVFileDialog dialog(false, settings::settingsFileDefaultSuffix(), QString(),
                                   controls::OFN_HIDEREADONLY | controls::OFN_PATHMUSTEXIST
                                       | controls::OFN_FILEMUSTEXIST | controls::OFN_OVERWRITEPROMPT,
                                   QStringLiteral("Project Files (*.upr)|*.upr||"), this);
    if (dialog.DoModal() != platform::IDOK || dialog.GetResultPath().isEmpty())
        return;
    // The old file is replaced by the new one only once that is written
    // (never deleted first).
    settings::SettingsFileOutcome outcome;
    if (settings::PDFSettings* pages = m_settingsSheet->Settings()) {
        outcome = settings::saveSettingsFile(*pages, dialog.GetResultPath());
    } else {
        outcome = {false, QStringLiteral("Can't save PDF settings."), QStringLiteral("Save Settings"),
                   platform::MB_OK | platform::MB_ICONWARNING};
    }
    platform::messageBox(outcome.text, outcome.caption, outcome.type, this);
}

// The copy beside the program wins. The installed folder, resolved relative to the program's
// folder, is tried only when that copy is missing. If neither exists, the path beside the program
// is returned, and OnHelpContents reports it missing.
QString CMainFrame::helpFilePath()
{
    // Beside the program in a build tree; the installed data folder else.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString beside = programDir + QStringLiteral("/help/index.html");
#ifdef TAMVERO_INSTALLED_HELP_DIR
    if (!QFileInfo(beside).isFile()) {
        const QString installed = QDir::cleanPath(
            programDir + QLatin1Char('/') + QStringLiteral(TAMVERO_INSTALLED_HELP_DIR)
            + QStringLiteral("/index.html"));
        if (QFileInfo(installed).isFile())
            return installed;
    }
#endif
    return beside;
}

void CMainFrame::OnHelpContents()
{
    const QString path = helpFilePath();
    if (!QFileInfo(path).isFile()) {
        platform::messageBox(QStringLiteral("Can't find help file."), QStringLiteral("Error"),
                             platform::MB_OK | platform::MB_ICONERROR, this);
        return;
    }
    // The desktop opener and the help window are each made once, as children of the window, and
    // reused.
    if (!m_desktopOpener)
        m_desktopOpener = new platform::DesktopOpener(this);
    m_desktopOpener->open(path, [this, path](bool shown) {
        if (shown)
            return;
        // The guide is there but the desktop could not show it (no opener,
        // no program for HTML, or one that failed): it opens in a window of
        // the program's own.
        if (!m_helpWindow)
            m_helpWindow = new CHelpWindow(this);
        m_helpWindow->ShowGuide(path);
    });
}

// Runs the integration helper with --register plus this program's path, or with --unregister. An
// injected runner replaces the helper process. A missing helper counts as a failure. Only a normal
// exit with code 0 within 30 seconds succeeds; otherwise the process is killed. Success flips both
// stored values and schedules a write, and a box reports either outcome.
bool CMainFrame::SetShellIntegration(bool on)
{
    QStringList arguments;
    if (on)
        arguments << QStringLiteral("--register") << QStringLiteral("--program")
                  << QCoreApplication::applicationFilePath();
    else
        arguments << QStringLiteral("--unregister");
    QString problem;
    bool ok = false;
    if (m_shellExtRunner) {
        ok = m_shellExtRunner(arguments, &problem);
    } else {
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/TamveroQXExt");
        if (QFileInfo(helper).isFile()) {
            QProcess process;
            process.start(helper, arguments);  // an argument list: no shell
            ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                 && process.exitCode() == 0;
            if (!ok)
                process.kill();
        }
    }
    if (ok) {
        m_shellIntegrationEnabled = on ? 1 : 0;
        m_shellIntegrationDisabled = on ? 0 : 1;
        scheduleStateWrite();
    }
    const QString text = (on ? QStringLiteral("Enable") : QStringLiteral("Disable"))
                         + QStringLiteral(" creating PDF from File Manager (Context Menu) ")
                         + (ok ? QStringLiteral("successful.") : QStringLiteral("failed."));
    platform::messageBox(text, QStringLiteral("Build Settings"),
                         platform::MB_OK | (ok ? platform::MB_ICONINFORMATION : platform::MB_ICONERROR), this);
    return ok;
}

void CMainFrame::ShowToolsPage(int page)
{
    GetPDFToolsPropertySheet()->showPage(page);
}

void CMainFrame::NavigateTo(const QString& path)
{
    // The item to select is set before the tree navigates, so the listing that the navigation
    // starts in the list can select it.
    m_fileListView->SetItemToSelect(path);
    m_treeView->NavigateToPath(path);
}

void CMainFrame::OnGo()
{
    controls::CHistoryCombo* combo = m_toolBars->addressBar()->GetHistoryCombo();
    // An empty text names no folder: it gets the same Retry/Cancel box as a
    // missing path (the Computer level is reached by its name).
    const QString text = combo->currentText().trimmed();
    const bool computer = !text.isEmpty() && combo->IsMyComputer(text);
    // Each Retry brings the tree's read levels in line with the disk and tests the same text
    // again. Cancel puts the listed folder's name back in the address bar.
    while (!computer && !controls::CHistoryCombo::PathExists(text)) {
        syncFolderTreeWithFileSystem(*m_treeView->GetTreeCtrl(), text);
        if (platform::messageBox(QStringLiteral("Path \"%1\" is not accessible").arg(text),
                                 QStringLiteral("Error"),
                                 platform::MB_RETRYCANCEL | platform::MB_ICONERROR, this)
            != platform::IDRETRY) {
            showListedFolderInAddressBar();
            return;
        }
    }
    combo->AddString(text);
    // The Computer level is reached through an empty path.
    NavigateTo(computer ? QString() : text);
}

int CMainFrame::BuildDriveList(bool largeIcons)
{
    return m_drives.Build(largeIcons);
}

void CMainFrame::OnGoToDrive(int i)
{
    // An index outside the list as last built is ignored.
    if (!m_drives.isValidIndex(i))
        return;
    NavigateTo(m_drives.GetDriveRootPath(i));
}

void CMainFrame::FillDriveMenu()
{
    // The list is built only when empty. Later openings show the volumes as of the last build,
    // which listing the Computer level renews.
    if (m_drives.count() <= 0)
        BuildDriveList(false);
    m_driveMenu->clear();
    for (int i = 0; i < m_drives.count(); ++i) {
        QAction* action = m_driveMenu->addAction(m_drives.GetDriveIcon(i), m_drives.GetDriveDisplayName(i));
        // The command number is kept as data, and the status tip shows the volume's root path.
        action->setData(kCmdDriveFirst + i);
        action->setStatusTip(m_drives.GetDriveRootPath(i));
        // Straight to the entry: some numbers of the drive range also name
        // toolbar commands (3030 Load Settings, 3032 Save Settings), so an
        // entry never goes through the command number.
        connect(action, &QAction::triggered, this, [this, i] { OnGoToDrive(i); });
    }
}

void CMainFrame::connectAddressBar()
{
    controls::CAddressBar* bar = m_toolBars->addressBar();
    controls::CHistoryCombo* combo = bar->GetHistoryCombo();
    CFolderTreeCtrl* tree = m_treeView->GetTreeCtrl();
    // The address bar's Computer test and its path edit's disk sync both work on the folder tree.
    combo->setMyComputerTest([tree](const QString& text) { return isMyComputerText(*tree, text); });
    bar->pathEdit()->setSyncWithFileSystem(
        [tree](const QString& path) { syncFolderTreeWithFileSystem(*tree, path); });
    connect(bar, &controls::CAddressBar::navigateRequested, this, &CMainFrame::NavigateTo);
    // A cancelled navigation puts the listed folder's name back in the bar.
    connect(bar, &controls::CAddressBar::navigationCancelled, this, &CMainFrame::showListedFolderInAddressBar);
    connect(bar, &controls::CAddressBar::focusNextPaneRequested, this,
            [this, bar] { m_paneCycle.move(bar, true); });
    // Wherever the lists go (the tree, the list's own navigation, Up, Go),
    // the address bar shows that folder at the top of its history.
    connect(m_treeView, &CLeftDirectoryTreeView::folderListed, this, [this, combo, tree](const QString& path) {
        // The Computer level enters the history under its display name, not as an empty path.
        combo->AddString(path.isEmpty() ? computerDisplayName(*tree) : path);
        // Listing the Computer level reads the volumes again; the Go
        // button's drop-down then offers the same volumes.
        if (path.isEmpty())
            BuildDriveList(false);
    });
}

void CMainFrame::showListedFolderInAddressBar()
{
    // An empty current folder means the Computer level, shown by name.
    const QString folder = m_fileListView->GetCurrentFolder();
    m_toolBars->addressBar()->GetHistoryCombo()->setEditText(
        folder.isEmpty() ? computerDisplayName(*m_treeView->GetTreeCtrl()) : folder);
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // Between the menu bar and the panes lie the toolbar rows.
    const int top = menuBar() ? menuBar()->geometry().bottom() : 0;
    const int bottom = centralWidget() ? centralWidget()->geometry().top() : 0;
    // Only a click strictly between the menu bar's bottom edge and the central widget's top edge
    // opens the toolbar menu. Without a menu bar the upper limit is 0.
    if (event->pos().y() > top && event->pos().y() < bottom) {
        event->accept();
        m_toolBars->rebar().ShowContextMenu(nullptr, event->globalPos());
        return;
    }
    QMainWindow::contextMenuEvent(event);
}

void CMainFrame::setUpPaneFocusCycle()
{
    CFolderTreeCtrl* tree = m_treeView->GetTreeCtrl();
    controls::CAddressBar* bar = m_toolBars->addressBar();
    // The cycle runs through the address bar, the folder tree, the build list and the file browser
    // list. Each entry holds a pane, the widget given the focus and a step that brings its current
    // item into view.
    m_paneCycle.addPane({bar, bar->GetHistoryCombo(), {}});
    m_paneCycle.addPane({m_treeView, tree, [tree] {
                             if (QTreeWidgetItem* item = tree->currentItem())
                                 tree->scrollToItem(item);
                         }});
    // A list shows its current row (the one the arrows move from), selected
    // or not.
    const auto revealCurrentRow = [](QTableView* list) {
        return [list] { controls::revealRow(list, list->currentIndex().row()); };
    };
    m_paneCycle.addPane({m_buildListView, m_buildListView->GetListCtrl(),
                         revealCurrentRow(m_buildListView->GetListCtrl())});
    m_paneCycle.addPane({m_fileListView, m_fileListView->GetListCtrl(),
                         revealCurrentRow(m_fileListView->GetListCtrl())});
}

bool CMainFrame::focusNextPrevChild(bool next)
{
    // When the focus lies outside the cycle's panes, Qt's own Tab order applies.
    if (m_paneCycle.move(QApplication::focusWidget(), next))
        return true;
    return QMainWindow::focusNextPrevChild(next);
}

tools::ui::CPDFSearchDialog* CMainFrame::GetPDFSearchDialog()
{
    // Made once, parented to the window and given the file browser list to search.
    if (!m_searchDialog) {
        m_searchDialog = new tools::ui::CPDFSearchDialog(this);
        m_searchDialog->setFileBrowserList(&m_fileListView->core());
        // "Advanced >>" shows the finder page while the dialog is still open.
        connect(m_searchDialog, &tools::ui::CPDFSearchDialog::advancedRequested, this,
                [this] { m_router.sendCommand(kCmdToolDocInfoFinder); }, Qt::DirectConnection);
    }
    return m_searchDialog;
}

void CMainFrame::OnSearchPDF()
{
    GetPDFSearchDialog()->exec();
}

void CMainFrame::PrepareToolJobInput(engine::ToolJobInput& input) const
{
    // Read from the profile for each job, so a changed password applies to the next job.
    input.fallbackOwnerPassword = engine::readFallbackOwnerPassword(m_profile).toStdString();
}

void CMainFrame::OnTrayMinimise()
{
    // The default tray item switches to Restore only when minimising to the tray succeeded.
    if (m_tray.MinimiseToTray(this))
        m_tray.SetMenuDefaultItem(kCmdTrayRestore, false);
}

void CMainFrame::OnTrayRestore()
{
    controls::CSystemTray::RestoreFromTray(this);
    m_tray.SetMenuDefaultItem(kCmdTrayMinimise, false);
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg about(isVisible() ? this : nullptr);
    about.exec();
}

// ------------------------------------------------------------------ events

void CMainFrame::onFocusChanged(QWidget* /*old*/, QWidget* now)
{
    // Focus on another part of the window notes neither list (0).
    if (!now || now->window() != this)
        return;  // leaving the window: the list that had focus stays noted
    if (isInside(now, m_buildListView))
        m_focusedList = kBuildList;
    else if (isInside(now, m_fileListView))
        m_focusedList = kFileBrowserList;
    else
        m_focusedList = 0;
}

void CMainFrame::onDeactivated()
{
    // Only the build list is noted as such. Anything else, including 0, counts as the file browser
    // list.
    g_lastActiveFileList = m_focusedList == kBuildList ? kBuildList : kFileBrowserList;
}

void CMainFrame::onActivated()
{
    QWidget* list = g_lastActiveFileList == kBuildList
                        ? static_cast<QWidget*>(m_buildListView->GetListCtrl())
                        : static_cast<QWidget*>(m_fileListView->GetListCtrl());
    // A hidden list does not take the focus, for example in a single-row mode.
    if (list->isVisible())
        list->setFocus(Qt::ActiveWindowFocusReason);
}

void CMainFrame::onMinimized()
{
    // Both a tray and the hide switch are needed; otherwise the tray icon is removed.
    if (m_tray.IsEnabled() && m_settingsSheet->GetHideMainWindowWhenMinimized()) {
        m_tray.ShowIcon();
        // Hiding from inside the state change would confuse some window
        // managers: the command runs once the event is done.
        m_router.postCommand(kCmdTrayMinimise);
    } else {
        // No notification area (or the switch is off): the window stays a
        // normal minimised window with its taskbar entry.
        m_tray.HideIcon();
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Activation gives the focus back to the last list, and deactivation notes that list. A state
    // change rebalances the rows and schedules a state write.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            onActivated();
        else
            onDeactivated();
    } else if (event->type() == QEvent::WindowStateChange) {
        if (windowState().testFlag(Qt::WindowMinimized))
            onMinimized();
        m_router.sendCommand(kCmdReproportionRows);
        scheduleStateWrite();
    }
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    scheduleStateWrite();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The rows are rebalanced to the new height before the state is written.
    m_router.sendCommand(kCmdReproportionRows);
    scheduleStateWrite();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    m_everShown = true;
    // The first paint shows each action's state, before the idle updates begin.
    m_actions->refreshAll();  // the first look is right, before the idle timer
    QMainWindow::showEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close is accepted without running the close path again.
    if (m_closed) {
        event->accept();
        return;
    }
    m_settingsSheet->SaveAllSettings();
    if (m_toolsSheet)
        m_toolsSheet->hide();  // a window of its own: it goes with the program
    hide();
    // The history is written on close even without a change.
    m_addressHistoryChanged = true;  // the close path always writes it
    WriteWindowState();
    m_tray.StopIconAnimation();
    m_tray.RemoveIcon();
    // Set after the final write, so that write is not cut short. From here on scheduleStateWrite
    // starts nothing.
    m_closed = true;
    event->accept();
    Q_EMIT closed();
}

}  // namespace tamvero::app
