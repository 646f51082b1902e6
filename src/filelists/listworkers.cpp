#include "filelists/listworkers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QThreadPool>
#include <memory>
#include <mutex>

#include "filelists/filetypes.h"
#include "platform/namecollation.h"
#include "platform/pathutil.h"

namespace tamvero::filelists {

namespace {

// Fewer records than this are freed on the calling thread (well under a
// millisecond).
constexpr std::size_t kRecordsFreedAtOnce = 2000;

// The pool of the application object that exists now: opened by the first
// work, ended by that object's destructor (a post routine), which waits for
// the work. Leaked on purpose: it must outlive every static that may still
// free records at exit.
struct ListWorkPool {
    std::mutex mutex;
    std::unique_ptr<QThreadPool> pool;
    // The application object whose end closed the pool: work given while
    // it is being destroyed runs on the caller.
    const QCoreApplication* endedFor = nullptr;
};

ListWorkPool& listWorkPool()
{
    static ListWorkPool* const pool = new ListWorkPool;
    return *pool;
}

void endListWork()
{
    ListWorkPool& state = listWorkPool();
    std::unique_ptr<QThreadPool> ending;
    {
        const std::lock_guard lock(state.mutex);
        ending = std::move(state.pool);
        state.endedFor = QCoreApplication::instance();
    }
    // Destroying the pool waits for its work; work that gives more meanwhile
    // runs that on its own thread.
    ending.reset();
}

// The open pool, opened now if an application object lives and is not
// ending; null otherwise. Called with the lock held.
QThreadPool* openPool(ListWorkPool& state)
{
    if (state.pool)
        return state.pool.get();
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || application == state.endedFor || QCoreApplication::closingDown())
        return nullptr;
    state.pool = std::make_unique<QThreadPool>();
    state.pool->setMaxThreadCount(2);
    qAddPostRoutine(&endListWork);
    return state.pool.get();
}

}  // namespace

void runListWork(std::function<void()> work)
{
    {
        ListWorkPool& state = listWorkPool();
        const std::lock_guard lock(state.mutex);
        if (QThreadPool* pool = openPool(state)) {
            pool->start(std::move(work));
            return;
        }
    }
    work();
}

void freeRecordsLater(FileListItems records)
{
    if (records.size() < kRecordsFreedAtOnce)
        return;  // freed as `records` goes out of scope
    // The work holds the only reference, so the records go on the pool
    // whenever it runs.
    auto doomed = std::make_shared<FileListItems>(std::move(records));
    runListWork([doomed = std::move(doomed)]() mutable { doomed.reset(); });
}

QStringList likelyTypeSampleNames()
{
    QStringList names;
    for (const QString& key : QString(platform::kAllSupportedTypes).split(u' ', Qt::SkipEmptyParts))
        names.append(QStringLiteral("x") + key);
    names.append(QStringLiteral("x"));
    return names;
}

void prepareListLookups()
{
    static std::once_flag started;
    std::call_once(started, [] {
        runListWork([] {
            for (const QString& name : likelyTypeSampleNames())
                FileTypeTable::instance().indexFor(name, false);
            platform::nameCollator().sortKey(QStringLiteral("x"));
            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        });
    });
}

}  // namespace tamvero::filelists
