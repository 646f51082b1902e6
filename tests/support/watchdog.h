#pragma once
// Ends the test program when a call that must return does not: two threads
// waiting for each other never return, and a test cannot fail from inside
// such a wait. Armed for its lifetime:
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
