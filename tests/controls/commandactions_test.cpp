/*
 * Tests the link between command numbers and QActions. A CommandMap holds run and update handlers
 * for each number, a CommandRouter forwards numbers to it, and CommandActions builds actions from
 * table rows or binds existing ones. A trigger routes the action's number to its run handler, but
 * only after the update handler confirms the command is enabled. Update handlers set enabled,
 * checked and text. Their results reach the actions when a watched menu is about to show, on an
 * idle timer for watched toolbars, or on an explicit refresh.
 */
#include "controls/commandactions.h"

#include "support/eventwait.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <vector>

using namespace tamvero::controls;
using namespace tamvero::platform;
using tamvero::test::processEventsUntil;

namespace {

// Command numbers for the tests; kShellEnable gets an action but no handler at all.
constexpr CommandId kBuild = 1042;
constexpr CommandId kSettings = 1044;
constexpr CommandId kShowFolders = 1108;
constexpr CommandId kPdfOnly = 1928;
constexpr CommandId kShellEnable = 33788;

class CommandActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Run handlers record their number in ran. Update handlers read the fixture's flags only
        // when a refresh asks them, so a test changes building or foldersShown and the next
        // refresh shows it.
        frame.on(kBuild, [this] { ran.push_back(kBuild); });
        frame.onUpdate(kBuild, [this](CmdUI& ui) { ui.setEnabled(!building); });
        frame.on(kSettings, [this] { ran.push_back(kSettings); });
        frame.on(kShowFolders, [this] { ran.push_back(kShowFolders); });
        frame.onUpdate(kShowFolders, [this](CmdUI& ui) {
            ui.setChecked(foldersShown);
            ui.setText(foldersShown ? QStringLiteral("&Hide folders tree")
                                    : QStringLiteral("&Show folders tree"));
        });
        frame.on(kPdfOnly, [this] {
            ran.push_back(kPdfOnly);
            // Notes the action's check state as the handler sees it, which shows whether the
            // toggle came before the handler.
            pdfOnlyStateSeenByHandler = actions.action(kPdfOnly)->isChecked();
        });
        // The map becomes a target of the router, so routed numbers reach its handlers.
        router.addTarget(&frame);
        // Each row gives the number, text, shortcut, icon and whether the action is checkable.
        actions.add({
            {kBuild, QStringLiteral("&Build..."), QKeySequence(QStringLiteral("Ctrl+B")),
             QStringLiteral("document-new"), false},
            {kSettings, QStringLiteral("&Settings..."), {}, {}, false},
            {kShowFolders, QStringLiteral("&Show folders tree"), {}, {}, true},
            {kPdfOnly, QStringLiteral("PDF files only"), {}, {}, true},
            {kShellEnable, QStringLiteral("&Enabled"), {}, {}, true},  // nobody handles it
        });
    }

    CommandRouter router;
    CommandMap frame;
    // Members are constructed in declaration order, so the router already exists when it is handed
    // to actions.
    CommandActions actions{router};
    std::vector<CommandId> ran;
    bool building = false;
    bool foldersShown = false;
    bool pdfOnlyStateSeenByHandler = false;
};

}  // namespace

TEST_F(CommandActionsTest, ActionsAreMadeFromTheTableAndSendTheirNumber)
{
    QAction* build = actions.action(kBuild);
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->text(), QStringLiteral("&Build..."));
    EXPECT_EQ(build->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    // The tool tip is the text without its & marker.
    EXPECT_EQ(build->toolTip(), QStringLiteral("Build..."));
    EXPECT_FALSE(build->isCheckable());
    EXPECT_TRUE(actions.action(kShowFolders)->isCheckable());
    EXPECT_EQ(CommandActions::commandIdOf(build), kBuild);
    // A number with no row gives null.
    EXPECT_EQ(actions.action(4711), nullptr);
    // A second row for the same number keeps the first action.
    EXPECT_EQ(actions.add({kBuild, QStringLiteral("Other"), {}, {}, false}), build);

    // Each trigger routes its number to the run handler, so ran keeps trigger order.
    build->trigger();
    actions.action(kSettings)->trigger();
    EXPECT_EQ(ran, (std::vector<CommandId>{kBuild, kSettings}));
}

