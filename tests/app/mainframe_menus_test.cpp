// Where the user meets the main window's commands: every command of the
// window's menus, toolbars, drop-downs and tray menu is on its menu or bar
// with its text, and shows the check and enabled state its update handler
// gives, without the user having to click first.
#include "apptestsupport.h"
#include "support/scriptedmessageboxes.h"
#include "support/listingwait.h"

#include "app/mainframe.h"
#include "app/mainframetoolbars.h"
#include "browser/ui/rightfilelistview.h"
#include "controls/commandactions.h"
#include "filelists/listprofile.h"
#include "tools/ui/pdftoolspropertysheet.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;
using controls::CommandActions;

namespace {

// Where a command sits: a menu of the menu bar (a path of titles joined by
// '/'), a toolbar, the drop-down of a toolbar button, or the tray menu.
enum class Place { Menu, ToolBar, DropDown, Tray };

struct CommandRow {
    Place place;
    QString where;  // Menu: "&Build/&Create PDF from File Manager"; ToolBar, DropDown: the bar's or button's id
    int id;
    QString text;  // the item's text (a toolbar button: its button text)
};

// Each title keeps its '&' mnemonic because menuAt compares it with the menu bar entry's text
// exactly; a title without the '&' finds no menu.
const QString kFile = QStringLiteral("&File");
const QString kEdit = QStringLiteral("&Edit");
const QString kView = QStringLiteral("&View");
const QString kBuild = QStringLiteral("&Build");
// A path of two titles: menuAt splits it at '/', finds "&Build" in the menu bar, then looks for
// the submenu among the Build menu's items.
const QString kShell = QStringLiteral("&Build/&Create PDF from File Manager");
const QString kTools = QStringLiteral("&Tools");
const QString kHelp = QStringLiteral("&Help");

// Returns every command the window should show, one row per place it appears; a command on both a
// menu and a drop-down gets two rows.
std::vector<CommandRow> commandTable()
{
    namespace b = browser::browsercmd;
    // Each toolbar id becomes text because container matches a ToolBar row by comparing
    // QString::number(bar->controlId()) with the row's where.
    const QString build = QString::number(MainFrameToolBars::kPDFBuildToolBarId);
    const QString folder = QString::number(MainFrameToolBars::kFolderToolBarId);
    const QString go = QString::number(MainFrameToolBars::kGoToolBarId);
    std::vector<CommandRow> rows = {
        // The build commands.
        {Place::Menu, kBuild, 1110, QStringLiteral("Build &all files to PDF")},
        {Place::Menu, kBuild, 1112, QStringLiteral("Build &selected files to PDF")},
        {Place::Menu, kBuild, 33786, QStringLiteral("Enable &subfolders recursive building")},
        {Place::Menu, kShell, 33788, QStringLiteral("&Enabled")},
        {Place::Menu, kShell, 33790, QStringLiteral("&Disabled")},
        {Place::DropDown, QStringLiteral("1042"), 32786, QStringLiteral("&All files to PDF")},
        {Place::DropDown, QStringLiteral("1042"), 32788, QStringLiteral("&Selected files to PDF")},
        // The menus of the window.
        {Place::Menu, kFile, 1114, QStringLiteral("&Settings...")},
        {Place::Menu, kFile, 1116, QStringLiteral("&Load settings...")},
        {Place::Menu, kFile, 1118, QStringLiteral("S&ave settings...")},
        {Place::Menu, kFile, 57665, QStringLiteral("E&xit")},
        {Place::Menu, kEdit, b::Open, QStringLiteral("&Open")},
        {Place::Menu, kEdit, b::SelectAll, QStringLiteral("Select &all\tCtrl+A")},
        {Place::Menu, kEdit, b::Refresh, QStringLiteral("R&efresh\tF5")},
        {Place::Menu, kEdit, 32802, QStringLiteral("&Delete files\tDel")},
        {Place::Menu, kEdit, b::RenameFile, QStringLiteral("&Rename file")},
        {Place::Menu, kEdit, 1090, QStringLiteral("&Up one folder\tBackspace")},
        {Place::Menu, kEdit, 1092, QStringLiteral("&Filter options...")},
        {Place::Menu, kEdit, 32789, QStringLiteral("Search &PDF...\tCtrl+F")},
        {Place::Menu, kEdit, 1094, QStringLiteral("&Move up")},
        {Place::Menu, kEdit, 1096, QStringLiteral("&Move down")},
        {Place::Menu, kEdit, 1098, QStringLiteral("Rem&ove")},
        {Place::Menu, kView, 1108, QStringLiteral("&Show folders tree")},
        {Place::Menu, kView, 1220, QStringLiteral("&Full mode")},
        {Place::Menu, kView, 1208, QStringLiteral("Show &file browser only")},
        {Place::Menu, kView, 1218, QStringLiteral("Show &drag&&drop file list only")},
        {Place::Menu, kView, b::ViewIcons, QStringLiteral("&Tiles")},
        {Place::Menu, kView, b::ViewList, QStringLiteral("&List")},
        {Place::Menu, kView, b::ViewDetails, QStringLiteral("&Details")},
        {Place::Menu, kView, 59393, QStringLiteral("&Status bar")},
        {Place::Menu, kTools, 3130, QStringLiteral("PDF &Merger")},
        {Place::Menu, kTools, 3132, QStringLiteral("PDF &Splitter")},
        {Place::Menu, kTools, 3134, QStringLiteral("PDF Page &Extractor")},
        {Place::Menu, kTools, 3135, QStringLiteral("PDF Page &Remover")},
        {Place::Menu, kTools, 3138, QStringLiteral("PDF Document Info &Finder")},
        {Place::Menu, kHelp, 1100, QStringLiteral("&Contents")},
        {Place::Menu, kHelp, 57664, QStringLiteral("&About...")},
        // The tray icon's menu.
        {Place::Tray, {}, 22884, QStringLiteral("&Restore")},
        {Place::Tray, {}, 22885, QStringLiteral("&Minimise")},
        {Place::Tray, {}, 22886, QStringLiteral("E&xit")},
        {Place::Tray, {}, 22887, QStringLiteral("&About...")},
        // The toolbars' buttons.
        {Place::ToolBar, build, 3030, QStringLiteral("Load Settings")},
        {Place::ToolBar, build, 3032, QStringLiteral("Save Settings")},
        {Place::ToolBar, build, 1042, QStringLiteral("Build")},
        {Place::ToolBar, build, 1044, QStringLiteral("Settings")},
        {Place::ToolBar, build, 1046, QStringLiteral("Help")},
        {Place::ToolBar, folder, 1008, QStringLiteral("Up")},
        {Place::ToolBar, folder, 1010, QStringLiteral("Folders")},
        {Place::ToolBar, folder, 1012, QStringLiteral("Views")},
        {Place::ToolBar, folder, 1014, QStringLiteral("Sort")},
        {Place::ToolBar, folder, 1016, QStringLiteral("Filter")},
        {Place::ToolBar, folder, 1034, QStringLiteral("Move Up")},
        {Place::ToolBar, folder, 1036, QStringLiteral("Move Down")},
        {Place::ToolBar, folder, 1038, QStringLiteral("Remove")},
        {Place::ToolBar, folder, 1018, QStringLiteral("Refresh")},
        {Place::ToolBar, folder, 1918, QStringLiteral("Search PDF")},
        {Place::ToolBar, folder, 1928, QStringLiteral("Show PDF Only")},
        {Place::ToolBar, go, 1060, QStringLiteral("Go")},
        // The drop-downs of the folder toolbar's buttons.
        {Place::DropDown, QStringLiteral("1012"), b::ViewIcons, QStringLiteral("&Tiles")},
        {Place::DropDown, QStringLiteral("1012"), b::ViewList, QStringLiteral("&List")},
        {Place::DropDown, QStringLiteral("1012"), b::ViewDetails, QStringLiteral("&Details")},
        {Place::DropDown, QStringLiteral("1016"), 1092, QStringLiteral("&Filter options...")},
        {Place::DropDown, QStringLiteral("1918"), 3138, QStringLiteral("&Advanced...")},
    };
    // The eleven sort items, in the View menu and the Sort button's drop-down.
    for (const controls::CommandActionSpec& sort : fileBrowserSortActions()) {
        // Each sort action goes in twice, once under the View menu's "S&ort files" submenu and
        // once in the drop-down of the button with id 1014. Each copy carries the spec's own text,
        // so both places must show the same words.
        rows.push_back({Place::Menu, QStringLiteral("&View/S&ort files"), sort.id, sort.text});
        rows.push_back({Place::DropDown, QStringLiteral("1014"), sort.id, sort.text});
    }
    // The caller keeps pointers to these rows in its items list. They stay valid only because the
    // returned vector is never changed afterwards.
    return rows;
}

// Labels a row in traces and failure messages. For example, the first Build row gives "menu &Build
// item 1110", and a tray row gives "tray  item 22884" with an empty where.
std::string rowName(const CommandRow& row)
{
    // Indexed by int(row.place), so these names must stay in the same order as the Place enum:
    // Menu, ToolBar, DropDown, Tray.
    static const char* const kPlaces[] = {"menu", "toolbar", "drop-down", "tray"};
    return std::string(kPlaces[int(row.place)]) + " " + row.where.toStdString() + " item "
           + std::to_string(row.id);
}

class MainFrameMenusTest : public test::AppTest {
protected:
    // This version does not wait for the window to become active. The state test waits for it to
    // be exposed before it looks at the bars.
    CMainFrame& startNormal()
    {
        CTamveroManagerApp& app = startApp({});
        EXPECT_TRUE(app.InitInstance());
        return *app.GetMainFrame();
    }

