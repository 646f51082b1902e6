// The main window's command table: the Go button's drive list and its
// commands, sorting from the Sort button and the View menu, the layout
// modes with the rebar's bands, the address bar following the lists, the
// folder tree's first width, and commands that travel on to other commands.
#include "apptestsupport.h"
#include "support/fakeopener.h"
#include "support/listingwait.h"

#include "app/dragdropsplitterwnd.h"
#include "app/foldertreesync.h"
#include "app/mainframe.h"
#include "app/mainframetoolbars.h"
#include "app/mainsplitterwnd.h"
#include "browser/ui/leftdirectorytreeview.h"
#include "browser/ui/rightfilelistview.h"
#include "controls/commandactions.h"
#include "controls/folderdialog.h"
#include "controls/pathedit.h"
#include "filelists/listprofile.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "platform/places.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <functional>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;
using browser::CRightFileListView;
using filelists::SortState;

namespace {

// Fixture for the main window's command tests: it starts the app through AppTest, builds folders
// below root(), feeds fake volumes, lists a small folder and reads the address bar's text.
class MainFrameCommandsTest : public test::AppTest {
protected:
    // Starts the app with no arguments and asserts InitInstance. The sort state is reset so each
    // test begins with no active column (activeColumn() of -1), which the Sort button test asserts
    // before its first click.
    CMainFrame& startNormal()
    {
        CTamveroManagerApp& app = startApp({});
        EXPECT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.GetMainFrame();
        // The file browser list's sort state lives for the process.
        frame.GetRightFileListView()->core().sortState().reset();
        return frame;
    }
    // Joins `relative` under root() and creates every missing level; mkpath also succeeds when the
    // folder already exists, and the path is returned whatever mkpath reports.
    QString makeFolder(const QString& relative)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    }
    // `count` volumes mounted on folders of the test's own tree.
    std::vector<platform::VolumeInfo> fakeVolumes(int count)
    {
        // Each volume gets its own folder mnt/volN. Volume 1 is the only removable one, volume 2
        // the only read-only one, and totalBytes is 1000 + i, so volume 2 reports 1002. A count of
        // 0 gives an empty list.
        std::vector<platform::VolumeInfo> volumes;
        for (int i = 0; i < count; ++i) {
            platform::VolumeInfo volume;
            volume.rootPath = makeFolder(QStringLiteral("mnt/vol%1").arg(i));
            volume.displayName = QStringLiteral("Volume %1").arg(i);
            volume.typeName = QStringLiteral("Local Disk");
            volume.kind = i == 1 ? platform::VolumeKind::Removable : platform::VolumeKind::Local;
            volume.totalBytes = 1000u + std::uint64_t(i);
            volume.readOnly = i == 2;
            volumes.push_back(volume);
        }
        return volumes;
    }
    // Lists a folder of three files (a list of fewer rows never sorts).
    void listThreeFiles(CMainFrame& frame)
    {
        // The files are written out of name order and each is 200 bytes plus the character code of
        // its first letter ('a' is 97, so a.jpg has 297 bytes, b.png 298, c.pdf 299). That gives
        // distinct sizes, so a size sort has something to order.
        const QString folder = makeFolder(QStringLiteral("sortme"));
        for (const char* name : {"b.png", "a.jpg", "c.pdf"})
            test::writeFile(folder + QLatin1Char('/') + QLatin1String(name), QByteArray(200 + int(name[0]), 'x'));
        // The listing fills asynchronously, so the helper waits for it before checking that the
        // rows are there.
        frame.NavigateTo(folder);
        ASSERT_TRUE(test::waitForListing(*frame.GetRightFileListView()));
        ASSERT_GE(frame.GetRightFileListView()->core().rowCount(), 3);
    }
    // The history combo's current text is what these tests treat as the address the bar shows.
    static QString addressText(const CMainFrame& frame)
    {
        return frame.GetToolBars().addressBar()->GetHistoryCombo()->currentText();
    }
};

// Completed commands in the order their handlers returned (nested ones
// first), handled or not.
struct CommandLog {
    // Both signals land in the same vector, so handled and unhandled completions keep one order.
    // The connections use `context` as their receiver, so they end when the log is destroyed. A
    // log made per loop iteration therefore records only that iteration's command.
    explicit CommandLog(platform::CommandRouter& router)
    {
        QObject::connect(&router, &platform::CommandRouter::commandHandled, &context,
                         [this](int id) { ids.push_back(id); });
        QObject::connect(&router, &platform::CommandRouter::commandUnhandled, &context,
                         [this](int id) { ids.push_back(id); });
    }
    // Receiver object whose lifetime bounds the two connections above.
    QObject context;
    std::vector<int> ids;
};

