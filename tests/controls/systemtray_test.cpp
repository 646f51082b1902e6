// The tray icon where the desktop has no notification area (the offscreen
// platform), its menu default and double click, and its icon animation.
#include "controls/systemtray.h"

#include "controls/commandactions.h"
#include "platform/commandrouter.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using tamvero::controls::CommandActions;
using tamvero::controls::CSystemTray;
using tamvero::platform::CommandMap;
using tamvero::platform::CommandRouter;

namespace {

// A plain 16-pixel square of one colour, enough wherever a call only needs a non-null icon.
QIcon solidIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The offscreen platform has no notification area, so Create fails. Every later call must still
// answer without a tray: the setters and ShowIcon fail, while hiding and removing succeed.
TEST(SystemTrayWithoutNotificationArea, CreateFailsAndEveryCallStaysHarmless)
{
    CSystemTray tray;
    EXPECT_FALSE(tray.Create(nullptr, QStringLiteral("Tamvero PDF Manager Professional"),
                             solidIcon(Qt::red), 22883, false));
    EXPECT_FALSE(tray.IsEnabled());
    EXPECT_TRUE(tray.IsHidden());
    EXPECT_FALSE(tray.SetIcon(solidIcon(Qt::blue)));
    EXPECT_TRUE(tray.GetIcon().isNull());
    EXPECT_FALSE(tray.SetTooltipText(QStringLiteral("tip")));
    EXPECT_FALSE(tray.ShowIcon());
    EXPECT_TRUE(tray.HideIcon());
    EXPECT_TRUE(tray.RemoveIcon());
    EXPECT_TRUE(tray.IsHidden());
}

// Without a tray, minimising to it only minimises: the window stays visible, and RestoreFromTray
// brings it back to its normal state.
TEST(SystemTrayWithoutNotificationArea, MinimiseToTrayNeverHidesTheWindow)
{
    CSystemTray tray;
    tray.Create(nullptr, QStringLiteral("tip"), solidIcon(Qt::red), 22883, false);
    QWidget window;
    window.resize(200, 100);
    window.show();
    // Lets the show take effect before any state is checked.
    QApplication::processEvents();

    EXPECT_FALSE(tray.MinimiseToTray(&window));
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible()) << "nothing could bring a hidden window back";
    EXPECT_TRUE(window.isMinimized());

    CSystemTray::RestoreFromTray(&window);
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

class SystemTrayMenuTest : public ::testing::Test {
protected:
    // Wires the path the tray's commands take: each id records itself in ran when map runs it, and
    // router sends commands to map. actions builds one QAction per id, and the menu holds them in
    // this order, so position 2 is id 22887.
    SystemTrayMenuTest() : actions(router)
    {
        for (int id : {22884, 22885, 22887, 22886})
            map.on(id, [this, id] { ran.push_back(id); });
        router.addTarget(&map);
        actions.add({{22884, QStringLiteral("&Restore")},
                     {22885, QStringLiteral("&Minimise")},
                     {22887, QStringLiteral("&About...")},
                     {22886, QStringLiteral("E&xit")}});
        for (int id : {22884, 22885, 22887, 22886})
            menu.addAction(actions.action(id));
        tray.SetMenu(&menu);
        // The tray only emits commandRequested; this lambda hands the id to the router, which runs
        // it through map.
        QObject::connect(&tray, &CSystemTray::commandRequested, &router,
                         [this](int id) { router.sendCommand(id); });
    }
    // Removes map from router by hand: map is declared after router, so it is destroyed first and
    // would otherwise still be registered at that moment.
    ~SystemTrayMenuTest() override { router.removeTarget(&map); }

    CommandRouter router;
    CommandMap map;
    CommandActions actions;
    QMenu menu;
    CSystemTray tray;
    std::vector<int> ran;
};

TEST_F(SystemTrayMenuTest, DoubleClickPostsTheDefaultItemGivenByCommand)
{
    EXPECT_TRUE(tray.SetMenuDefaultItem(22884, false));
    EXPECT_EQ(menu.defaultAction(), actions.action(22884));
    // OnDoubleClick posts the default command instead of running it, so ran stays empty until
    // processEvents delivers it.
    tray.OnDoubleClick();
    EXPECT_TRUE(ran.empty()) << "posted, not run inside the tray's event";
    QApplication::processEvents();
    EXPECT_EQ(ran, std::vector<int>{22884});

    // Moving the default by command changes what the next double click posts; its id is appended
    // after the first one.
    EXPECT_TRUE(tray.SetMenuDefaultItem(22885, false));
    EXPECT_EQ(menu.defaultAction(), actions.action(22885));
    tray.OnDoubleClick();
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{22884, 22885}));
}

