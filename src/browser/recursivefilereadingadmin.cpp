/*
 * Builds a flat list of file records for a recursive build, either from one folder tree or from a
 * selection of rows. readFolder reads one folder through the shared enumerator, sorts its entries,
 * appends file records and then recurses into subfolders. AddRecursiveFile copies a row that is
 * already listed. canAdd gates every append on cancellation and the record cap, and noteAdded
 * publishes the latest path and count under m_progressLock for progress(). m_visited and
 * m_truncated persist across calls, so a folder read once is skipped by later scans of the same
 * object.
 */
#include "browser/recursivefilereadingadmin.h"

#include <algorithm>

#include "browser/direntries.h"
#include "platform/pathutil.h"

namespace tamvero::browser {

using filelists::FileListItem;

CRecursiveFileReadingAdmin::Progress CRecursiveFileReadingAdmin::progress() const
{
    // Returns a copy taken under the lock, so the QString is never read while noteAdded changes
    // it.
    std::lock_guard lock(m_progressLock);
    return m_progress;
}

bool CRecursiveFileReadingAdmin::canAdd()
{
    if (m_cancel.load())
        return false;
    // Reaching the cap sets m_truncated, which makes readFolder and ScanSelection stop their loops
    // instead of skipping one file at a time.
    if (m_records.size() >= kMaxRecords) {
        m_truncated = true;
        return false;
    }
    return true;
}

void CRecursiveFileReadingAdmin::noteAdded(const QString& path)
{
    std::lock_guard lock(m_progressLock);
    m_progress.currentFile = path;
    // totalFiles is the whole record count, including records from earlier calls.
    m_progress.totalFiles = m_records.size();
}

void CRecursiveFileReadingAdmin::ScanFolder(const QString& folder)
{
    readFolder(platform::withoutTrailingSeparator(folder), 0);
}

void CRecursiveFileReadingAdmin::readFolder(const QString& folder, int depth)
{
    // depth counts levels below the starting folder; folders deeper than kMaxDepth are left out
    // without notice.
    if (m_cancel.load() || depth > kMaxDepth)
        return;
    dev_t device = 0;
    ino_t inode = 0;
    // insert's second is false when this device and inode pair was already read, so a folder
    // reached again through a link is skipped.
    if (!detail::fileIdentity(folder, &device, &inode) || !m_visited.insert({device, inode}).second)
        return;  // unreadable, or already read through another path (a link loop)

    // Names in a stable order (the file system's own order differs between
    // runs and file systems), files first, then subfolders depth first.
    std::vector<QString> subfolders;
    std::vector<detail::DirEntry> files;
    detail::forEachEntry(
        folder,
        [&](const detail::DirEntry& entry) {
            // Hidden names are skipped for files and folders alike, so hidden subtrees are never
            // entered.
            if (entry.name.startsWith(u'.'))
                return true;
            if (entry.folder)
                subfolders.push_back(entry.name);
            else
                files.push_back(entry);
            return true;
        },
        &m_cancel);
    // QString's operator< compares UTF-16 code units, case-sensitively and without locale
    // collation, so the order does not depend on the machine's locale.
    std::sort(subfolders.begin(), subfolders.end());
    std::sort(files.begin(), files.end(),
              [](const detail::DirEntry& a, const detail::DirEntry& b) { return a.name < b.name; });
    for (const detail::DirEntry& entry : files) {
        // A cancel or the cap ends this folder; the checks in the subfolder loops of the callers
        // then stop them too.
        if (!canAdd())
            return;
        filelists::FileListItemPtr record = detail::makeEntryRecord(folder, entry);
        const QString path = record->pszFullPath;
        m_records.push_back(std::move(record));
        noteAdded(path);
    }
    for (const QString& name : subfolders) {
        if (m_cancel.load() || m_truncated)
            return;
        readFolder(platform::joinPath(folder, name), depth + 1);
    }
}

void CRecursiveFileReadingAdmin::AddRecursiveFile(const FileListItem& row)
{
    if (!canAdd())
        return;
    auto record = std::make_unique<FileListItem>();
    record->pszFullPath = row.pszFullPath;
    record->szFileName = row.szFileName;
    record->dwAttributes = row.dwAttributes;
    record->nFileSize = row.nFileSize;
    record->ftLastWrite = row.ftLastWrite;
    record->szRotation = row.szRotation;
    record->iIcon = -1;
    m_records.push_back(std::move(record));
    noteAdded(row.pszFullPath);
}

void CRecursiveFileReadingAdmin::ScanSelection(const std::vector<const FileListItem*>& rows)
{
    for (const FileListItem* row : rows) {
        if (m_cancel.load() || m_truncated)
            return;
        // Null entries and ".." rows are skipped, so a selection scan never climbs into the parent
        // folder.
        if (!row || row->isParentRow())
            continue;
        if (row->isFolder())
            readFolder(platform::withoutTrailingSeparator(row->pszFullPath), 0);
        else
            AddRecursiveFile(*row);
    }
}

}  // namespace tamvero::browser