// The drive list is built from a fake volume source. Its accessors give empty, -1 or 0 for any
// index outside the list, and command kCmdDriveFirst + i navigates to entry i.
TEST_F(MainFrameCommandsTest, DriveListHoldsTheVolumesAndItsCommandsActOnlyOnEntries)
{
    CMainFrame& frame = startNormal();
    // Replaces the volume query with three fake volumes. BuildDriveList below reads this source
    // and returns the number of entries.
    frame.SetVolumeSource([this] { return fakeVolumes(3); });
    ASSERT_EQ(frame.BuildDriveList(false), 3);
    EXPECT_EQ(frame.GetDriveDisplayName(1), QStringLiteral("Volume 1"));
    EXPECT_EQ(frame.GetDriveRootPath(2), root() + QStringLiteral("/mnt/vol2"));
    EXPECT_EQ(frame.GetDriveTypeName(0), QStringLiteral("Local Disk"));
    EXPECT_EQ(frame.GetDriveTotalBytes(2), 1002u);
    // Volumes 0 and 2 are both Local kinds, so they share an icon. Volume 2's read-only flag does
    // not change it; only volume 1's removable kind does.
    EXPECT_NE(frame.GetDriveIconIndex(0), frame.GetDriveIconIndex(1)) << "a removable volume has its own icon";
    EXPECT_EQ(frame.GetDriveIconIndex(0), frame.GetDriveIconIndex(2));
    EXPECT_EQ(frame.GetDriveAttributes(2) & DriveList::kAttrReadOnly, DriveList::kAttrReadOnly);
    EXPECT_EQ(frame.GetDriveAttributes(1) & DriveList::kAttrRemovable, DriveList::kAttrRemovable);
    // -1 lies below the list, 3 is one past its end and 128 is far beyond it. All three must give
    // the empty answers.
    for (int outside : {-1, 3, 128}) {
        EXPECT_TRUE(frame.GetDriveDisplayName(outside).isEmpty()) << outside;
        EXPECT_EQ(frame.GetDriveIconIndex(outside), -1) << outside;
        EXPECT_EQ(frame.GetDriveTotalBytes(outside), 0u) << outside;
    }

    platform::CommandRouter& router = frame.commandRouter();
    CRightFileListView* list = frame.GetRightFileListView();
    // Offset 1 from kCmdDriveFirst picks the second entry, Volume 1, whose root mnt/vol1 becomes
    // the list's folder.
    EXPECT_TRUE(router.sendCommand(CMainFrame::kCmdDriveFirst + 1));
    EXPECT_EQ(list->GetCurrentFolder(), frame.GetDriveRootPath(1));
    EXPECT_EQ(addressText(frame), frame.GetDriveRootPath(1)) << "the address bar follows";

    // With three entries, offset 3 has no volume behind it, and kCmdDriveLast lies further still.
    // Both are sent and must leave the folder where it was.
    router.sendCommand(CMainFrame::kCmdDriveFirst + 3);  // beyond the list
    router.sendCommand(CMainFrame::kCmdDriveLast);
    EXPECT_EQ(list->GetCurrentFolder(), frame.GetDriveRootPath(1)) << "no entry, no navigation";
    // A drive command's enabled state follows whether its entry exists: offset 2 is the last real
    // one, offset 3 is the first missing one.
    EXPECT_TRUE(router.commandState(CMainFrame::kCmdDriveFirst + 2).isEnabled());
    EXPECT_FALSE(router.commandState(CMainFrame::kCmdDriveFirst + 3).isEnabled());
}

