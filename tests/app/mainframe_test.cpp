// The main window: saved placement, splitters, focus bookkeeping, status
// bar and the minimise behaviour without a notification area.
#include "apptestsupport.h"
#include "support/scriptedmessageboxes.h"

#include "filelists/ui/dragdropfilelistview.h"
#include "app/dragdropsplitterwnd.h"
#include "browser/ui/leftdirectorytreeview.h"
#include "app/mainframe.h"
#include "app/mainsplitterwnd.h"
#include "app/mainstatusbar.h"
#include "browser/ui/rightfilelistview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QTableView>
#include <QTreeView>
#include <QTest>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;

namespace {

const QString kMainFrame = QStringLiteral("Main Frame");

class MainFrameTest : public test::AppTest {
protected:
    // Starts the app with no arguments, runs InitInstance and waits until the frame is exposed, so
    // geometry and focus checks see a mapped window. The checks are EXPECTs, so a failure is
    // reported but the frame from GetMainFrame is still returned.
    CMainFrame& startNormal()
    {
        CTamveroManagerApp& app = startApp({});
        EXPECT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        return *frame;
    }

    // The primary screen's usable area; tests build their stored rectangles inside it so that
    // restoring them keeps them as written.
    static QRect screenArea()
    {
        return QGuiApplication::primaryScreen()->availableGeometry();
    }
};

// Starting with an empty profile and closing writes a normal show command, the frame's normal
// rectangle, and shell-integration keys of 1 and 0. The default of -1 in each read tells a missing
// key apart from a written one.
TEST_F(MainFrameTest, ClosingAfterAFirstStartWritesShowNormalAndTheRectangle)
{
    CMainFrame& frame = startNormal();
    // Taken before closeApp, because after closing the frame's geometry is no longer the one being
    // compared with the profile.
    const QRect shown = frame.normalGeometry();
    closeApp();

    // A freshly loaded profile, so the checks read what the close wrote to storage, not state held
    // in memory.
    platform::ProfileStore& profile = freshProfile();
    const WindowPlacement wp = readWindowPlacement(profile, kMainFrame, QStringLiteral("Position"));
    EXPECT_EQ(profile.getProfileInt(kMainFrame, QStringLiteral("Position_showCmd"), -1), kShowNormal);
    EXPECT_EQ(wp.normalRect(), shown);
    EXPECT_EQ(profile.getProfileInt(kMainFrame, QStringLiteral("ShellIntegrate_Enabled"), -1), 1);
    EXPECT_EQ(profile.getProfileInt(kMainFrame, QStringLiteral("ShellIntegrate_Disabled"), -1), 0);
}

TEST_F(MainFrameTest, PlacementRoundTrip)
{
    const QRect area = screenArea();
    // Offset 30,20 from the area's corner at half its size; on a 1366x768 area with no panels that
    // is 683x384 at (30,20).
    const QRect chosen(area.left() + 30, area.top() + 20, area.width() / 2, area.height() / 2);
    {
        CMainFrame& frame = startNormal();
        frame.setGeometry(chosen);
        // Lets the geometry change be applied before closeApp stores it.
        QApplication::processEvents();
        closeApp();
    }
    CMainFrame& again = startNormal();
    EXPECT_EQ(again.normalGeometry(), chosen);
    EXPECT_FALSE(again.isMaximized());
}

// A maximised placement opens maximised. On close it is stored as maximised again, with the
// 300x200 normal size kept rather than replaced by the maximised size. Only the size is compared,
// since the position may be adjusted.
TEST_F(MainFrameTest, MaximisedStateIsRestoredWithTheNormalRectangleKept)
{
    platform::ProfileStore& profile = freshProfile();
    const QRect area = screenArea();
    WindowPlacement wp;
    wp.showCmd = kShowMaximized;
    wp.setNormalRect(QRect(area.left() + 10, area.top() + 10, 300, 200));
    writeWindowPlacement(profile, kMainFrame, QStringLiteral("Position"), wp);
    // The app reads the stored profile at start, so the write must be saved first.
    ASSERT_TRUE(profile.save());

    CMainFrame& frame = startNormal();
    EXPECT_TRUE(frame.isMaximized());
    closeApp();
    platform::ProfileStore& after = freshProfile();
    const WindowPlacement saved = readWindowPlacement(after, kMainFrame, QStringLiteral("Position"));
    EXPECT_EQ(saved.showCmd, kShowMaximized);
    EXPECT_EQ(saved.normalRect().size(), QSize(300, 200));
}

// A stored minimised state is not reproduced: the frame opens visible and restored at the stored
// 320x240 size.
TEST_F(MainFrameTest, StoredMinimisedOpensRestored)
{
    platform::ProfileStore& profile = freshProfile();
    WindowPlacement wp;
    wp.showCmd = kShowMinimized;
    wp.setNormalRect(QRect(screenArea().topLeft() + QPoint(5, 5), QSize(320, 240)));
    writeWindowPlacement(profile, kMainFrame, QStringLiteral("Position"), wp);
    ASSERT_TRUE(profile.save());

    CMainFrame& frame = startNormal();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.size(), QSize(320, 240));
}

