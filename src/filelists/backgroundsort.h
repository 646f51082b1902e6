#pragma once
// Sorts a list's rows on a worker thread (see listworkers.h), so that a
// click on a column header of a list of a hundred thousand rows leaves the
// window answering. One sort at a time: starting one drops the one before,
// whose result never arrives.
//
// Used on its owner's thread only; the result arrives there through the
// event loop.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "filelists/sortkeys.h"

namespace tamvero::filelists {

class BackgroundSort {
public:
    // The rows' positions in sorted order (see SortKeys::order).
    using Done = std::function<void(std::vector<int> positions)>;

    // `owner` outlives this object; the result is delivered on its thread.
    explicit BackgroundSort(QObject* owner) : m_owner(owner) {}
    ~BackgroundSort();  // drops the running sort, never waits for it
    BackgroundSort(const BackgroundSort&) = delete;
    BackgroundSort& operator=(const BackgroundSort&) = delete;

    // Drops the running sort and sorts `keys`; `done` runs with the result
    // unless this sort is dropped first.
    void start(SortKeys keys, bool ascending, Done done);
    // Drops the running sort: its `done` never runs.
    void cancel();
    bool isRunning() const { return m_job != nullptr; }

private:
    struct Job;
    void deliver(const std::shared_ptr<Job>& job, std::vector<int> positions);

    QObject* m_owner;
    std::shared_ptr<Job> m_job;
    Done m_done;
};

}  // namespace tamvero::filelists