TEST_F(SystemTrayMenuTest, DefaultItemByPositionNamesTheItemAtThatPlace)
{
    // true selects by position: index 2 of the four menu items is the About action, id 22887.
    EXPECT_TRUE(tray.SetMenuDefaultItem(2, true));
    EXPECT_EQ(tray.GetMenuDefaultCommand(), 22887);
    EXPECT_EQ(menu.defaultAction(), actions.action(22887));

    // A position past the last item names nothing: a double click does nothing.
    EXPECT_TRUE(tray.SetMenuDefaultItem(9, true));
    // Position 9 lies past the four items: the setter still answers true, but the default command
    // is 0, so a double click posts nothing.
    EXPECT_EQ(tray.GetMenuDefaultCommand(), 0);
    tray.OnDoubleClick();
    QApplication::processEvents();
    EXPECT_TRUE(ran.empty());
}

TEST(SystemTrayMenu, DefaultItemWithoutAMenuIsRefused)
{
    CSystemTray tray;
    // With no menu set, the first call fails, yet repeating the same values is answered true
    // although there is still no menu.
    EXPECT_FALSE(tray.SetMenuDefaultItem(22884, false));
    EXPECT_TRUE(tray.SetMenuDefaultItem(22884, false)) << "unchanged values answer true";
}

TEST(SystemTrayAnimation, RunsThroughTheListAndStopsAfterItsPeriod)
{
    CSystemTray tray;
    // The injected clock returns whatever now holds, so the test moves time by hand instead of
    // waiting.
    QDateTime now = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    tray.SetClockForTesting([&now] { return now; });

    // Starting needs a non-empty icon list, and an empty list is refused by SetIconList as well.
    EXPECT_FALSE(tray.StartIconAnimation(100, 5)) << "no icons yet";
    EXPECT_FALSE(tray.SetIconList({}));
    ASSERT_TRUE(tray.SetIconList({solidIcon(Qt::red), solidIcon(Qt::green), solidIcon(Qt::blue)}));
    ASSERT_TRUE(tray.StartIconAnimation(100, 5));
    EXPECT_TRUE(tray.IsAnimating());
    EXPECT_EQ(tray.GetCurrentAnimationIndex(), 0);

    // Each timer call advances one frame and wraps over the three icons: from 0 it goes to 1, 2,
    // 0, then 1.
    const int expected[] = {1, 2, 0, 1};
    for (int index : expected) {
        now = now.addSecs(1);
        tray.OnAnimationTimer();
        EXPECT_EQ(tray.GetCurrentAnimationIndex(), index);
    }
    now = now.addSecs(1);  // exactly 5 seconds: still running
    tray.OnAnimationTimer();
    EXPECT_TRUE(tray.IsAnimating());
    now = now.addSecs(1);  // more than 5 seconds
    tray.OnAnimationTimer();
    // The sixth second is past the 5-second period, so the timer call itself ends the animation.
    EXPECT_FALSE(tray.IsAnimating());
    EXPECT_FALSE(tray.StopIconAnimation()) << "nothing left to stop";
}

TEST(SystemTrayAnimation, PeriodZeroRunsUntilStopped)
{
    CSystemTray tray;
    QDateTime now = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    tray.SetClockForTesting([&now] { return now; });
    ASSERT_TRUE(tray.SetIconList({solidIcon(Qt::red), solidIcon(Qt::green)}));
    // A period of 0 has no end: three days later the animation still runs, and only
    // StopIconAnimation ends it.
    ASSERT_TRUE(tray.StartIconAnimation(50, 0));
    now = now.addDays(3);
    tray.OnAnimationTimer();
    EXPECT_TRUE(tray.IsAnimating());
    EXPECT_TRUE(tray.StopIconAnimation());
    EXPECT_FALSE(tray.IsAnimating());
}

TEST(SystemTrayTip, LongTipsAreCutToSixtyThreeCharacters)
{
    const QString seventy(70, u'x');
    // Seventy characters are cut to the first 63; a shorter tip passes through unchanged.
    EXPECT_EQ(CSystemTray::CutTip(seventy), QString(63, u'x'));
    EXPECT_EQ(CSystemTray::CutTip(QStringLiteral("short")), QStringLiteral("short"));
    // A character outside the basic plane is never split in half.
    const QString clef = QString(62, u'a') + QString::fromUcs4(U"\U0001D11E");
    // Sixty-two letters plus the clef's two UTF-16 units make 64, one over the limit. Cutting at
    // 63 would split the surrogate pair, so the whole character goes and 62 letters remain.
    EXPECT_EQ(CSystemTray::CutTip(clef), QString(62, u'a'));
}

}  // namespace