TEST_F(MainFrameTest, RectangleOnAScreenThatIsGoneIsMovedOntoAScreen)
{
    platform::ProfileStore& profile = freshProfile();
    const QRect area = screenArea();
    WindowPlacement wp;
    // 2000 px past the right edge of the usable area, where no screen is. The frame must land
    // inside the area with its size kept. The streamed x shows where it went on failure.
    wp.setNormalRect(QRect(area.right() + 2000, area.top() + 10, 300, 200));
    writeWindowPlacement(profile, kMainFrame, QStringLiteral("Position"), wp);
    ASSERT_TRUE(profile.save());

    CMainFrame& frame = startNormal();
    EXPECT_TRUE(area.contains(frame.geometry())) << frame.geometry().x();
    EXPECT_EQ(frame.size(), QSize(300, 200));
}

// The outer splitter holds the inner splitter in its top row and the drag-drop list below it. The
// inner splitter holds the tree on the left and the right file list. Id 0 resolves to the inner
// splitter, the same as kInnerSplitterId.
TEST_F(MainFrameTest, PanesSitInTheirSplitters)
{
    CMainFrame& frame = startNormal();
    EXPECT_EQ(frame.GetSplitterById(CMainFrame::kOuterSplitterId), frame.GetDragDropSplitterWnd());
    EXPECT_EQ(frame.GetSplitterById(CMainFrame::kInnerSplitterId), frame.GetMainSplitterWnd());
    EXPECT_EQ(frame.GetSplitterById(0), frame.GetMainSplitterWnd());
    EXPECT_EQ(frame.GetDragDropSplitterWnd()->widget(0), frame.GetMainSplitterWnd());
    EXPECT_EQ(frame.GetDragDropSplitterWnd()->widget(1), frame.GetDragDropFileListView());
    EXPECT_EQ(frame.GetMainSplitterWnd()->widget(0), frame.GetLeftDirectoryTreeView());
    EXPECT_EQ(frame.GetMainSplitterWnd()->widget(1), frame.GetRightFileListView());
    EXPECT_EQ(frame.GetDragDropSplitterWnd()->handleWidth(), 4);
    EXPECT_EQ(frame.GetMainSplitterWnd()->handleWidth(), 3);
}

// Row shares of the outer splitter, within a pixel of rounding per row.
void expectRowShare(const CDragDropSplitterWnd& splitter, double topShare)
{
    // The top row's share of both rows, within 0.01; for example, rows of 300 and 100 give 0.75.
    const int top = splitter.RowHeight(0);
    const int bottom = splitter.RowHeight(1);
    // Guards the division below when both rows have no height.
    ASSERT_GT(top + bottom, 0);
    EXPECT_NEAR(double(top) / (top + bottom), topShare, 0.01) << top << " / " << bottom;
}

// A press and release on the bar's middle with no movement. The test below shows this alone makes
// the splitter record its current rows as a ratio.
void releaseBar(CDragDropSplitterWnd& splitter)
{
    QSplitterHandle* bar = splitter.handle(1);
    const QPoint middle = bar->rect().center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, middle);
}

