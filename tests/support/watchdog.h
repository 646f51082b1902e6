#pragma once
// Ends the test program when a call that must return does not: two threads
// waiting for each other never return, and a test cannot fail from inside
// such a wait. Armed for its lifetime (Watchdog below):
//
//   {
//       tamvero::test::Watchdog watchdog(30, "destroying the engine did not return");
//       job.reset();
//   }
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace tamvero::test {

// Sleeps until condition() holds, without running the event loop (the GUI
// thread playing one that does not answer); false after `ms`.
template <class Condition>
bool waitWithoutEvents(Condition condition, int ms = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class Watchdog {
public:
    Watchdog(int seconds, std::string what) : m_what(std::move(what))
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_disarmed; })) {
                std::fprintf(stderr, "Watchdog: %s within %d s\n", m_what.c_str(), seconds);
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    std::thread m_thread;
};

}  // namespace tamvero::test