TEST_F(CommandActionsTest, MenuItemsTakeTheirStateWhenTheMenuIsAboutToShow)
{
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&File"));
    for (CommandId id : {kBuild, kShowFolders, kShellEnable})
        menu->addAction(actions.action(id));
    menu->addSeparator();
    actions.watchMenu(menu);
    actions.watchMenu(menu);  // a second watch adds no second refresh
    window.show();

    building = true;
    foldersShown = true;
    // Opening the menu fires its about-to-show refresh, which asks each update handler with the
    // flags as set just above.
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
    EXPECT_FALSE(actions.action(kBuild)->isEnabled());
    EXPECT_TRUE(actions.action(kShowFolders)->isEnabled());
    EXPECT_TRUE(actions.action(kShowFolders)->isChecked());
    EXPECT_EQ(actions.action(kShowFolders)->text(), QStringLiteral("&Hide folders tree"));
    EXPECT_FALSE(actions.action(kShellEnable)->isEnabled()) << "nobody handles it";
    menu->hide();

    building = false;
    foldersShown = false;
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
    EXPECT_TRUE(actions.action(kBuild)->isEnabled());
    EXPECT_FALSE(actions.action(kShowFolders)->isChecked());
    EXPECT_EQ(actions.action(kShowFolders)->text(), QStringLiteral("&Show folders tree"));
    menu->hide();
}

TEST_F(CommandActionsTest, VisibleToolbarsFollowTheHandlersOnTheIdleTimer)
{
    QMainWindow window;
    QToolBar* bar = window.addToolBar(QStringLiteral("PDF"));
    bar->addAction(actions.action(kBuild));
    bar->addAction(actions.action(kShowFolders));
    actions.watchToolBar(bar);
    window.show();
    // Watched toolbars are refreshed every 10 ms, so each flag change below shows up within a few
    // ticks, waited for with processEventsUntil.
    actions.startIdleUpdates(10);

    building = true;
    ASSERT_TRUE(processEventsUntil([&] { return !actions.action(kBuild)->isEnabled(); }));
    foldersShown = true;
    ASSERT_TRUE(processEventsUntil([&] { return actions.action(kShowFolders)->isChecked(); }));
    building = false;
    ASSERT_TRUE(processEventsUntil([&] { return actions.action(kBuild)->isEnabled(); }));

    actions.stopIdleUpdates();
    building = true;
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(actions.action(kBuild)->isEnabled()) << "no refresh once stopped";
}

TEST_F(CommandActionsTest, ATriggerThatIsDisabledNowIsDropped)
{
    // The action still looks enabled (no menu was opened since), but the
    // build started meanwhile: a shortcut must not start a second one.
    actions.refreshAll();
    ASSERT_TRUE(actions.action(kBuild)->isEnabled());
    building = true;
    // The trigger asks the update handler first; it now reports disabled, so the run handler is
    // skipped and the action is left disabled.
    actions.action(kBuild)->trigger();
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(actions.action(kBuild)->isEnabled());
}

TEST_F(CommandActionsTest, CheckButtonsHandOverTheirNewStateAndUndoADroppedToggle)
{
    QAction* pdfOnly = actions.action(kPdfOnly);
    pdfOnly->trigger();
    EXPECT_EQ(ran, std::vector<CommandId>{kPdfOnly});
    // The handler already sees the checked state the trigger toggled.
    EXPECT_TRUE(pdfOnlyStateSeenByHandler);
    // No update handler sets its check: the button keeps its own state.
    EXPECT_TRUE(pdfOnly->isChecked());

    QAction* shell = actions.action(kShellEnable);
    shell->setEnabled(true);  // stale state
    shell->trigger();
    EXPECT_FALSE(shell->isChecked()) << "a dropped command must not leave the toggle behind";
    EXPECT_FALSE(shell->isEnabled());
}

TEST_F(CommandActionsTest, BoundActionsOfDynamicMenusRouteAndRefresh)
{
    std::vector<int> drives;
    // The range handler receives the actual number, so the action bound to 3002 records drive 2.
    frame.onRange(3000, 3128, [&](CommandId id) { drives.push_back(id - 3000); });
    // Only 3001 is reported disabled.
    frame.onUpdateRange(3000, 3128, [](CmdUI& ui) { ui.setEnabled(ui.id() != 3001); });
    QMenu menu;
    for (int i = 0; i < 3; ++i)
        actions.bind(menu.addAction(QStringLiteral("Drive %1").arg(i)), 3000 + i);
    QAction* plain = menu.addAction(QStringLiteral("Not a command"));
    // Only bound actions are updated; the unbound plain action keeps its own enabled state.
    actions.refresh(&menu);
    EXPECT_TRUE(menu.actions().at(0)->isEnabled());
    EXPECT_FALSE(menu.actions().at(1)->isEnabled());
    EXPECT_TRUE(plain->isEnabled());

    menu.actions().at(2)->trigger();
    EXPECT_EQ(drives, std::vector<int>{2});
    actions.refreshAll();  // survives actions deleted with their menu
}
