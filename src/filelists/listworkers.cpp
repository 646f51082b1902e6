#include "filelists/listworkers.h"

#include <QThreadPool>
#include <memory>

namespace tamvero::filelists {

namespace {

// Fewer records than this are freed on the calling thread (well under a
// millisecond).
constexpr std::size_t kRecordsFreedAtOnce = 2000;

QThreadPool& listWorkPool()
{
    // Never destroyed: destroying a pool waits for its work, and the work
    // may be freeing a list closed just before the program ends.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

}  // namespace

void runListWork(std::function<void()> work) { listWorkPool().start(std::move(work)); }

void freeRecordsLater(FileListItems records)
{
    if (records.size() < kRecordsFreedAtOnce)
        return;  // freed as `records` goes out of scope
    auto doomed = std::make_shared<FileListItems>(std::move(records));
    runListWork([doomed]() mutable { doomed.reset(); });
}

}  // namespace tamvero::filelists
