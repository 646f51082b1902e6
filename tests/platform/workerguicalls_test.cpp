#include "platform/workerguicalls.h"
#include "platform/messagebox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace tamvero::platform;

TEST(GuiThreadCall, OnTheGuiThreadTheCallIsDirect)
{
    ASSERT_TRUE(hasGuiThread());
    EXPECT_TRUE(isGuiThread());
    // No event loop runs here: a queued call would never return.
    const auto answer = callOnGuiThread([] { return 42; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 42);
}

TEST(GuiThreadCall, WorkerAsksManyBlockingQuestionsAndTheGuiJoinsOnlyAfterDone)
{
    // The shape of every job window: the GUI thread runs its event loop,
    // the worker asks blocking questions, reports "done" through the loop,
    // and the GUI joins it only after that report.
    constexpr int kQuestions = 100;
    QEventLoop loop;
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    guard.start(30'000);

    std::vector<int> answers;
    std::vector<bool> askedOnGui;
    std::atomic<bool> workerDone{false};
    bool workerOnGuiThread = true;
    std::thread worker([&] {
        workerOnGuiThread = isGuiThread();
        for (int i = 0; i < kQuestions; ++i) {
            const auto answer = callOnGuiThread([i, &askedOnGui] {
                askedOnGui.push_back(isGuiThread());  // GUI thread only
                return i * 2;
            });
            answers.push_back(answer.value_or(-1));
        }
        workerDone = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    loop.exec();
    if (timedOut) {
        // Let a stuck worker finish before failing, so the join cannot hang.
        while (!workerDone)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    worker.join();

    ASSERT_FALSE(timedOut) << "the worker's blocking questions were not answered";
    EXPECT_FALSE(workerOnGuiThread);
    ASSERT_EQ(answers.size(), std::size_t(kQuestions));
    for (int i = 0; i < kQuestions; ++i)
        EXPECT_EQ(answers[i], i * 2);
    EXPECT_EQ(askedOnGui, std::vector<bool>(kQuestions, true));
}

TEST(GuiThreadCall, VoidCallsRunBeforeTheWorkerGoesOn)
{
    QEventLoop loop;
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    int value = 0;
    int seenByWorker = -1;
    std::thread worker([&] {
        const bool ran = runOnGuiThread([&] { value = 7; });
        seenByWorker = ran ? value : -2;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(seenByWorker, 7);
}

TEST(WorkerGuiCalls, ClosingCallsOffTheWaitingAndLaterQuestionsOfItsWorker)
{
    WorkerGuiCalls calls;
    std::atomic<int> firstAnswer{0};
    std::atomic<bool> mayAskSecond{false};
    std::atomic<bool> askingSecond{false};
    std::atomic<bool> secondRan{false};
    std::atomic<bool> finished{false};
    std::optional<int> second, third;
    int box = -1;
    std::thread worker([&] {
        const WorkerGuiCalls::Attachment attached(calls);
        firstAnswer = callOnGuiThread([] { return 1; }).value_or(-1);
        while (!mayAskSecond)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        askingSecond = true;
        second = callOnGuiThread([&] {
            secondRan = true;
            return 2;
        });
        third = callOnGuiThread([] { return 3; });
        box = messageBox(QStringLiteral("Go on?"), QStringLiteral("Test"), MB_YESNO);
        finished = true;
    });

    // While the calls are open the worker's questions are answered as usual.
    QElapsedTimer timer;
    timer.start();
    while (firstAnswer == 0 && timer.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(firstAnswer, 1);

    // The GUI thread stops answering and calls the questions off instead.
    mayAskSecond = true;
    while (!askingSecond && timer.elapsed() < 30'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    calls.close();
    while (!finished && timer.elapsed() < 30'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool workerEnded = finished;
    // Release a stuck worker before failing, so the join cannot hang.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ASSERT_TRUE(workerEnded) << "closing the calls did not release the waiting worker";

    EXPECT_FALSE(second.has_value());
    EXPECT_FALSE(third.has_value());
    EXPECT_EQ(box, IDNO) << "a called-off box declines";
    // The dropped call never runs, even once the event loop runs again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(secondRan);
}