// Before any release no ratio is recorded, and the rows still split 3:1 (0.75). After a release,
// the share at that moment is kept through later resizes. The cases are 300/100 → 0.75 and 200/200
// → 0.5, within 0.02 for the bar and rounding.
TEST_F(MainFrameTest, RowsKeepThreeToOneUntilTheBarIsReleasedThenTheReleasedShare)
{
    CMainFrame& frame = startNormal();
    CDragDropSplitterWnd& outer = *frame.GetDragDropSplitterWnd();
    frame.resize(600, 500);
    QApplication::processEvents();
    EXPECT_FALSE(outer.HasRowRatio());
    expectRowShare(outer, 0.75);

    for (const auto& [top, bottom, share] : {std::tuple{300, 100, 0.75}, std::tuple{200, 200, 0.5}}) {
        outer.setSizes({top, bottom});
        releaseBar(outer);
        ASSERT_TRUE(outer.HasRowRatio());
        const double recorded = outer.GetTopRowRatio();
        // The top and bottom ratios are complementary.
        EXPECT_NEAR(outer.GetTopRowRatio() + outer.GetBottomRowRatio(), 1.0, 1e-9);
        // One larger and one smaller size check that the share is reapplied both when the frame
        // grows and when it shrinks.
        frame.resize(640, 560);
        QApplication::processEvents();
        expectRowShare(outer, recorded);
        frame.resize(600, 420);
        QApplication::processEvents();
        expectRowShare(outer, recorded);
        EXPECT_NEAR(recorded, share, 0.02);
    }
}

// With the drag-drop list hidden, the outer bar is not draggable. A press, an 80 px upward move
// and a release leave the sizes unchanged and record no ratio.
TEST_F(MainFrameTest, OuterBarCannotBeDraggedWhileARowIsHidden)
{
    CMainFrame& frame = startNormal();
    CDragDropSplitterWnd& outer = *frame.GetDragDropSplitterWnd();
    EXPECT_TRUE(outer.IsBarDraggable());
    frame.GetDragDropFileListView()->hide();
    QApplication::processEvents();
    EXPECT_FALSE(outer.IsBarDraggable());
    const QList<int> before = outer.sizes();
    QSplitterHandle* bar = outer.handle(1);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    QTest::mouseMove(bar, bar->rect().center() - QPoint(0, 80));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center() - QPoint(0, 80));
    EXPECT_EQ(outer.sizes(), before);
    EXPECT_FALSE(outer.HasRowRatio()) << "a refused press records nothing";
}

// Hiding the folder tree collapses column 0 to zero width, and a 60 px drag to the right is
// refused. Showing the tree again gives it a nonzero width.
TEST_F(MainFrameTest, InnerBarCannotBeDraggedWhileTheTreeIsHidden)
{
    CMainFrame& frame = startNormal();
    CMainSplitterWnd& inner = *frame.GetMainSplitterWnd();
    frame.ShowFolderTree(false);
    QApplication::processEvents();
    EXPECT_FALSE(inner.IsFolderTreeVisible());
    EXPECT_EQ(inner.ColumnWidth(0), 0);
    const QList<int> before = inner.sizes();
    QSplitterHandle* bar = inner.handle(1);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    QTest::mouseMove(bar, bar->rect().center() + QPoint(60, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center() + QPoint(60, 0));
    EXPECT_EQ(inner.sizes(), before);

    frame.ShowFolderTree(true);
    QApplication::processEvents();
    EXPECT_TRUE(inner.IsFolderTreeVisible());
    EXPECT_GT(inner.ColumnWidth(0), 0);
}

// Until the bar is dragged, the tree is int(width × 0.25) within a pixel; a splitter 1000 px wide
// gives 250. After a 60 px drag, the dragged width survives shrinking the frame to 1100 px.
TEST_F(MainFrameTest, FolderTreeTakesAQuarterOfTheWidthUntilTheUserDragsItsBar)
{
    CMainFrame& frame = startNormal();
    CMainSplitterWnd& inner = *frame.GetMainSplitterWnd();
    const auto expectQuarter = [&inner](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_NEAR(inner.ColumnWidth(0), int(inner.width() * 0.25), 1) << "splitter " << inner.width();
    };
    expectQuarter("first shown");
    // Growing the window (as maximising does) grows the tree with it.
    frame.resize(1300, 700);
    QApplication::processEvents();
    ASSERT_GT(inner.width(), 1000);
    expectQuarter("enlarged");

    // A width the user sets holds from then on.
    QSplitterHandle* bar = inner.handle(1);
    const int before = inner.ColumnWidth(0);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    QTest::mouseMove(bar, bar->rect().center() + QPoint(60, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center() + QPoint(60, 0));
    const int dragged = inner.ColumnWidth(0);
    EXPECT_NE(dragged, before);
    frame.resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(inner.ColumnWidth(0), dragged);
}

// Focusing a splitter hands focus to a list control: the outer splitter to the drag-drop list, the
// inner splitter to the right file list.
TEST_F(MainFrameTest, SplittersPassTheFocusToTheirLists)
{
    CMainFrame& frame = startNormal();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.GetDragDropSplitterWnd()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), frame.GetDragDropFileListView()->GetListCtrl());
    frame.GetMainSplitterWnd()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), frame.GetRightFileListView()->GetListCtrl());
}

