/*
 * Tests command routing. CommandMap targets bind handlers to command ids, singly or by inclusive
 * range, and update handlers fill a CmdUI with enabled, checked and text state. CommandRouter
 * keeps an ordered chain of targets without duplicates and hands each command to the first target
 * that handles it; it emits commandUnhandled when none does. sendCommand delivers at once, while
 * postCommand waits for the event loop of the router's thread, so the tests call
 * QCoreApplication::processEvents to deliver posts.
 */
#include "platform/commandrouter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tamvero::platform;

namespace {

// Ids shared by the tests; their values matter only where a log entry prints them, as in
// frame:1044.
constexpr CommandId kBuild = 1042;
constexpr CommandId kSettings = 1044;
constexpr CommandId kFinder = 3138;
constexpr CommandId kShellExtension = 33786;

// A command map that notes which of its handlers ran.
struct LoggingMap : CommandMap {
    // Each handled id appends "name:id" to the shared log, recording which target ran and in what
    // order; the log is held by reference and must outlive the map.
    LoggingMap(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void handle(CommandId id)
    {
        on(id, [this, id] { m_log.push_back(m_name + ':' + std::to_string(id)); });
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

}  // namespace

TEST(CommandRouter, DeliversToTheFirstTargetOfTheChainThatHandlesTheCommand)
{
    std::vector<std::string> log;
    LoggingMap list("list", log), frame("frame", log), app("app", log);
    list.handle(32784);
    frame.handle(kSettings);
    frame.handle(32784);  // shadowed by the list, which comes first
    app.handle(kSettings);
    app.handle(kFinder);

    CommandRouter router;
    router.addTarget(&frame);
    router.addTarget(&app);
    // prependTarget puts the list ahead of frame, giving the chain list, frame, app; that order
    // decides which handler of 32784 runs.
    router.prependTarget(&list);
    router.addTarget(&frame);  // already present: no second entry
    ASSERT_EQ(router.targets().size(), 3u);

    EXPECT_TRUE(router.sendCommand(32784));
    EXPECT_TRUE(router.sendCommand(kSettings));
    EXPECT_TRUE(router.sendCommand(kFinder));
    std::vector<int> unhandled;
    // Connected only after the three handled sends, so the vector records just the one unhandled
    // id.
    QObject::connect(&router, &CommandRouter::commandUnhandled,
                     [&](int id) { unhandled.push_back(id); });
    EXPECT_FALSE(router.sendCommand(kShellExtension));
    EXPECT_EQ(log, (std::vector<std::string>{"list:32784", "frame:1044", "app:3138"}));
    EXPECT_EQ(unhandled, std::vector<int>{kShellExtension});

    // With frame gone, kSettings falls through to app, which handles it too.
    router.removeTarget(&frame);
    log.clear();
    router.sendCommand(kSettings);
    EXPECT_EQ(log, (std::vector<std::string>{"app:1044"}));
}

TEST(CommandRouter, SendRunsNowAndPostRunsFromTheEventLoop)
{
    std::vector<std::string> log;
    LoggingMap frame("frame", log);
    frame.handle(kBuild);
    // A handler that posts a command of its own, as the frame does when a
    // job ends: it must run after the current one has finished.
    frame.on(kSettings, [&] { log.push_back("settings begins"); });
    CommandRouter router;
    router.addTarget(&frame);
    frame.on(kFinder, [&] {
        log.push_back("finder begins");
        router.postCommand(kBuild);
        log.push_back("finder ends");
    });

    // Posted before the send, yet it runs after finder, because a post waits for the event loop
    // whatever the order.
    router.postCommand(kSettings);
    EXPECT_TRUE(log.empty()) << "a posted command must wait for the event loop";
    router.sendCommand(kFinder);
    EXPECT_EQ(log, (std::vector<std::string>{"finder begins", "finder ends"}));

    // One call delivers both the earlier post and the one made inside the finder handler, in
    // posting order.
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"finder begins", "finder ends", "settings begins",
                                             "frame:1042"}));
}

TEST(CommandRouter, PostedCommandGoesToTheChainOfDeliveryTime)
{
    std::vector<std::string> log;
    LoggingMap first("first", log), second("second", log);
    first.handle(kBuild);
    second.handle(kBuild);
    CommandRouter router;
    router.addTarget(&first);
    router.addTarget(&second);

    router.postCommand(kBuild);
    router.removeTarget(&first);  // e.g. its window closed in the meantime
    // The chain is looked up only at delivery, so first, removed after the post, no longer
    // receives it.
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"second:1042"}));
}

TEST(CommandRouter, PostFromAWorkerThreadIsDeliveredOnTheRouterThread)
{
    CommandRouter router;
    CommandMap frame;
    Qt::HANDLE deliveredOn = nullptr;
    frame.on(kBuild, [&] { deliveredOn = QThread::currentThreadId(); });
    router.addTarget(&frame);

    // The worker only queues the command; the handler records the thread it ran on, which must be
    // the test's thread once processEvents delivers.
    std::thread worker([&] { router.postCommand(kBuild); });
    worker.join();  // posting never waits, so joining here is safe
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
}