TEST_F(MainFrameCommandsTest, GoDropDownBuildsAnEmptyListAndEveryEntryReachesItsVolume)
{
    CMainFrame& frame = startNormal();
    // More volumes than the numbers below the toolbar's own 3030 and 3032.
    frame.SetVolumeSource([this] { return fakeVolumes(34); });
    // Setting a source does not build anything; the list stays empty until something builds it.
    ASSERT_EQ(frame.GetDriveCount(), 0);
    QToolButton* go = frame.GetToolBars().goToolBar()->buttonFor(CMainFrame::kCmdGo);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->menu(), frame.GetDriveMenu());
    EXPECT_EQ(go->popupMode(), QToolButton::MenuButtonPopup) << "a split button: Go and its arrow";

    // With the list still empty, filling the menu builds it first from the 34-volume source and
    // then adds one action per entry.
    frame.FillDriveMenu();
    ASSERT_EQ(frame.GetDriveCount(), 34) << "an empty list is built as the menu opens";
    const QList<QAction*> entries = frame.GetDriveMenu()->actions();
    ASSERT_EQ(entries.size(), 34);
    EXPECT_EQ(entries[5]->text(), QStringLiteral("Volume 5"));

    // The answerer counts any file dialog and returns an empty list, as a cancel would. Entries 30
    // and 32 must navigate like the others and leave the count at 0.
    int fileDialogs = 0;
    controls::CNVFileDialog::setAnswerer([&](const controls::CNVFileDialog&) {
        ++fileDialogs;
        return QStringList();
    });
    for (int i : {0, 30, 32, 33}) {
        entries[i]->trigger();
        EXPECT_EQ(frame.GetRightFileListView()->GetCurrentFolder(), frame.GetDriveRootPath(i)) << i;
    }
    EXPECT_EQ(fileDialogs, 0) << "entries 30 and 32 never run Load or Save Settings";
    // An empty answerer is put back so later tests see the dialog's usual behaviour.
    controls::CNVFileDialog::setAnswerer({});

    // Listing the Computer level reads the volumes again.
    frame.SetVolumeSource([this] { return fakeVolumes(3); });
    // An empty path is the Computer level. Listing it rebuilds the drive list from the current
    // three-volume source, as the count shows.
    frame.NavigateTo(QString());
    EXPECT_EQ(frame.GetDriveCount(), 3);
    // These two builds leave 34 entries in the list before the menu is opened again below.
    frame.BuildDriveList(false);
    frame.SetVolumeSource([this] { return fakeVolumes(34); });
    frame.BuildDriveList(false);

    // The menu shows the list as built last; opening it again keeps it.
    frame.SetVolumeSource([this] { return fakeVolumes(2); });
    // The source now yields 2 volumes, but the list is not empty, so filling the menu does not
    // rebuild it and the 34 entries stay.
    frame.FillDriveMenu();
    EXPECT_EQ(frame.GetDriveMenu()->actions().size(), 34);
    // An explicit build reads the new source. The next fill then shows its 2 entries.
    EXPECT_EQ(frame.BuildDriveList(false), 2);
    frame.FillDriveMenu();
    EXPECT_EQ(frame.GetDriveMenu()->actions().size(), 2);
}

TEST_F(MainFrameCommandsTest, SortItemsSortTheFileBrowserListAndCheckItsColumn)
{
    CMainFrame& frame = startNormal();
    listThreeFiles(frame);
    platform::CommandRouter& router = frame.commandRouter();
    const SortState& state = frame.GetRightFileListView()->core().sortState();
    // The 11 sort ids are in column order: the command at index i sorts column i, which the loops
    // below rely on.
    const std::vector<int>& sorts = fileBrowserSortCommands();
    ASSERT_EQ(sorts.size(), 11u);

    // The Sort button's drop-down and the View menu carry the same items.
    QToolButton* sortButton = frame.GetToolBars().folderToolBar()->buttonFor(CMainFrame::kCmdToolBarSort);
    ASSERT_NE(sortButton, nullptr);
    ASSERT_NE(sortButton->menu(), nullptr);
    auto* viewSort = frame.menuBar()->findChild<QMenu*>(QStringLiteral("ViewSortMenu"));
    ASSERT_NE(viewSort, nullptr);
    // Both menus must list exactly the sort ids, in the same order.
    for (QMenu* menu : {sortButton->menu(), viewSort}) {
        std::vector<int> ids;
        for (QAction* action : menu->actions())
            ids.push_back(controls::CommandActions::commandIdOf(action));
        EXPECT_EQ(ids, sorts);
    }

    // Each sort command must give its column a direction. Among all 11 items, only that command's
    // item may be checked.
    for (std::size_t column = 0; column < sorts.size(); ++column) {
        router.sendCommand(sorts[column]);
        EXPECT_NE(state.direction(int(column)), SortState::kNone) << column;
        for (std::size_t other = 0; other < sorts.size(); ++other)
            EXPECT_EQ(router.commandState(sorts[other]).isChecked(), other == column) << column << " " << other;
    }
    // The checked item follows a sort made elsewhere (the header).
    frame.GetRightFileListView()->core().SortItems(2);
    viewSort->aboutToShow();
    EXPECT_TRUE(frame.commandActions().action(sorts[2])->isChecked());
    EXPECT_FALSE(frame.commandActions().action(sorts[10])->isChecked());
}

