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
// The GUI thread is the thread of the QCoreApplication object.
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace tamvero::platform {

// True when a QCoreApplication exists (so a GUI thread is known).
bool hasGuiThread();
// True on the application's main thread; false when there is no
// application object.
bool isGuiThread();

// Runs fn on the GUI thread and returns when it has returned: directly when
// the caller is the GUI thread, otherwise through the GUI thread's event
// loop (Qt::BlockingQueuedConnection). Answers false, without running fn,
// when there is no application object.
bool runOnGuiThread(const std::function<void()>& fn);

// The same for a function with a result: the result, or an empty optional
// when fn could not be run (no application object).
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