    // The menu bar's menu at a path of titles; null when there is none.
    static QMenu* menuAt(const CMainFrame& frame, const QString& path)
    {
        // The search starts at the menu bar's top-level entries, and each matched title moves it
        // one level down.
        QList<QAction*> level = frame.menuBar()->actions();
        QMenu* found = nullptr;
        for (const QString& title : path.split(u'/')) {
            // Reset at each level so a menu found for an earlier title cannot stand in for a later
            // title that has no match.
            found = nullptr;
            for (QAction* entry : level) {
                // Only entries that open a submenu count, so a plain item with the same text as
                // the title is passed over.
                if (entry->menu() && entry->text() == title) {
                    found = entry->menu();
                    break;
                }
            }
            if (!found)
                return nullptr;
            level = found->actions();
        }
        return found;
    }

    // The menu or bar that shows the row, or null.
    static QWidget* container(CMainFrame& frame, const CommandRow& row)
    {
        MainFrameToolBars& bars = frame.GetToolBars();
        switch (row.place) {
        case Place::Menu:
            return menuAt(frame, row.where);
        case Place::Tray:
            return frame.GetSystemTray().GetMenu();
        // A ToolBar row names the bar itself, so the three bars are compared by their control id
        // as text.
        case Place::ToolBar:
            for (controls::CToolBarEx* bar : {bars.pdfBuildToolBar(), bars.folderToolBar(), bars.goToolBar()})
                if (QString::number(bar->controlId()) == row.where)
                    return bar;
            return nullptr;
        // A DropDown row names a button's command id. The first of the three bars that has such a
        // button supplies its menu, which may be null if the button has no drop-down.
        case Place::DropDown:
            for (controls::CToolBarEx* bar : {bars.pdfBuildToolBar(), bars.folderToolBar(), bars.goToolBar()})
                if (QToolButton* button = bar->buttonFor(row.where.toInt()))
                    return button->menu();
            return nullptr;
        }
        // Reached only for a place value outside the four enum cases.
        return nullptr;
    }

