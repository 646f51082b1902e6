#pragma once
// The thread of one job body (a build, a tool job).
//
// wait() returns as soon as the body has returned; the thread's own end is
// never waited for. After a large job the C library gives the thread's
// memory back to the system as the thread ends, which can take a quarter
// of a second: a window waiting for that would freeze. The body is gone by
// then and the thread touches nothing of its owner any more, so it is
// detached.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tamvero::platform {

class JobThread {
public:
    JobThread() = default;
    ~JobThread();  // wait()
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Runs `body` on a new thread; false when none could be created or one
    // was started before.
    bool start(std::function<void()> body);
    bool wasStarted() const { return m_state != nullptr; }
    // Waits until the body has returned and has been destroyed. Returns at
    // once when no body was started, and when called from the body itself.
    void wait();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    std::shared_ptr<State> m_state;  // shared with the thread, which may outlive this object
    std::thread m_thread;
};

}  // namespace tamvero::platform