TEST_F(MainFrameCommandsTest, SortButtonTurnsTheCurrentColumnAndStartsWithTheName)
{
    CMainFrame& frame = startNormal();
    listThreeFiles(frame);
    platform::CommandRouter& router = frame.commandRouter();
    const SortState& state = frame.GetRightFileListView()->core().sortState();
    // Holds because startNormal reset the sort state.
    ASSERT_EQ(state.activeColumn(), -1);

    // With no active column, the button sorts column 0 ascending. A second press reverses the same
    // column.
    router.sendCommand(CMainFrame::kCmdToolBarSort);
    EXPECT_EQ(state.activeColumn(), 0) << "nothing sorted: the name column";
    EXPECT_EQ(state.direction(0), SortState::kAscending);
    router.sendCommand(CMainFrame::kCmdToolBarSort);
    EXPECT_EQ(state.direction(0), SortState::kDescending) << "a second click reverses it";

    // SortBySize makes column 1 the active column. The button must then reverse column 1, so its
    // direction after the press differs from the one recorded here.
    router.sendCommand(filelists::cmd::SortBySize);
    const int sizeDirection = state.direction(1);
    router.sendCommand(CMainFrame::kCmdToolBarSort);
    EXPECT_EQ(state.activeColumn(), 1);
    EXPECT_NE(state.direction(1), sizeDirection) << "the current column, not the name";
}

TEST_F(MainFrameCommandsTest, LayoutModesHideAndRestoreTheNavigationBands)
{
    CMainFrame& frame = startNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    platform::CommandRouter& router = frame.commandRouter();
    controls::CSizableReBar& rebar = frame.GetToolBars().rebar();
    // The folder toolbar, the address bar and the Go toolbar are the bands the layout modes hide.
    // The PDF build toolbar band must stay shown in every step.
    const int navigation[] = {MainFrameToolBars::kFolderToolBarId, controls::CAddressBar::kControlId,
                              MainFrameToolBars::kGoToolBarId};
    const auto expectBands = [&](bool shown, const char* step) {
        for (int id : navigation)
            EXPECT_EQ(rebar.IsBandShown(id), shown) << step << " band " << id;
        EXPECT_TRUE(rebar.IsBandShown(MainFrameToolBars::kPDFBuildToolBarId)) << step << ": the build toolbar stays";
    };

    expectBands(true, "start");
    // Build-list-only hides the navigation bands, and full mode brings them back.
    router.sendCommand(CMainFrame::kCmdBuildListOnly);
    expectBands(false, "build list only");
    router.sendCommand(CMainFrame::kCmdFullMode);
    expectBands(true, "full mode");
    router.sendCommand(CMainFrame::kCmdBuildListOnly);
    // Going straight from build-list-only to file-browser-only must also bring the bands back, not
    // only full mode. That mode hides the drag-drop build list.
    router.sendCommand(CMainFrame::kCmdFileBrowserOnly);
    expectBands(true, "file browser only");
    EXPECT_TRUE(frame.GetDragDropFileListView()->isHidden());
    // Build-list-only shows the build list again and hides the main splitter that holds the folder
    // tree and the file browser list.
    router.sendCommand(CMainFrame::kCmdBuildListOnly);
    expectBands(false, "build list only again");
    EXPECT_FALSE(frame.GetDragDropFileListView()->isHidden());
    EXPECT_TRUE(frame.GetMainSplitterWnd()->isHidden());
}