    // Only the container's direct actions are searched, never its submenus. That is why a menu
    // row's where names the submenu itself, as in kShell or the sort submenu.
    static QAction* itemOf(QWidget* container, int id)
    {
        if (!container)
            return nullptr;
        // The first action whose command id matches wins; later duplicates in the same container
        // are ignored.
        for (QAction* action : container->actions())
            if (CommandActions::commandIdOf(action) == id)
                return action;
        return nullptr;
    }

    // Opens every menu as the user would (its items refresh) and closes it.
    static void openMenus(CMainFrame& frame, const std::vector<CommandRow>& rows)
    {
        // A menu holding several rows is signalled once per row. Repeating the refresh does no
        // harm, and every menu that holds a listed row is refreshed at least once.
        for (const CommandRow& row : rows) {
            if (row.place == Place::ToolBar)
                continue;
            // Emitting aboutToShow runs the same refresh a real opening would, without starting a
            // popup's event loop. Toolbars fail the qobject_cast anyway.
            if (auto* menu = qobject_cast<QMenu*>(container(frame, row)))
                Q_EMIT menu->aboutToShow();
        }
    }

    // What the item shows differs from what its update handler says (empty
    // when they agree).
    static QString mismatch(const platform::CommandRouter& router, const QAction* item)
    {
        const int id = CommandActions::commandIdOf(item);
        const platform::CmdUI ui = router.commandState(id);
        QString found;
        // An item should be enabled only when a handler answers and enables it. A command no
        // handler answers should therefore show as disabled.
        if (item->isEnabled() != (ui.isHandled() && ui.isEnabled()))
            found += QStringLiteral(" enabled=%1").arg(item->isEnabled());
        // The check is compared only when the handler reports a check state. An item whose handler
        // reports none is not judged on being checked.
        if (ui.checkState() && item->isChecked() != *ui.checkState())
            found += QStringLiteral(" checked=%1").arg(item->isChecked());
        return found;
    }