// The last active list starts as the file browser list. For each case, focus is placed in a
// control and another window is activated so the frame deactivates. The drag-drop list maps to the
// build list, while the right list and the tree both map to the file browser list. On reactivation
// focus returns to that list's control, so tree focus comes back in the right list.
TEST_F(MainFrameTest, LastActiveFileListFollowsTheFocusAtDeactivation)
{
    CMainFrame& frame = startNormal();
    EXPECT_EQ(CMainFrame::GetLastActiveFileList(), CMainFrame::kFileBrowserList);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // A separate top-level window whose activation takes activation away from the frame.
    QWidget other;
    other.resize(100, 100);

    struct Case {
        QWidget* focus;
        int expected;
    };
    const Case cases[] = {
        {frame.GetDragDropFileListView()->GetListCtrl(), CMainFrame::kBuildList},
        {frame.GetRightFileListView()->GetListCtrl(), CMainFrame::kFileBrowserList},
        {frame.GetLeftDirectoryTreeView()->GetTreeCtrl(), CMainFrame::kFileBrowserList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus in " << c.focus->metaObject()->className());
        c.focus->setFocus(Qt::OtherFocusReason);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_EQ(CMainFrame::GetLastActiveFileList(), c.expected);

        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        QWidget* expectedFocus = c.expected == CMainFrame::kBuildList
                                     ? static_cast<QWidget*>(frame.GetDragDropFileListView()->GetListCtrl())
                                     : static_cast<QWidget*>(frame.GetRightFileListView()->GetListCtrl());
        EXPECT_EQ(QApplication::focusWidget(), expectedFocus);
    }
}

// The expected widths match nine tenths halved and truncated: 1000 → 900 / 2 = 450, 999 → 899 / 2
// = 449, 1 → 0. A shown bar 1000 px wide sizes pane 1 to 450. Reading pane 7 yields an empty
// string.
TEST(MainStatusBar, PaneOneTakesNineTenthsHalvedTowardZero)
{
    EXPECT_EQ(CMainStatusBar::PaneOneWidth(1000), 450);
    EXPECT_EQ(CMainStatusBar::PaneOneWidth(999), 449);
    EXPECT_EQ(CMainStatusBar::PaneOneWidth(1), 0);
    EXPECT_EQ(CMainStatusBar::PaneOneWidth(0), 0);

    CMainStatusBar bar;
    bar.resize(1000, 20);
    bar.show();
    QApplication::processEvents();
    EXPECT_EQ(bar.Pane(1)->width(), 450);
    bar.SetPaneText(0, QStringLiteral("12 files"));
    EXPECT_EQ(bar.GetPaneText(0), QStringLiteral("12 files"));
    EXPECT_EQ(bar.GetPaneText(7), QString());
}

// The sheet asks for hiding on minimise, but without a tray the tray-minimise command is disabled.
// Neither minimising nor sending that command directly hides the frame, and tray restore brings it
// back from the minimised state.
TEST_F(MainFrameTest, WithoutANotificationAreaMinimisingNeverHidesTheWindow)
{
    m_sheet->hideWhenMinimized = true;
    CMainFrame& frame = startNormal();
    ASSERT_FALSE(frame.GetSystemTray().IsEnabled()) << "the offscreen desktop has no tray";
    EXPECT_FALSE(m_app->GetCommandRouter().isCommandEnabled(CMainFrame::kCmdTrayMinimise));

    frame.showMinimized();
    // Two passes, so events posted while handling the first are also delivered before visibility
    // is checked.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(frame.isVisible()) << "a hidden window could not be found again";

    // Even when asked directly the window is only minimised.
    m_app->GetCommandRouter().sendCommand(CMainFrame::kCmdTrayMinimise);
    EXPECT_TRUE(frame.isVisible());
    m_app->GetCommandRouter().sendCommand(CMainFrame::kCmdTrayRestore);
    QApplication::processEvents();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isMinimized());
}