TEST_F(MainFrameCommandsTest, StartOpensTheListsWhereTheAddressBarPoints)
{
    const QString stored = makeFolder(QStringLiteral("projects/scans"));
    // Each row stores an address, starts the app and checks the folder listed and the text shown.
    // A lowercase "computer" opens the Computer level and shows "Computer". A missing folder or no
    // stored value both fall back to the desktop folder.
    const struct {
        QString mruCurrent;
        QString expectedFolder;  // empty: the Computer level
        QString expectedAddress;
    } rows[] = {
        {stored, stored, stored},
        {QStringLiteral("computer"), QString(), QStringLiteral("Computer")},
        {root() + QStringLiteral("/gone"), platform::desktopFolder(), platform::desktopFolder()},
        {QString(), platform::desktopFolder(), platform::desktopFolder()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "stored address \"" << row.mruCurrent.toStdString() << '"');
        // A fresh profile for each row keeps one row's stored values from reaching the next.
        platform::ProfileStore& profile = freshProfile();
        // Both keys are written, or both deleted, so the start cannot read a stale address from
        // either one.
        if (!row.mruCurrent.isEmpty()) {
            profile.writeProfileString(QStringLiteral("Address Bar"), QStringLiteral("MRU List0"), row.mruCurrent);
            profile.writeProfileString(QStringLiteral("Address Bar"), QStringLiteral("MRU List"), row.mruCurrent);
        } else {
            profile.deleteValue(QStringLiteral("Address Bar"), QStringLiteral("MRU List0"));
            profile.deleteValue(QStringLiteral("Address Bar"), QStringLiteral("MRU List"));
        }
        ASSERT_TRUE(profile.save());
        CMainFrame& frame = startNormal();
        EXPECT_EQ(frame.GetRightFileListView()->GetCurrentFolder(), row.expectedFolder) << row.mruCurrent.toStdString();
        EXPECT_EQ(addressText(frame), row.expectedAddress) << row.mruCurrent.toStdString();
        // Closing the app lets the next row's startNormal start a new one that reads the newly
        // saved profile.
        closeApp();
    }
}

TEST_F(MainFrameCommandsTest, AddressBarFollowsTheListsAndKnowsTheComputerLevel)
{
    const QString child = makeFolder(QStringLiteral("a/b"));
    CMainFrame& frame = startNormal();
    controls::CHistoryCombo* combo = frame.GetToolBars().addressBar()->GetHistoryCombo();
    // The match ignores case ("COMPUTER" counts) but needs the whole word ("Computers" does not).
    EXPECT_TRUE(combo->IsMyComputer(QStringLiteral("COMPUTER")));
    EXPECT_FALSE(combo->IsMyComputer(QStringLiteral("Computers")));

    frame.GetLeftDirectoryTreeView()->NavigateToPath(child);
    EXPECT_EQ(addressText(frame), child) << "the folder tree's navigation";
    // Up moves the list to the parent root()/a. The address bar shows it, and the earlier folder
    // moves to history index 1 behind the current entry at 0.
    frame.commandRouter().sendCommand(CMainFrame::kCmdUpMenu);
    EXPECT_EQ(addressText(frame), root() + QStringLiteral("/a")) << "Up in the file browser list";
    EXPECT_EQ(combo->itemText(1), child) << "the earlier folder stays in the history";
    // The list asks for the Computer level with an empty path, and the bar shows "Computer" for
    // it.
    Q_EMIT frame.GetRightFileListView()->navigateRequested(QString());
    EXPECT_EQ(addressText(frame), QStringLiteral("Computer"));
}

TEST_F(MainFrameCommandsTest, TabInTheAddressBarMovesToTheFirstVisiblePane)
{
    CMainFrame& frame = startNormal();
    // Focus only moves inside an active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    controls::CAddressBar* bar = frame.GetToolBars().addressBar();
    // Focuses the path edit, emits the request a Tab there raises, lets events run and returns
    // whichever widget then has focus.
    const auto tabFromAddressBar = [&] {
        bar->pathEdit()->setFocus();
        Q_EMIT bar->focusNextPaneRequested();
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    };
    // The order is the folder tree when shown, else the build list, else the file browser list
    // once only that list is visible.
    EXPECT_EQ(tabFromAddressBar(), frame.GetLeftDirectoryTreeView()->GetTreeCtrl());
    frame.commandRouter().sendCommand(CMainFrame::kCmdShowFolders);
    EXPECT_EQ(tabFromAddressBar(), frame.GetDragDropFileListView()->GetListCtrl()) << "no tree: the build list";
    frame.commandRouter().sendCommand(CMainFrame::kCmdFileBrowserOnly);
    EXPECT_EQ(tabFromAddressBar(), frame.GetRightFileListView()->GetListCtrl()) << "then the file browser list";
}

