#pragma once
// The build's worker thread: runs the owner's pipeline once. The owner
// (CPDFConverterDialog) starts it, may lower its priority for the
// background, and joins it only after the worker reported that it is done
// (the worker may still ask the GUI thread questions until then).
#include <atomic>
#include <functional>
#include <optional>

#include "platform/jobthread.h"

namespace tamvero::engine {

class CConvertImagesToPDFAdmin {
public:
    explicit CConvertImagesToPDFAdmin(std::function<void()> run);
    ~CConvertImagesToPDFAdmin();  // joins
    CConvertImagesToPDFAdmin(const CConvertImagesToPDFAdmin&) = delete;
    CConvertImagesToPDFAdmin& operator=(const CConvertImagesToPDFAdmin&) = delete;

    // Starts the thread; false when it could not be created.
    bool Start();
    bool IsRunning() const { return m_running.load(); }
    // Below-normal priority (a higher nice value) for the rest of the job.
    // False when the worker is not running or the system refused.
    bool LowerPriority();
    // The nice value the running worker has; none once it has ended (its
    // thread id may name another thread by then) or when the system cannot
    // tell.
    std::optional<int> Priority() const;
    // Waits until the job body has returned (see platform::JobThread).
    void Join();

private:
    std::function<void()> m_run;
    platform::JobThread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_tid{0};
};

}  // namespace tamvero::engine
