/*
 * Builds the label and value rows of a Properties window for a list entry or a volume, and counts
 * what lies below a folder. countFolder walks the tree depth-first through forEachEntry, keeping a
 * set of device and inode pairs so each folder is entered once even through links. FolderCounter
 * runs countFolder on its own thread and shares the running count with the owner under a mutex,
 * while two atomics carry the cancel request and the finished state.
 */
#include "browser/entryproperties.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <set>
#include <utility>

#include "browser/direntries.h"
#include "filelists/filetypes.h"
#include "platform/pathutil.h"
#include "platform/textconvert.h"

namespace tamvero::browser {

namespace {

QString dateText(const QDateTime& time)
{
    // An invalid time yields an empty value rather than a date text.
    return time.isValid() ? QLocale().toString(time.toLocalTime(), QLocale::LongFormat) : QString();
}

QString countText(std::uint64_t count, const char16_t* one, const char16_t* many)
{
    // Only a count of exactly 1 takes the singular form: 0 gives "0 files" and 1 gives "1 file".
    return QString::fromUtf16(count == 1 ? one : many).arg(QLocale().toString(quint64(count)));
}

}  // namespace

QString sizeWithBytesText(std::uint64_t bytes)
{
    return QStringLiteral("%1 (%2 bytes)").arg(platform::formatByteSize(bytes), QLocale().toString(quint64(bytes)));
}

QString entryName(const filelists::FileListItem& item)
{
    // The ".." row's own file name would be "..", so its path's last part is shown instead.
    return item.isParentRow() ? platform::fileNamePart(item.pszFullPath) : item.szFileName;
}

std::vector<PropertyRow> entryProperties(const filelists::FileListItem& item)
{
    // fetchTypeAndIcon fills the copy, so the caller's const item keeps its type fields as they
    // were.
    filelists::FileListItem typed = item;
    filelists::fetchTypeAndIcon(typed);
    const QFileInfo info(item.pszFullPath);
    std::vector<PropertyRow> rows{
        {QStringLiteral("Name:"), entryName(item)},
        {QStringLiteral("Type:"), typed.szTypeName},
        {QStringLiteral("Location:"), platform::parentFolder(item.pszFullPath)},
    };
    if (!item.isFolder())
        rows.push_back({QStringLiteral("Size:"), sizeWithBytesText(item.nFileSize)});
    rows.push_back({QStringLiteral("Modified:"), dateText(info.lastModified())});
    rows.push_back({QStringLiteral("Accessed:"), dateText(info.lastRead())});
    return rows;
}

std::vector<PropertyRow> volumeProperties(const platform::VolumeInfo& volume)
{
    // Used space is clamped to 0 when the free bytes reported exceed the total.
    const std::uint64_t used = volume.totalBytes >= volume.freeBytes ? volume.totalBytes - volume.freeBytes : 0;
    std::vector<PropertyRow> rows{
        {QStringLiteral("Name:"), volume.displayName},
        {QStringLiteral("Type:"), volume.typeName},
        {QStringLiteral("Mounted at:"), volume.rootPath},
        {QStringLiteral("File system:"), QString::fromUtf8(volume.fileSystemType)},
        {QStringLiteral("Device:"), QString::fromUtf8(volume.device)},
        {QStringLiteral("Capacity:"), sizeWithBytesText(volume.totalBytes)},
        {QStringLiteral("Used space:"), sizeWithBytesText(used)},
        {QStringLiteral("Free space:"), sizeWithBytesText(volume.freeBytes)},
    };
    if (volume.readOnly)
        rows.push_back({QStringLiteral("Access:"), QStringLiteral("Read-only")});
    return rows;
}

QString folderContentsText(const FolderCount& count)
{
    return countText(count.files, u"%1 file", u"%1 files") + QStringLiteral(", ") +
           countText(count.folders, u"%1 folder", u"%1 folders");
}

FolderCount countFolder(const QString& folder, const std::atomic<bool>* cancel,
                        const std::function<void(const FolderCount&)>& progress)
{
    FolderCount count;
    // Seeded with the counted folder itself, so a link leading back to it is neither counted nor
    // entered again.
    std::set<std::pair<dev_t, ino_t>> visited;
    dev_t device = 0;
    ino_t inode = 0;
    if (detail::fileIdentity(folder, &device, &inode))
        visited.insert({device, inode});
    std::vector<QString> pending{folder};
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    while (!pending.empty() && !cancelled()) {
        // Taking the back of the vector makes the walk depth-first.
        const QString current = std::move(pending.back());
        pending.pop_back();
        detail::forEachEntry(
            current,
            [&](const detail::DirEntry& entry) {
                if (!entry.folder) {
                    ++count.files;
                    count.bytes += entry.size;
                } else if (visited.insert({entry.device, entry.inode}).second) {
                    ++count.folders;
                    pending.push_back(platform::joinPath(current, entry.name));
                }
                return true;
            },
            cancel);
        // Progress is reported after each folder has been read, not per entry.
        if (progress)
            progress(count);
    }
    // Reports whether cancel was set at the time of return.
    count.cancelled = cancelled();
    return count;
}

FolderCounter::FolderCounter(const QString& folder)
{
    // The thread captures `this` and a copy of the folder path, so the path does not depend on the
    // caller's string.
    m_thread = std::thread([this, folder] {
        const FolderCount result = countFolder(folder, &m_cancel, [this](const FolderCount& running) {
            // Running counts are written under the mutex that snapshot() also takes, so the owner
            // never reads a half-written count.
            std::lock_guard lock(m_mutex);
            m_count = running;
        });
        {
            std::lock_guard lock(m_mutex);
            m_count = result;
        }
        // Set only after the final count is stored, so once isDone() is true snapshot() answers
        // the final result.
        m_done = true;
    });
}

FolderCounter::~FolderCounter()
{
    // Cancelling before joining lets the walk stop at its next entry instead of running to the
    // end.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

FolderCount FolderCounter::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

}  // namespace tamvero::browser