TEST_F(MainFrameCommandsTest, FolderTreeComesBackAtAQuarterFirstThenAtItsWidthWithinBounds)
{
    CMainFrame& frame = startNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    platform::CommandRouter& router = frame.commandRouter();
    CMainSplitterWnd* splitter = frame.GetMainSplitterWnd();
    // The width must exceed 200 so a quarter and the clamped shares stay apart within the 2-pixel
    // tolerance used below.
    const int width = splitter->width();
    ASSERT_GT(width, 200);
    const auto treeWidth = [&] { return splitter->sizes().value(0); };
    const auto total = [&] { return splitter->sizes().value(0) + splitter->sizes().value(1); };
    ASSERT_TRUE(m_app->IsFirstFolderTreeShow());

    router.sendCommand(CMainFrame::kCmdShowFolders);  // hide
    ASSERT_FALSE(frame.IsFolderTreeShown());
    router.sendCommand(CMainFrame::kCmdShowFolders);  // first show in this run
    // On the first show in a run, the tree gets a quarter of the splitter's width; 800 pixels, for
    // example, give 200. The app's first-show flag is then cleared.
    EXPECT_NEAR(treeWidth(), int(width * 0.25), 2);
    EXPECT_FALSE(m_app->IsFirstFolderTreeShow());

    const struct {
        double share;  // the width left by the user, of the total
        double expected;
    } rows[] = {{0.5, 0.5}, {0.1, 0.25}, {0.9, 0.75}};
    for (const auto& row : rows) {
        const int all = total();
        splitter->setSizes({int(all * row.share), all - int(all * row.share)});
        // The first send hides the tree and records its width; the second shows it again at the
        // kept or clamped width.
        router.sendCommand(CMainFrame::kCmdShowFolders);
        router.sendCommand(CMainFrame::kCmdShowFolders);
        EXPECT_NEAR(treeWidth(), int(all * row.expected), 2) << row.share;
    }
}

TEST_F(MainFrameCommandsTest, FolderTreeSyncReadsAgainOnlyLevelsThatChangedOnDisk)
{
    // The sync reads again every level on the way that disagrees with the
    // disk, from "/" down. The test's usual folder lies below /tmp, whose
    // level other tests change all the time, so these folders go where no
    // other test writes.
    QTemporaryDir quietPlace(QStringLiteral("/var/tmp/tamvero-treesync-XXXXXX"));
    ASSERT_TRUE(quietPlace.isValid());
    const QString parent = quietPlace.path() + QStringLiteral("/sync");
    QDir().mkpath(parent + QStringLiteral("/old"));
    CMainFrame& frame = startNormal();
    browser::CFolderTreeCtrl* tree = frame.GetLeftDirectoryTreeView()->GetTreeCtrl();
    QTreeWidgetItem* item = frame.GetLeftDirectoryTreeView()->NavigateToPath(parent);
    ASSERT_NE(item, nullptr);
    // Children are filled first so the sync has a loaded level to compare with the disk.
    tree->fillChildren(item);
    const auto childNames = [&] {
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i)
            names << item->child(i)->text(0);
        return names;
    };
    ASSERT_EQ(childNames(), QStringList{QStringLiteral("old")});

    // The item pointer is kept so the test can tell whether the level was read again: a level that
    // was left alone still holds the same object.
    QTreeWidgetItem* before = item->child(0);
    syncFolderTreeWithFileSystem(*tree, parent + QStringLiteral("/old"));
    EXPECT_EQ(item->child(0), before) << "a level that matches the disk is left alone";

    // Removing "old" and creating "new" makes the level disagree with the disk, so syncing to the
    // new path replaces the children.
    QDir(parent).rmdir(QStringLiteral("old"));
    QDir().mkpath(parent + QStringLiteral("/new"));
    syncFolderTreeWithFileSystem(*tree, parent + QStringLiteral("/new"));
    EXPECT_EQ(childNames(), QStringList{QStringLiteral("new")});
    // The sync only touches the tree; the file browser list still shows the folder the tree
    // navigated to.
    EXPECT_EQ(frame.GetRightFileListView()->GetCurrentFolder(), parent) << "nothing is listed again";
    // An empty path must return without changing anything.
    syncFolderTreeWithFileSystem(*tree, QString());  // nothing to do
}

