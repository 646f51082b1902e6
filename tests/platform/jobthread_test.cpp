#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/jobthread.h"

namespace tamvero::platform {
namespace {

std::atomic<bool> g_releaseExit{false};
std::atomic<bool> g_threadEnded{false};

// Holds the end of the thread that used it until the test releases it (or
// ten seconds have passed), as a slow release of the thread's memory does.
struct SlowThreadEnd {
    ~SlowThreadEnd()
    {
        for (int i = 0; i < 1000 && !g_releaseExit.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g_threadEnded = true;
    }
    void use() {}
};
thread_local SlowThreadEnd t_slowEnd;

TEST(JobThread, WaitEndsWithTheBodyNotWithTheThread)
{
    g_releaseExit = false;
    g_threadEnded = false;
    auto held = std::make_shared<int>(0);
    std::atomic<bool> bodyReturned{false};
    {
        JobThread thread;
        EXPECT_FALSE(thread.wasStarted());
        thread.wait();  // nothing started: at once
        ASSERT_TRUE(thread.start([&, held] {
            t_slowEnd.use();
            bodyReturned = true;
        }));
        EXPECT_FALSE(thread.start([] {}));  // one body per thread
        thread.wait();
        EXPECT_TRUE(bodyReturned.load());
        EXPECT_EQ(held.use_count(), 1);  // what the body held is gone
        EXPECT_FALSE(g_threadEnded.load());  // the thread's own end was not awaited
    }  // nor is it by the destructor
    EXPECT_FALSE(g_threadEnded.load());
    g_releaseExit = true;
    for (int i = 0; i < 500 && !g_threadEnded.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(g_threadEnded.load());
}

}  // namespace
}  // namespace tamvero::platform