TEST(CommandRouter, UpdateHandlersDecideAndUnhandledCommandsAreDisabled)
{
    bool building = false;
    int sortColumn = 2;
    CommandMap list;
    list.onRange(32806, 32815, [](CommandId) {});
    // With sortColumn 2, only 32806 + 2 * 2 = 32810 is checked among 32806 to 32815.
    list.onUpdateRange(32806, 32815, [&](CmdUI& ui) { ui.setChecked(ui.id() == 32806 + 2 * sortColumn); });
    CommandMap frame;
    frame.on(kSettings, [] {});                              // no update handler
    frame.on(22886, [] {});
    frame.onUpdate(22886, [&](CmdUI& ui) { ui.setEnabled(!building); });
    frame.onUpdate(1108, [](CmdUI& ui) { ui.setText(QStringLiteral("&Hide folders tree")); });

    CommandRouter router;
    router.addTarget(&list);
    router.addTarget(&frame);

    // commandState runs update handlers, not the command itself; kSettings has only a command
    // handler, so its defaults show.
    const CmdUI settings = router.commandState(kSettings);
    EXPECT_TRUE(settings.isHandled());
    EXPECT_TRUE(settings.isEnabled()) << "a command with a handler starts enabled";
    EXPECT_FALSE(settings.checkState().has_value()) << "no update handler: check left alone";

    EXPECT_TRUE(router.isCommandEnabled(22886));
    building = true;
    // The update handler runs on every query, so the answer follows the current value of building.
    EXPECT_FALSE(router.isCommandEnabled(22886));

    EXPECT_TRUE(router.commandState(32810).isChecked());
    EXPECT_FALSE(router.commandState(32806).isChecked());

    // An update handler alone claims the command (enabled unless it says not).
    const CmdUI folders = router.commandState(1108);
    EXPECT_TRUE(folders.isHandled());
    EXPECT_TRUE(folders.isEnabled());
    ASSERT_TRUE(folders.text().has_value());
    EXPECT_EQ(*folders.text(), QStringLiteral("&Hide folders tree"));

    // No target knows this id, so its state is unhandled and disabled.
    const CmdUI nobody = router.commandState(kShellExtension);
    EXPECT_FALSE(nobody.isHandled());
    EXPECT_FALSE(nobody.isEnabled());
    EXPECT_FALSE(router.isCommandEnabled(kShellExtension));
}

TEST(CommandRouter, SingleHandlersWinOverRangesAndReplaceEarlierOnes)
{
    std::vector<int> ran;
    CommandMap map;
    map.onRange(3000, 3128, [&](CommandId id) { ran.push_back(id - 3000); });
    map.on(3005, [&] { ran.push_back(-1); });
    map.on(3006, [&] { ran.push_back(-2); });
    // A second on() for 3006 replaces the first, so only -3 is logged for it.
    map.on(3006, [&] { ran.push_back(-3); });

    EXPECT_TRUE(map.onCommand(3000));
    EXPECT_TRUE(map.onCommand(3128));
    EXPECT_TRUE(map.onCommand(3005));
    EXPECT_TRUE(map.onCommand(3006));
    EXPECT_FALSE(map.onCommand(3129));
    EXPECT_FALSE(map.onCommand(2999));
    // Trace: 3000 and 3128 reach the inclusive range (0, 128), 3005 reaches its own handler (-1)
    // and 3006 its later one (-3), while 3129 and 2999 run nothing.
    EXPECT_EQ(ran, (std::vector<int>{0, 128, -1, -3}));
}

TEST(CommandRouter, DelegatingTargetFollowsTheCurrentTarget)
{
    std::vector<std::string> log;
    LoggingMap browser("browser", log), buildList("buildList", log);
    browser.handle(32784);
    buildList.handle(32784);
    CommandTarget* active = &browser;
    // The delegate asks the lambda for its target on every command, so reassigning active
    // redirects later sends; a null target handles and enables nothing.
    DelegatingCommandTarget lastActiveList([&] { return active; });
    CommandRouter router;
    router.addTarget(&lastActiveList);

    router.sendCommand(32784);
    active = &buildList;
    router.sendCommand(32784);
    active = nullptr;
    EXPECT_FALSE(router.sendCommand(32784));
    EXPECT_FALSE(router.isCommandEnabled(32784));
    EXPECT_EQ(log, (std::vector<std::string>{"browser:32784", "buildList:32784"}));
}

TEST(CommandRouter, HandlerMayChangeTheChainWhileACommandIsDelivered)
{
    CommandRouter router;
    CommandMap opener, late;
    int lateRuns = 0;
    late.on(kBuild, [&] { ++lateRuns; });
    // The handler edits the chain during its own delivery: opener removes itself and puts late
    // first, so kBuild then reaches late and a second kSettings finds no handler.
    opener.on(kSettings, [&] {
        router.removeTarget(&opener);
        router.prependTarget(&late);
    });
    router.addTarget(&opener);

    EXPECT_TRUE(router.sendCommand(kSettings));
    EXPECT_TRUE(router.sendCommand(kBuild));
    EXPECT_EQ(lateRuns, 1);
    EXPECT_FALSE(router.sendCommand(kSettings));
}