TEST_F(MainFrameCommandsTest, CommandsThatTravelOnReachTheirTargetsInOrder)
{
    CMainFrame& frame = startNormal();
    platform::CommandRouter& router = frame.commandRouter();
    // Help's opener reports success at once.
    test::FakeOpener opener(root() + QStringLiteral("/bin"), 0);
    // Each row gives a command and the ids whose handlers finished, innermost first. The sent
    // command finishes last when it ends the chain itself. The Help row ends with 1046, not the
    // sent command.
    const struct {
        int command;
        std::vector<int> completed;  // innermost first
    } rows[] = {
        {CMainFrame::kCmdToolBarFilter, {32785, CMainFrame::kCmdListApplyFilter, CMainFrame::kCmdToolBarFilter}},
        {CMainFrame::kCmdMoveUpMenu, {CMainFrame::kCmdListMoveUp, 1034, 1094}},
        {CMainFrame::kCmdMoveDownMenu, {CMainFrame::kCmdListMoveDown, 1036, 1096}},
        {CMainFrame::kCmdRemoveMenu, {CMainFrame::kCmdListRemove, 1038, 1098}},
        {CMainFrame::kCmdToolBarRefresh, {32785, 1018}},
        {CMainFrame::kCmdUpMenu, {1008, 1090}},
        {CMainFrame::kCmdSettingsMenu, {1044, 1114}},
        {CMainFrame::kCmdToolBarHelp, {1100, 1046}},
        {CMainFrame::kCmdShowFoldersMenu, {1010, 1108}},
    };
    for (const auto& row : rows) {
        CommandLog log(router);
        router.sendCommand(row.command);
        EXPECT_EQ(log.ids, row.completed) << row.command;
    }

    // The list's own commands decide whether their buttons and items act.
    for (int list : {CMainFrame::kCmdListMoveUp, CMainFrame::kCmdListMoveDown, CMainFrame::kCmdListRemove}) {
        const int button = list == CMainFrame::kCmdListMoveUp     ? 1034
                           : list == CMainFrame::kCmdListMoveDown ? 1036
                                                                  : 1038;
        const bool offered = router.commandState(list).isEnabled();
        EXPECT_EQ(router.commandState(button).isEnabled(), offered) << button;
        EXPECT_EQ(router.commandState(button + 60).isEnabled(), offered) << button + 60;
    }
}

TEST_F(MainFrameCommandsTest, EveryCommandOfTheWindowIsClaimed)
{
    CMainFrame& frame = startNormal();
    // No fake source is set here, so the drive list is built from the real volume query before the
    // drive command's state is asked.
    frame.BuildDriveList(false);
    const platform::CommandRouter& router = frame.commandRouter();
    namespace b = browser::browsercmd;
    std::vector<int> ids = {
        // forwarded to the file browser list
        b::Open, b::SelectAll, b::Refresh, CMainFrame::kCmdDeleteFiles, b::RenameFile, b::ViewIcons,
        b::ViewSmallIcons, b::ViewList, b::ViewDetails, CMainFrame::kCmdSearchPDF,
        // the window's own
        1008, 1090, 1016, 1092, 1928, 1034, 1036, 1038, 1094, 1096, 1098, 1010, 1108, 1012, 1014, 1060,
        CMainFrame::kCmdDriveFirst, 1044, 1114, 1116, 1118, 3030, 3032, 3130, 3132, 3134, 3135, 3138,
        1220, 1208, 1218, 1210, 1212, 1214, 1216, 1100, 1046, 33788, 33790, 22885, 22884, 22886, 22887,
        57664, 57665, 59393, 1018, 1918,
        // the build commands
        1042, 32786, 32788, 33786};
    ids.insert(ids.end(), fileBrowserSortCommands().begin(), fileBrowserSortCommands().end());
    // A command is handled when some handler claims it, whether or not it is enabled at the
    // moment.
    for (int id : ids)
        EXPECT_TRUE(router.commandState(id).isHandled()) << id;
}

