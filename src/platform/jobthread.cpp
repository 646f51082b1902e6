/*
 * Runs one job body on its own thread and lets the owner wait only until the body has returned and
 * been destroyed. The thread and this object share a State; the thread sets done under its mutex,
 * and wait sleeps on the condition until then, after which the thread is detached.
 */
#include "platform/jobthread.h"

#include <system_error>

namespace tamvero::platform {

JobThread::~JobThread() { wait(); }

bool JobThread::start(std::function<void()> body)
{
    // A second start answers false.
    if (m_state)
        return false;
    auto state = std::make_shared<State>();
    try {
        m_thread = std::thread(
            [state](std::function<void()> run) {
                run();
                run = nullptr;  // whatever the body holds goes before the owner hears of its end
                const std::lock_guard lock(state->mutex);
                state->done = true;
                state->ended.notify_all();
            },
            std::move(body));
    } catch (const std::system_error&) {
        // m_state stays null, so wasStarted is false and wait returns at once.
        return false;
    }
    m_state = std::move(state);
    return true;
}

void JobThread::wait()
{
    // From the body's own thread, waiting for done would block forever.
    if (!m_state || (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()))
        return;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->ended.wait(lock, [this] { return m_state->done; });
    }
    // Detaching keeps the std::thread destructor from ending the program; the lambda's copy of the
    // State pointer keeps the State alive.
    if (m_thread.joinable())
        m_thread.detach();
}

}  // namespace tamvero::platform
