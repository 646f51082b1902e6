#pragma once
// Blocking calls from a worker thread onto the GUI (main) thread: a worker
// asks a question (a message box, a new-name or password dialog) and waits
// for the answer, while widgets stay on the GUI thread only.
//
// THE RULE: the GUI thread must never wait (join, wait on a condition,
// sleep in a loop) for a worker that may still make such a call, because the
// call waits for the GUI thread's event loop and the two would wait for
// each other forever. A job's window ends on the worker's "done"
// notification (delivered through the event loop) and joins the worker only
// afterwards, when the worker can no longer ask anything.
//
// Where the GUI thread must end a worker that may be asking (a job engine
// destroyed while its job runs), it first closes the worker's
// WorkerGuiCalls: a call still waiting for the GUI thread, and every later
// one, then returns without running, and the worker can end.
// (Whether anyone can answer a question at all, with no screen or once the
// program is ending, is the process-wide rule of questiongate.h.)
//
// The GUI thread is the thread of the QCoreApplication object.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tamvero::platform {

// True when a QCoreApplication exists (so a GUI thread is known).
bool hasGuiThread();
// True on the application's main thread; false when there is no
// application object.
bool isGuiThread();

struct WorkerGuiCallsState;

// The calls of one worker thread to the GUI thread (its questions, mostly),
// pending and to come. The worker attaches them to itself for its life
// (Attachment); the GUI thread closes them before it waits for the worker.
// Once closed, a call of that worker that has not begun on the GUI thread
// returns at once without running, and so does every later one. A call the
// GUI thread is already running is waited for as before (it runs below the
// caller on the GUI thread's own stack, so it ends before the caller can
// wait).
class WorkerGuiCalls {
public:
    WorkerGuiCalls();
    ~WorkerGuiCalls();
    WorkerGuiCalls(const WorkerGuiCalls&) = delete;
    WorkerGuiCalls& operator=(const WorkerGuiCalls&) = delete;

    // Calls off the waiting and the later calls of the attached worker.
    // Any thread; closing twice does nothing more.
    void close();

    // Attaches the calls to the calling (worker) thread for its lifetime.
    class Attachment {
    public:
        explicit Attachment(const WorkerGuiCalls& calls);
        ~Attachment();
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

    private:
        std::shared_ptr<WorkerGuiCallsState> m_previous;
    };

private:
    std::shared_ptr<WorkerGuiCallsState> m_state;
};

// Runs fn on the GUI thread and returns when it has returned: directly when
// the caller is the GUI thread, otherwise through the GUI thread's event
// loop. Answers false, without running fn, when there is no application
// object, and when the caller's WorkerGuiCalls were closed before fn began.
bool runOnGuiThread(const std::function<void()>& fn);

// The same for a function with a result: the result, or an empty optional
// when fn was not run (no application object, or its question called off).
template <class Fn>
auto callOnGuiThread(Fn&& fn) -> std::optional<std::invoke_result_t<Fn&>>
{
    using Result = std::invoke_result_t<Fn&>;
    static_assert(!std::is_void_v<Result>, "use runOnGuiThread for functions without a result");
    std::optional<Result> result;
    runOnGuiThread([&] { result.emplace(fn()); });
    return result;
}

}  // namespace tamvero::platform
