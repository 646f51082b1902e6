// The main window without a mouse: Tab and Shift+Tab walk its panes (the
// address bar, the folder tree, the build list, the file browser list) in
// every layout, a list taking the focus shows its current row without
// moving sideways, and the address bar shows the listed folder again after
// a typed path that was not accessible.
#include "apptestsupport.h"
#include "support/listingwait.h"
#include "support/scriptedmessageboxes.h"

#include "app/mainframe.h"
#include "app/mainframetoolbars.h"
#include "browser/ui/leftdirectorytreeview.h"
#include "browser/ui/rightfilelistview.h"
#include "controls/pathedit.h"
#include "filelists/ui/dragdropfilelistview.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;

namespace {

class MainFrameKeyboardTest : public test::AppTest {
protected:
    CMainFrame& startNormal()
    {
        CTamveroManagerApp& app = startApp({});
        EXPECT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.GetMainFrame();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        return frame;
    }

    // The pane names as the test writes them.
    static QString paneName(CMainFrame& frame, const QWidget* widget)
    {
        const auto inside = [widget](const QWidget* area) {
            return widget && (widget == area || area->isAncestorOf(widget));
        };
        if (inside(frame.GetToolBars().addressBar()))
            return QStringLiteral("address");
        if (inside(frame.GetLeftDirectoryTreeView()))
            return QStringLiteral("tree");
        if (inside(frame.GetDragDropFileListView()))
            return QStringLiteral("build");
        if (inside(frame.GetRightFileListView()))
            return QStringLiteral("files");
        return widget ? QStringLiteral("other:") + QString::fromLatin1(widget->metaObject()->className())
                      : QStringLiteral("none");
    }

    // Presses the key `count` times where the focus is and names the pane
    // the focus is in after each press.
    static QStringList walk(CMainFrame& frame, Qt::Key key, int count)
    {
        QStringList panes;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            panes << paneName(frame, QApplication::focusWidget());
        }
        return panes;
    }
};

TEST_F(MainFrameKeyboardTest, TabAndShiftTabWalkThePanesThatAreShown)
{
    CMainFrame& frame = startNormal();
    platform::CommandRouter& router = frame.commandRouter();
    const QStringList all = {QStringLiteral("address"), QStringLiteral("tree"), QStringLiteral("build"),
                             QStringLiteral("files")};
    const struct {
        const char* layout;
        std::vector<int> commands;  // sent from the full layout
        QStringList order;          // the panes Tab visits, from the file browser list on
    } rows[] = {
        {"every pane", {}, {all[0], all[1], all[2], all[3]}},
        {"no folder tree", {CMainFrame::kCmdShowFolders}, {all[0], all[2], all[3]}},
        {"file browser only", {CMainFrame::kCmdFileBrowserOnly}, {all[0], all[1], all[3]}},
        // The address bar goes with the top row.
        {"build list only", {CMainFrame::kCmdBuildListOnly}, {all[2]}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.layout);
        router.sendCommand(CMainFrame::kCmdFullMode);
        if (!frame.IsFolderTreeShown())
            router.sendCommand(CMainFrame::kCmdShowFolders);
        for (const int command : row.commands)
            router.sendCommand(command);
        QWidget* start = frame.GetRightFileListView()->isVisible()
                             ? static_cast<QWidget*>(frame.GetRightFileListView()->GetListCtrl())
                             : static_cast<QWidget*>(frame.GetDragDropFileListView()->GetListCtrl());
        start->setFocus(Qt::OtherFocusReason);
        // Twice round forwards (the start pane is the order's last), then
        // twice round backwards from there.
        const int n = int(row.order.size());
        EXPECT_EQ(walk(frame, Qt::Key_Tab, 2 * n), row.order + row.order);
        QStringList backwards;
        for (int i = 1; i <= 2 * n; ++i)
            backwards << row.order.at(((n - 1 - i) % n + n) % n);
        EXPECT_EQ(walk(frame, Qt::Key_Backtab, 2 * n), backwards);
    }
}

TEST_F(MainFrameKeyboardTest, ArrowsMoveInsideAListAndTabShowsItsCurrentRowWithoutMovingSideways)
{
    const QString folder = root() + QStringLiteral("/many");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 300; ++i)
        test::writeFile(folder + QStringLiteral("/file %1.png").arg(i, 3, 10, QLatin1Char('0')), "x");
    CMainFrame& frame = startNormal();
    browser::CRightFileListView* files = frame.GetRightFileListView();
    frame.NavigateTo(folder);
    ASSERT_TRUE(test::waitForListing(*files));
    QTableView* list = files->GetListCtrl();
    list->setFocus(Qt::OtherFocusReason);

    // The arrows stay in the list and keep the current row in view.
    const int before = list->currentIndex().row();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), before + 2);
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    const int last = files->core().rowCount() - 1;
    EXPECT_EQ(list->currentIndex().row(), last);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));

    // Scrolled away from the current row (and sideways), the list shows the
    // row again when Tab brings the focus back, and stays sideways.
    frame.resize(520, 420);
    QCoreApplication::processEvents();
    list->verticalScrollBar()->setValue(0);
    ASSERT_GT(list->horizontalScrollBar()->maximum(), 0) << "the columns are wider than the list";
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum() / 2);
    const int sideways = list->horizontalScrollBar()->value();
    ASSERT_FALSE(list->viewport()->rect().intersects(list->visualRect(files->core().model()->index(last, 0))));
    frame.GetToolBars().addressBar()->GetHistoryCombo()->setFocus(Qt::OtherFocusReason);
    // address -> tree -> build -> files
    walk(frame, Qt::Key_Tab, 3);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QRect row = list->visualRect(files->core().model()->index(last, 0));
    EXPECT_TRUE(row.top() >= 0 && row.bottom() < list->viewport()->height()) << "the current row shows";
    EXPECT_EQ(list->horizontalScrollBar()->value(), sideways);
}

TEST_F(MainFrameKeyboardTest, AFailedNavigationLeavesTheListedFolderInTheAddressBar)
{
    const QString listed = root() + QStringLiteral("/listed");
    ASSERT_TRUE(QDir().mkpath(listed));
    CMainFrame& frame = startNormal();
    frame.NavigateTo(listed);
    ASSERT_TRUE(test::waitForListing(*frame.GetRightFileListView()));
    controls::CHistoryCombo* combo = frame.GetToolBars().addressBar()->GetHistoryCombo();
    const QString missing = root() + QStringLiteral("/no such folder");
    const struct {
        const char* how;
        std::function<void()> go;
    } rows[] = {
        {"Enter in the field", [&] { QTest::keyClick(combo->pathEdit(), Qt::Key_Return); }},
        {"the Go button", [&] { frame.commandRouter().sendCommand(CMainFrame::kCmdGo); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        test::ScriptedMessageBoxes boxes;
        boxes.answer(platform::IDCANCEL);
        combo->setEditText(missing);
        row.go();
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, QStringLiteral("Path \"%1\" is not accessible").arg(missing));
        EXPECT_EQ(frame.GetRightFileListView()->GetCurrentFolder(), listed);
        EXPECT_EQ(combo->currentText(), listed) << "the field names the folder the lists show";
    }
}

}  // namespace
