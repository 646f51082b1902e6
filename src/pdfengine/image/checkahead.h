#pragma once
// Checks the coded data of a job's upcoming image files on worker threads
// while the writer loads and writes the files before them, and hands each
// verdict to the load of its file, in the job's order. A load whose file no
// worker has begun checks it itself, so the writer waits only for a check
// already under way, never for one that has not started. The workers' whole-
// picture decodes and the writer's share the process's decode budget
// (decodebudget.h): large pictures are checked one after another, however
// many cores there are.
//
// A file the workers read whole goes to its load with the verdict, so that
// it is read from disk once; such bytes live until the image is written,
// and the checks hold at most HeldBytesCap of them at a time (past that,
// a file is read again by its load).
#include "pdfengine/image/codedcheck.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/stop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pdfengine::image {

class CheckAhead final : public CodedDataChecks {
public:
    static constexpr std::uint64_t HeldBytesCap = 64ull << 20;

    // `paths`: the files the job will load, in its order (a file may come
    // more than once). Workers stay at most `window` files ahead of the file
    // the writer took last, so that a cancelled job leaves little checked in
    // vain. `cancelled`, where given, answers whether the job was cancelled:
    // from then on no verdict ahead is of use, so the workers stop at once
    // (as the destructor stops them) rather than decode on beside the job's
    // end; the writer checks a file it still loads itself.
    CheckAhead(std::vector<std::string> paths, unsigned workers, std::size_t window, ImageLimits limits = {},
               StopCheck cancelled = {});
    // Stops the workers: the checks they are in stop at their next stop
    // check (stop.h), a JPEG 2000 decode left to finish alone.
    ~CheckAhead() override;
    CheckAhead(const CheckAhead&) = delete;
    CheckAhead& operator=(const CheckAhead&) = delete;

    // The verdict on the next entry of this file's path; see CodedDataChecks.
    // A verdict made on another identity than the one loaded (the file was
    // replaced in between) is not handed over. The wait for a check under
    // way is stopped by the stop check of the calling thread (Stopped).
    std::optional<CodedDataVerdict> take(const FileIdentity& file) override;

    // Workers for this process: one on every core it may run on but the
    // writer's (at least one).
    static unsigned workersBesideTheWriter();

private:
    enum class State { Waiting, Checking, Done, Taken };
    struct Entry {
        std::string path;
        State state = State::Waiting;
        FileIdentity identity;
        std::optional<CodedDataVerdict> verdict;
    };
    void work();
    // Whether the workers are to stop: the checker goes, or the job was cancelled.
    bool stopping() const { return m_stopping.load() || (m_cancelled && m_cancelled()); }
    // The room the window must have before idle workers are woken: half of it.
    std::size_t batch() const { return std::max<std::size_t>(1, m_window / 2); }

    const ImageLimits m_limits;
    const StopCheck m_cancelled;
    const std::size_t m_window;
    const std::shared_ptr<HeldBytesBudget> m_held;
    std::mutex m_mutex;
    std::condition_variable m_windowMoved;  // workers wait for it
    std::condition_variable m_checked;      // the writer waits for it
    std::vector<Entry> m_entries;
    // The entries of each path not yet taken, in order.
    std::unordered_map<std::string, std::deque<std::size_t>> m_pending;
    std::size_t m_next = 0;     // the first entry no worker has begun
    std::size_t m_reached = 0;  // one past the latest entry the writer took
    unsigned m_idleWorkers = 0;  // workers waiting for the window to move
    std::atomic<bool> m_stopping{false};  // set under m_mutex; the workers' stop check
    std::vector<std::thread> m_workers;
};

}  // namespace pdfengine::image
