#pragma once
// The texts of the Properties window of a row of the file browser list: a
// file, a folder (whose contents are counted on a worker thread, with
// cancel) or a volume of "Computer".
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "filelists/filelistitem.h"
#include "platform/shellservices.h"

namespace tamvero::browser {

struct PropertyRow {
    QString label;  // "Size:"
    QString value;
};

// The name of the entry a row stands for (the ".." row: the parent folder's name).
QString entryName(const filelists::FileListItem& item);
// Name, type, location, size (files), modified and accessed times of an entry.
std::vector<PropertyRow> entryProperties(const filelists::FileListItem& item);
// Name, type, file system, device, capacity, used and free space of a volume.
std::vector<PropertyRow> volumeProperties(const platform::VolumeInfo& volume);

// "1.50 KB (1,536 bytes)".
QString sizeWithBytesText(std::uint64_t bytes);

struct FolderCount {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;  // below the counted folder, itself not included
    std::uint64_t bytes = 0;
    bool cancelled = false;
};

// "12 files, 3 folders" (singular for 1).
QString folderContentsText(const FolderCount& count);

// Counts the files, folders and bytes below `folder`, links followed, each
// folder once (a link loop is not followed round). Stops at the next entry
// once `cancel` is set, answering what was counted with cancelled = true.
// `progress`, when given, sees the running count after each folder.
FolderCount countFolder(const QString& folder, const std::atomic<bool>* cancel,
                        const std::function<void(const FolderCount&)>& progress = {});

// countFolder on a worker thread of its own. The owner polls snapshot();
// destruction cancels the count and waits for the worker.
class FolderCounter {
public:
    explicit FolderCounter(const QString& folder);
    ~FolderCounter();
    FolderCounter(const FolderCounter&) = delete;
    FolderCounter& operator=(const FolderCounter&) = delete;

    void cancel() { m_cancel = true; }
    bool isDone() const { return m_done; }
    FolderCount snapshot() const;

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    mutable std::mutex m_mutex;
    FolderCount m_count;
    std::thread m_thread;
};

}  // namespace tamvero::browser