    // Lives for the whole test, so any message box shown along the way is answered, including the
    // one from disabling the file-manager entries.
    test::ScriptedMessageBoxes m_boxes;  // the file-manager switch reports its outcome
};

TEST_F(MainFrameMenusTest, EveryCommandIsOnItsMenuOrBarAndShowsItsState)
{
    CMainFrame& frame = startNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The stubbed runner reports success without running anything, so the Enabled/Disabled switch
    // only changes the window's state.
    frame.SetShellExtensionRunner([](const QStringList&, QString*) { return true; });
    platform::CommandRouter& router = frame.commandRouter();
    const std::vector<CommandRow> rows = commandTable();

    // Filled once, before any step, and reused after every step so each row's item is compared
    // with the handler again.
    std::vector<std::pair<const CommandRow*, QAction*>> items;
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(rowName(row));
        QWidget* holder = container(frame, row);
        // ASSERT rather than EXPECT: without a container, itemOf could not find the command and
        // the rest of the row would mean nothing.
        ASSERT_NE(holder, nullptr) << "the menu or bar exists";
        QAction* item = itemOf(holder, row.id);
        ASSERT_NE(item, nullptr) << "the command is on it";
        EXPECT_EQ(item->text(), row.text);
        const platform::CmdUI ui = router.commandState(row.id);
        EXPECT_TRUE(ui.isHandled()) << "a handler answers it";
        // An item that can show a check must get a check state from its handler, and the other way
        // round. Otherwise mismatch would compare checks that cannot show.
        EXPECT_EQ(item->isCheckable(), ui.checkState().has_value()) << "checkable exactly when it shows a state";
        items.emplace_back(&row, item);
    }
    // The lambda is called at once, only to build the list of top-level titles in order.
    const QStringList menuTitles = [&] {
        QStringList titles;
        for (const QAction* entry : frame.menuBar()->actions())
            titles << entry->text();
        return titles;
    }();
    EXPECT_EQ(menuTitles, (QStringList{kFile, kEdit, kView, kBuild, kTools, kHelp}));

    // After each step every item shows its handler's state: a menu as it
    // opens, a toolbar button by itself.
    const struct {
        const char* step;
        std::function<void()> action;
    } steps[] = {
        {"start", [] {}},
        {"recursive building on", [&] { router.sendCommand(33786); }},
        {"folder tree hidden", [&] { router.sendCommand(1010); }},
        {"PDF files only", [&] { router.sendCommand(1928); }},
        {"build the selected files", [&] { router.sendCommand(32788); }},
        {"file browser only", [&] { router.sendCommand(1208); }},
        {"status bar hidden", [&] { router.sendCommand(59393); }},
        {"file-manager entries disabled", [&] { router.sendCommand(33790); }},
        {"folder tree shown again", [&] { router.sendCommand(1108); }},
        {"recursive building off", [&] { router.sendCommand(33786); }},
    };
    // The steps build on one another. 33786 appears twice, so the last step turns recursive
    // building back off after the layout changes in between.
    for (const auto& step : steps) {
        step.action();
        ASSERT_TRUE(test::waitForListing(*frame.GetRightFileListView()));  // what is enabled depends on the rows
        openMenus(frame, rows);
        // Stops at the first item that disagrees, which is enough for qWaitFor to keep waiting.
        const auto agree = [&] {
            for (const auto& [row, item] : items)
                if (!mismatch(router, item).isEmpty())
                    return false;
            return true;
        };
        (void)QTest::qWaitFor(agree, 5000);  // the toolbars follow on their idle refresh
        for (const auto& [row, item] : items)
            EXPECT_EQ(mismatch(router, item), QString()) << step.step << ": " << rowName(*row);
    }
}

