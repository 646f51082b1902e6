#pragma once
// The recursive folder scan behind recursive builds.
//
// Collects, in order: for a folder, its files (names beginning with "."
// left out) and then, depth first, the files of each subfolder; for a
// selection, each selected file as it is (its rotation kept) and the whole
// tree of each selected folder. Folders reached through symbolic links are
// followed, but no folder (device + inode) is ever read twice, so a link
// loop ends. The scan is bounded in depth and in the number of records.
// Runs on the thread that calls it; cancel() may be called from any thread
// and stops it before the next entry. No PDF information is read and no type
// filter applies.
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "filelists/filelistitem.h"

namespace tamvero::browser {

class CRecursiveFileReadingAdmin {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxRecords = 2'000'000;

    struct Progress {
        QString currentFile;
        std::size_t totalFiles = 0;
    };

    // Scans a folder tree (algorithm above); appends to the records.
    void ScanFolder(const QString& folder);
    // Appends a copy of a listed file row (its rotation kept).
    void AddRecursiveFile(const filelists::FileListItem& row);
    // Scans the rows of a selection: ".." rows are skipped, folders are
    // scanned, files added as they are.
    void ScanSelection(const std::vector<const filelists::FileListItem*>& rows);

    void cancel() { m_cancel.store(true); }
    bool isCancelled() const { return m_cancel.load(); }
    // Whether the record bound was reached.
    bool isTruncated() const { return m_truncated; }
    Progress progress() const;

    std::size_t count() const { return m_records.size(); }
    filelists::FileListItems takeRecords() { return std::move(m_records); }

private:
    void readFolder(const QString& folder, int depth);
    bool canAdd();
    void noteAdded(const QString& path);

    filelists::FileListItems m_records;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    std::atomic<bool> m_cancel{false};
    bool m_truncated = false;
    mutable std::mutex m_progressLock;
    Progress m_progress;
};

}  // namespace tamvero::browser
