#include "filelists/backgroundsort.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <utility>

#include "filelists/listworkers.h"

namespace tamvero::filelists {

// Shared by the owner's side and the worker, which may outlive the owner.
struct BackgroundSort::Job {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    // Null once the sort is dropped. Written on the owner's thread under
    // the lock; the worker posts its result only while it is set, so it
    // never posts to an owner that has gone.
    BackgroundSort* sort = nullptr;
};

BackgroundSort::~BackgroundSort() { cancel(); }

void BackgroundSort::start(SortKeys keys, bool ascending, Done done)
{
    cancel();
    auto job = std::make_shared<Job>();
    job->sort = this;
    m_job = job;
    m_done = std::move(done);
    // The work holds the only reference to the keys, so they are let go on
    // the pool.
    auto shared = std::make_shared<SortKeys>(std::move(keys));
    runListWork([job, shared = std::move(shared), ascending, owner = m_owner]() mutable {
        std::vector<int> positions = shared->order(ascending, &job->cancel);
        shared.reset();
        const std::lock_guard lock(job->mutex);
        if (!job->sort)
            return;
        QMetaObject::invokeMethod(
            owner, [job, positions = std::move(positions)]() mutable {
                if (job->sort)
                    job->sort->deliver(job, std::move(positions));
            },
            Qt::QueuedConnection);
    });
}

void BackgroundSort::deliver(const std::shared_ptr<Job>& job, std::vector<int> positions)
{
    if (job != m_job)
        return;
    m_job.reset();
    const Done done = std::exchange(m_done, nullptr);
    done(std::move(positions));
}

void BackgroundSort::cancel()
{
    if (!m_job)
        return;
    m_job->cancel.store(true);
    {
        const std::lock_guard lock(m_job->mutex);
        m_job->sort = nullptr;
    }
    m_job.reset();
    m_done = nullptr;
}

}  // namespace tamvero::filelists
