/*
 * Checks JobControl, the pause, continue and cancel switch a job's worker thread polls through
 * checkpoint(), and JobProgress, the progress figures a worker writes and a window reads. While
 * paused, a worker is held inside checkpoint(); once cancelled, checkpoint() returns false for
 * good. Each job kind reports its running, paused and cancelled states as its own numeric codes.
 * The tests run real threads and poll with eventually() rather than fixed sleeps, and the count
 * and percent texts are checked from a table.
 */
#include "platform/jobcontrol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tamvero::platform;
using namespace std::chrono_literals;

namespace {

// Waits (bounded) until the condition holds; the bound only guards against
// a hang, it measures nothing.
template <class Condition>
bool eventually(Condition condition)
{
    // Ten seconds is far beyond what any wait here needs, and polling every millisecond keeps the
    // normal case fast.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A worker that passes checkpoints until its job is cancelled or it has
// done the given number of units.
struct CountingWorker {
    // A billion units is in effect endless, so with the default a worker ends only when its job is
    // cancelled.
    explicit CountingWorker(JobControl& control, int units = 1'000'000'000)
        : thread([this, &control, units] {
              for (int i = 0; i < units; ++i) {
                  // A unit is counted only after its checkpoint lets it pass, so a worker held
                  // from the start stays at 0.
                  if (!control.checkpoint()) {
                      stoppedByCancel = true;
                      break;
                  }
                  done.fetch_add(1);
              }
              // Set on both exits, cancel and count reached, so tests can wait on it for either.
              finished = true;
          })
    {
    }
    // Joining keeps the thread from outliving the control and counters it uses; an endless worker
    // left running would block here, so every test cancels or completes its worker first.
    ~CountingWorker()
    {
        if (thread.joinable())
            thread.join();
    }
    std::atomic<int> done{0};
    std::atomic<bool> stoppedByCancel{false};
    std::atomic<bool> finished{false};
    // Declared after the counters, so they are constructed before the thread that writes them
    // starts in the initialiser list.
    std::thread thread;
};

}  // namespace

TEST(JobControl, EachJobKindHasItsOwnCodes)
{
    struct Case {
        JobStateCodes codes;
        int running, paused, cancelled;
    };
    const Case cases[] = {
        {kBuildJobStates, 1234, 1224, 1254},
        {kMergerJobStates, 1310, 1312, 1308},
        {kSplitterJobStates, 1316, 1318, 1314},
        {kPageExtractorJobStates, 1322, 1324, 1320},
        {kPageRemoverJobStates, 1328, 1330, 1326},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "job kind running as " << c.running);
        JobControl control(c.codes);
        EXPECT_EQ(control.state(), c.running);
        control.pause();
        EXPECT_EQ(control.state(), c.paused);
        control.resume();
        EXPECT_EQ(control.state(), c.running);
        control.cancel();
        EXPECT_EQ(control.state(), c.cancelled);
    }
}

TEST(JobControl, PauseHoldsTheWorkerAtItsCheckpointUntilContinue)
{
    JobControl control(kSplitterJobStates);
    CountingWorker worker(control);
    ASSERT_TRUE(eventually([&] { return worker.done > 10; }));

    // pause returns whether it changed the state.
    EXPECT_TRUE(control.pause());
    EXPECT_FALSE(control.pause()) << "pausing a paused job changes nothing";
    // Wait until the worker really sits in checkpoint before sampling done, or a unit already
    // under way could still be counted.
    ASSERT_TRUE(eventually([&] { return control.isWorkerHeld(); }));
    const int heldAt = worker.done;
    // A running worker passed more than ten units almost at once, so 20 ms of no change shows it
    // is held.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(worker.done, heldAt) << "a paused worker must not pass a checkpoint";
    EXPECT_EQ(control.state(), 1318);

    EXPECT_TRUE(control.resume());
    EXPECT_TRUE(eventually([&] { return worker.done > heldAt + 10; }));
    EXPECT_FALSE(control.isWorkerHeld());

    control.cancel();
    ASSERT_TRUE(eventually([&] { return worker.finished.load(); }));
    EXPECT_TRUE(worker.stoppedByCancel);
}

TEST(JobControl, CancelReleasesAPausedWorkerWhichThenStops)
{
    // A default-built control uses the build codes, as the check against 1254 at the end shows.
    JobControl control;
    // Paused before the worker starts, so its very first checkpoint holds it and no unit is ever
    // done.
    control.pause();
    CountingWorker worker(control);
    ASSERT_TRUE(eventually([&] { return control.isWorkerHeld(); }));
    EXPECT_EQ(worker.done, 0);

    // Cancel must wake the held worker, whose checkpoint then returns false.
    control.cancel();
    ASSERT_TRUE(eventually([&] { return worker.finished.load(); }));
    EXPECT_TRUE(worker.stoppedByCancel);
    EXPECT_EQ(worker.done, 0);
    EXPECT_FALSE(control.isWorkerHeld());
    EXPECT_EQ(control.state(), 1254);
}

TEST(JobControl, CancellationIsFinal)
{
    // The worker cancels its own job (a prompt answered No); a late Continue
    // or Pause from the window must not bring it back.
    JobControl control(kMergerJobStates);
    EXPECT_TRUE(control.checkpoint());
    control.cancel();
    EXPECT_FALSE(control.checkpoint());
    // After cancel, resume and pause both return false and the state stays the cancelled code.
    EXPECT_FALSE(control.resume());
    EXPECT_FALSE(control.pause());
    EXPECT_EQ(control.state(), 1308);
    EXPECT_FALSE(control.checkpoint());
}

TEST(JobControl, ManyPauseAndContinueRoundsNeverLoseAWakeUp)
{
    JobControl control;
    // 20000 units make the worker end on its own, not by cancel.
    CountingWorker worker(control, 20'000);
    // Pause and Continue as fast as possible while the worker runs, so that
    // some Continues land between the worker's test and its wait.
    while (!worker.finished) {
        control.pause();
        std::this_thread::yield();
        control.resume();
    }
    // Each loop pass ends with resume, so the worker cannot be left paused; it should already have
    // finished.
    ASSERT_TRUE(eventually([&] { return worker.finished.load(); }))
        << "the worker stayed held after a Continue";
    // Every unit was done: no Pause or Continue was mistaken for a cancel.
    EXPECT_EQ(worker.done, 20'000);
    EXPECT_FALSE(worker.stoppedByCancel);
}

TEST(JobProgress, TheWindowReadsConsistentCopiesWhileTheWorkerWrites)
{
    JobProgress progress;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 1; i <= 20'000; ++i) {
            // All fields come from the same i in one update, so a reader can check that they
            // agree.
            progress.update([i](JobProgressSnapshot& s) {
                s.fileText = QStringLiteral("file%1.png").arg(i);
                s.fileBar = {0, 20'000, i};
                s.doneCount = i;
                s.fileCountText = progressCountText(i, 20'000);
            });
        }
        finished = true;
    });
    std::uint64_t lastRevision = 0;
    while (!finished) {
        const JobProgressSnapshot s = progress.snapshot();
        // Revision only grows; 0 is the copy before any update, whose fields derive from no i and
        // are skipped.
        ASSERT_GE(s.revision, lastRevision);
        lastRevision = s.revision;
        if (s.revision == 0)
            continue;
        // All fields of one copy come from the same write.
        EXPECT_EQ(s.fileBar.value, s.doneCount);
        EXPECT_EQ(s.fileText, QStringLiteral("file%1.png").arg(s.doneCount));
        EXPECT_EQ(s.fileCountText, progressCountText(s.doneCount, 20'000));
    }
    worker.join();
    const JobProgressSnapshot last = progress.snapshot();
    // One revision per update: 20000 updates give revision 20000.
    EXPECT_EQ(last.revision, 20'000u);
    EXPECT_EQ(last.doneCount, 20'000);
}

TEST(JobProgress, CountAndPercentTexts)
{
    struct Case {
        int done, total;
        const char* count;
        const char* percent;
    };
    // Percent rounds down (1/3 gives 33%, 2/3 gives 66%), caps at 100% (7/5), and is 0% for a zero
    // total or a negative number; the count text prints the raw numbers, signs included.
    const Case cases[] = {
        {0, 0, "0/0", "0%"},   {0, 5, "0/5", "0%"},       {2, 5, "2/5", "40%"},
        {1, 3, "1/3", "33%"},  {2, 3, "2/3", "66%"},      {5, 5, "5/5", "100%"},
        {7, 5, "7/5", "100%"}, {29, 100, "29/100", "29%"}, {-1, 5, "-1/5", "0%"},     {1, -4, "1/-4", "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
        EXPECT_EQ(progressCountText(c.done, c.total), QLatin1StringView(c.count));
        EXPECT_EQ(progressPercentText(c.done, c.total), QLatin1StringView(c.percent))
            << c.done << '/' << c.total;
    }
}