// The build runner is replaced by a lambda that records whether tray exit is enabled while the
// build runs. It is disabled during the build and enabled afterwards, and the frame stays visible.
// Tray exit then closes the frame and counts one finish.
TEST_F(MainFrameTest, TrayExitIsDisabledWhileABuildRuns)
{
    CMainFrame& frame = startNormal();
    platform::CommandRouter& router = m_app->GetCommandRouter();
    EXPECT_TRUE(router.isCommandEnabled(CMainFrame::kCmdTrayExit));
    bool exitEnabledDuringBuild = true;
    frame.SetBuildRunner([&](CMainFrame&, bool) {
        exitEnabledDuringBuild = router.isCommandEnabled(CMainFrame::kCmdTrayExit);
        return true;
    });
    EXPECT_TRUE(router.sendCommand(CMainFrame::kCmdBuild));
    EXPECT_FALSE(exitEnabledDuringBuild);
    EXPECT_TRUE(router.isCommandEnabled(CMainFrame::kCmdTrayExit));
    EXPECT_TRUE(frame.isVisible()) << "a normal start stays open after a build";

    router.sendCommand(CMainFrame::kCmdTrayExit);
    EXPECT_TRUE(frame.IsClosed());
    EXPECT_EQ(m_finishedCount, 1);
}

// The settings command runs the sheet modally once, with the frame visible during it, and leaves
// the frame open.
TEST_F(MainFrameTest, SettingsCommandRunsTheSheetAndKeepsTheWindowInANormalStart)
{
    CMainFrame& frame = startNormal();
    m_app->GetCommandRouter().sendCommand(CMainFrame::kCmdSettingsMenu);
    EXPECT_EQ(m_sheet->modals, 1);
    EXPECT_TRUE(m_sheet->frameVisibleDuringModal);
    EXPECT_FALSE(frame.IsClosed());
}

}  // namespace

namespace {

// The helper runner records its arguments and returns helperSucceeds. Disabling with a failing
// helper passes --unregister, keeps integration enabled and shows the failure text. A succeeding
// helper disables it with the success text. Enabling passes three arguments starting with
// --register and --program.
TEST_F(MainFrameTest, ShellIntegrationSwitchFollowsTheHelpersRealResult)
{
    tamvero::test::ScriptedMessageBoxes boxes;
    CMainFrame& frame = startNormal();
    QStringList lastArguments;
    bool helperSucceeds = false;
    frame.SetShellExtensionRunner([&](const QStringList& arguments, QString*) {
        lastArguments = arguments;
        return helperSucceeds;
    });
    ASSERT_TRUE(frame.IsShellIntegrationEnabled());

    frame.commandRouter().sendCommand(CMainFrame::kCmdShellIntegrationOff);
    EXPECT_EQ(lastArguments, QStringList{QStringLiteral("--unregister")});
    EXPECT_TRUE(frame.IsShellIntegrationEnabled()) << "a failed helper changes nothing";
    ASSERT_NE(boxes.count(), 0u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Disable creating PDF from File Manager (Context Menu) failed."));

    helperSucceeds = true;
    frame.commandRouter().sendCommand(CMainFrame::kCmdShellIntegrationOff);
    EXPECT_FALSE(frame.IsShellIntegrationEnabled());
    EXPECT_EQ(boxes.last().text, QStringLiteral("Disable creating PDF from File Manager (Context Menu) successful."));
    frame.commandRouter().sendCommand(CMainFrame::kCmdShellIntegrationOn);
    ASSERT_EQ(lastArguments.size(), 3);
    EXPECT_EQ(lastArguments[0], QStringLiteral("--register"));
    EXPECT_EQ(lastArguments[1], QStringLiteral("--program"));
    EXPECT_TRUE(frame.IsShellIntegrationEnabled());
}

}  // namespace