TEST_F(MainFrameCommandsTest, UpdateHandlersFollowTheWindowsState)
{
    CMainFrame& frame = startNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    platform::CommandRouter& router = frame.commandRouter();
    const auto checked = [&](int id) { return router.commandState(id).isChecked(); };
    const auto enabled = [&](int id) { return router.commandState(id).isEnabled(); };

    // The rows run in order and each action acts on the state the earlier rows left. "folders
    // off", for example, runs after full mode has been restored, and the status bar is turned off
    // last.
    const struct {
        const char* step;
        std::function<void()> action;  // empty: the state at start
        std::vector<std::pair<int, bool>> checks;
    } rows[] = {
        {"start", {}, {{1220, true}, {1208, false}, {1218, false}, {1108, true}, {1010, true}, {1928, false},
                       {32786, true}, {32788, false}, {33786, false}, {59393, true}, {33788, true}, {33790, false}}},
        {"file browser only", [&] { router.sendCommand(1208); }, {{1220, false}, {1208, true}, {1218, false}}},
        {"build list only", [&] { router.sendCommand(1218); }, {{1220, false}, {1208, false}, {1218, true}}},
        {"full mode", [&] { router.sendCommand(1220); }, {{1220, true}, {1208, false}, {1218, false}}},
        {"folders off", [&] { router.sendCommand(1010); }, {{1108, false}, {1010, false}}},
        {"PDF only", [&] { router.sendCommand(1928); }, {{1928, true}}},
        {"selected files", [&] { router.sendCommand(32788); }, {{32786, false}, {32788, true}}},
        {"recursive", [&] { router.sendCommand(33786); }, {{33786, true}}},
        {"status bar off", [&] { router.sendCommand(59393); }, {{59393, false}}},
    };
    for (const auto& row : rows) {
        if (row.action)
            row.action();
        for (const auto& [id, expected] : row.checks)
            EXPECT_EQ(checked(id), expected) << row.step << " " << id;
    }

    // Enabled states.
    EXPECT_TRUE(enabled(1008)) << "Up stays enabled";
    EXPECT_TRUE(enabled(22887)) << "About from the tray, always";
    EXPECT_TRUE(enabled(22886));
    // The switch is changed directly on the settings sheet. Each commandState query reads it
    // again, so no command is needed between the changes.
    m_sheet->hideWhenMinimized = false;
    EXPECT_FALSE(enabled(22885)) << "Minimise needs the hide-when-minimised switch";
    EXPECT_FALSE(enabled(22884));
    // With the switch on, Restore stays disabled while the window is visible. Minimise then
    // follows whether the system tray is enabled.
    m_sheet->hideWhenMinimized = true;
    EXPECT_FALSE(enabled(22884)) << "Restore only while the window is hidden";
    EXPECT_EQ(enabled(22885), frame.GetSystemTray().IsEnabled()) << "Minimise while visible, with a tray";
}

// The texts of the popup menu that a right click at `local` in `window`
// opens (empty when none opens); the click goes to the widget under the
// point (the window itself when `direct`), then up its parents as usual.
// The menu is dismissed.
QStringList contextMenuTexts(QWidget& window, const QPoint& local, bool direct = false)
{
    // childAt gives the deepest child under the point. When there is none, or `direct` is set, the
    // window itself gets the event.
    QWidget* target = direct ? nullptr : window.childAt(local);
    if (!target)
        target = &window;
    QStringList texts;
    // The zero timer is queued before the event is sent. If the handler opens the menu in its own
    // event loop, the timer fires while the popup is open; otherwise it fires at the processEvents
    // below. Either way it runs before the function returns, while `texts` still exists.
    QTimer::singleShot(0, target, [&texts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                texts << action->text();
            menu->close();
        }
    });
    // The point goes through global coordinates because `target` may be a child with its own
    // origin.
    const QPoint global = window.mapToGlobal(local);
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFromGlobal(global), global);
    QApplication::sendEvent(target, &event);
    QCoreApplication::processEvents();  // a timer left over when no menu opened
    return texts;
}

TEST_F(MainFrameCommandsTest, RightClickOnTheToolbarRowsShowsTheRebarMenu)
{
    CMainFrame& frame = startNormal();
    // A fixed size gives known band rows, so the right-end and middle points below land where each
    // row expects.
    frame.resize(1000, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    MainFrameToolBars& bars = frame.GetToolBars();
    // The empty string is the separator's text. Clicks on a toolbar band add "&Customize..." to
    // these items.
    const QStringList bands = {QStringLiteral("&PDF Build Toolbar"), QStringLiteral("&Folder Toolbar"),
                               QStringLiteral("&Address Bar"), QStringLiteral("&Go Button"), QString(),
                               QStringLiteral("Lock the Toolbars")};
    const QStringList withCustomize = bands + QStringList{QStringLiteral("&Customize...")};
    const auto centreOf = [&](const QWidget* band) { return band->geometry().center(); };
    const QWidget* addressBand = bars.addressBar()->parentWidget();
    const QRect buildRow = bars.pdfBuildToolBar()->geometry();

    const struct {
        const char* name;
        QPoint local;
        bool direct;
        QStringList expected;
    } rows[] = {
        {"folder toolbar", centreOf(bars.folderToolBar()), false, withCustomize},
        {"Go toolbar", centreOf(bars.goToolBar()), false, withCustomize},
        {"right end of a row: its last band", {frame.width() - 3, buildRow.center().y()}, false, withCustomize},
        {"address bar's label", addressBand->geometry().topLeft() + QPoint(14, addressBand->height() / 2), false,
         bands},
        {"no band under the pointer", {frame.width() / 2, buildRow.center().y()}, true, bands},
    };
    for (const auto& row : rows)
        EXPECT_EQ(contextMenuTexts(frame, row.local, row.direct), row.expected) << row.name;
}

}  // namespace
