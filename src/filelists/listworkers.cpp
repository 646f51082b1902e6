#include "filelists/listworkers.h"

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