TEST_F(MainFrameMenusTest, BuildMenuItemsRunTheirCommands)
{
    CMainFrame& frame = startNormal();
    std::vector<bool> builds;
    // The stub records each build's all flag instead of building: true for all files, false for
    // the selected ones.
    frame.SetBuildRunner([&](CMainFrame&, bool all) {
        builds.push_back(all);
        return true;
    });
    QMenu* build = menuAt(frame, kBuild);
    ASSERT_NE(build, nullptr);
    Q_EMIT build->aboutToShow();
    // 1110 builds all files and 1112 the selected ones, so the runner should have seen true and
    // then false.
    itemOf(build, 1110)->trigger();
    itemOf(build, 1112)->trigger();
    EXPECT_EQ(builds, (std::vector<bool>{true, false}));

    QAction* recursive = itemOf(build, 33786);
    ASSERT_FALSE(recursive->isChecked());
    recursive->trigger();
    EXPECT_TRUE(frame.IsRecursiveBuildingEnabled());
    // The check only follows the frame's state when the menu refreshes, so the menu is signalled
    // again before the check is read.
    Q_EMIT build->aboutToShow();
    EXPECT_TRUE(recursive->isChecked());

    // The file browser list's context menu carries the same switch.
    QMenu* listMenu = frame.GetRightFileListView()->contextMenu();
    QAction* listItem = nullptr;
    // Here the command id is read from the action's data rather than through CommandActions. If
    // several match, the last one wins.
    for (QAction* action : listMenu->actions())
        if (action->data().toInt() == 33786)
            listItem = action;
    ASSERT_NE(listItem, nullptr);
    Q_EMIT listMenu->aboutToShow();
    EXPECT_TRUE(listItem->isCheckable());
    EXPECT_TRUE(listItem->isChecked());
    // The context menu's item turns off the same frame state that the Build menu's item turned on.
    listItem->trigger();
    EXPECT_FALSE(frame.IsRecursiveBuildingEnabled());
    Q_EMIT listMenu->aboutToShow();
    EXPECT_FALSE(listItem->isChecked());
}

TEST_F(MainFrameMenusTest, FoldersButtonFollowsTheTreeFromTheStart)
{
    // The stored switch is written before the app starts: 1 should start with the folder tree
    // shown, 0 with it hidden.
    const struct {
        int storedSwitch;
        bool shown;
    } rows[] = {{1, true}, {0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.storedSwitch);
        // Each row writes to a fresh profile and ends with closeApp, so the next row starts a new
        // app that reads only its own stored switch.
        platform::ProfileStore& profile = freshProfile();
        profile.writeProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show Folders Tree"),
                                row.storedSwitch);
        ASSERT_TRUE(profile.save());
        CMainFrame& frame = startNormal();
        QToolButton* folders = frame.GetToolBars().folderToolBar()->buttonFor(CMainFrame::kCmdShowFolders);
        ASSERT_NE(folders, nullptr);
        ASSERT_EQ(frame.IsFolderTreeShown(), row.shown);
        EXPECT_EQ(folders->isChecked(), row.shown) << "as the window first shows";

        // One click turns the tree and the button together.
        folders->click();
        EXPECT_EQ(frame.IsFolderTreeShown(), !row.shown);
        EXPECT_EQ(folders->isChecked(), !row.shown);
        // The View menu's item turns both as well.
        frame.commandRouter().sendCommand(CMainFrame::kCmdShowFoldersMenu);
        EXPECT_EQ(frame.IsFolderTreeShown(), row.shown);
        EXPECT_EQ(folders->isChecked(), row.shown);
        closeApp();
    }
}

TEST_F(MainFrameMenusTest, SearchPDFDropDownOpensTheFinderAsAdvanced)
{
    CMainFrame& frame = startNormal();
    QToolButton* search = frame.GetToolBars().folderToolBar()->buttonFor(CMainFrame::kCmdToolBarSearchPDF);
    ASSERT_NE(search, nullptr);
    ASSERT_NE(search->menu(), nullptr);
    // The Search PDF button's drop-down holds exactly one item, so front() is the Advanced item.
    ASSERT_EQ(search->menu()->actions().size(), 1);
    QAction* advanced = search->menu()->actions().front();
    Q_EMIT search->menu()->aboutToShow();
    EXPECT_EQ(advanced->text(), QStringLiteral("&Advanced..."));
    advanced->trigger();
    // Triggering it should open the PDF tools sheet at the document info finder page, the same
    // tool the Tools menu's command 3138 opens.
    EXPECT_TRUE(frame.GetPDFToolsPropertySheet()->isVisible());
    EXPECT_EQ(frame.GetPDFToolsPropertySheet()->GetActiveIndex(),
              tools::ui::CPDFToolsPropertySheet::kDocInfoFinderPage);
    // The drop-down item and the Tools menu item share command 3138, so the drop-down's text must
    // not overwrite the menu item's text.
    EXPECT_EQ(frame.commandActions().action(CMainFrame::kCmdToolDocInfoFinder)->text(),
              QStringLiteral("PDF Document Info &Finder"))
        << "the Tools menu keeps its own text";
}

}  // namespace
