/*
 * Keeps one process-wide table of file types, with one entry per extension key and entry 0 for
 * folders. New keys only ever append, so an entry's index never changes, and a record can store
 * that index in iIcon. A mutex guards the entries and the key hash. The slow type-name lookup runs
 * outside the lock, and the key is looked up again under the lock before appending.
 */
#include "filelists/filetypes.h"

#include <QHash>
#include <mutex>
#include <vector>

#include "platform/pathutil.h"
#include "platform/shellservices.h"
#include "platform/textconvert.h"

namespace tamvero::filelists {

struct FileTypeTable::Impl {
    struct Entry {
        QString typeName;
        QString sampleName;
    };
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    QHash<QString, int> byKey;
};

FileTypeTable::FileTypeTable() : m_impl(new Impl)
{
    m_impl->entries.push_back({platform::folderTypeName(), QString()});
}

FileTypeTable& FileTypeTable::instance()
{
    // Allocated once and never deleted, so it can still be used by code that runs during static
    // destruction at exit.
    static FileTypeTable* table = new FileTypeTable;  // never destroyed: used until exit
    return *table;
}

int FileTypeTable::indexFor(QStringView fileName, bool folder)
{
    if (folder)
        return kFolderIndex;
    const QString key = platform::extensionKey(fileName);
    {
        const std::lock_guard lock(m_impl->mutex);
        const auto found = m_impl->byKey.constFind(key);
        if (found != m_impl->byKey.constEnd())
            return *found;
    }
    // The name of a type is asked outside the lock (it may read the MIME
    // database); a second thread asking for the same key finds the entry below.
    const QString name = platform::cutText(platform::fileTypeName(fileName), FileListItem::kTypeNameMax);
    // For example, the key ".pdf " gives the sample "x.pdf". A name without an extension has an
    // empty key and an empty sample.
    const QString sample = key.isEmpty() ? QString() : QStringLiteral("x") + key.trimmed();
    const std::lock_guard lock(m_impl->mutex);
    // Another thread may have added the same key while the lock was released. That thread's entry
    // is kept and this lookup's name is dropped, so each key has exactly one index.
    const auto found = m_impl->byKey.constFind(key);
    if (found != m_impl->byKey.constEnd())
        return *found;
    const int index = static_cast<int>(m_impl->entries.size());
    m_impl->entries.push_back({name, sample});
    m_impl->byKey.insert(key, index);
    return index;
}

QString FileTypeTable::typeName(int index) const
{
    const std::lock_guard lock(m_impl->mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_impl->entries.size())
        return {};
    return m_impl->entries[static_cast<size_t>(index)].typeName;
}

QString FileTypeTable::sampleName(int index) const
{
    const std::lock_guard lock(m_impl->mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_impl->entries.size())
        return {};
    return m_impl->entries[static_cast<size_t>(index)].sampleName;
}

int FileTypeTable::count() const
{
    const std::lock_guard lock(m_impl->mutex);
    return static_cast<int>(m_impl->entries.size());
}

void fetchTypeAndIcon(FileListItem& item)
{
    // -1 marks a record that was never fetched. Once fetched, the table is never asked again for
    // that record.
    if (item.iIcon != -1)
        return;
    FileTypeTable& table = FileTypeTable::instance();
    item.iIcon = table.indexFor(item.szFileName, item.isFolder());
    // The name is copied into the record, so later painting and sorting by type read the record
    // without taking the table's lock.
    item.szTypeName = table.typeName(item.iIcon);
}

}  // namespace tamvero::filelists
