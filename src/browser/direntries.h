#pragma once
// Reading the entries of one folder with the stat data that listings and the
// recursive scan need (internal to the browser core).
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <functional>

#include "filelists/filelistitem.h"

namespace tamvero::browser::detail {

struct DirEntry {
    QString name;
    bool folder = false;
    quint64 size = 0;
    qint64 modifiedMs = 0;
    bool writable = true;
    dev_t device = 0;
    ino_t inode = 0;
};

// Calls `visit` for every folder and regular file in `folder` (links
// followed; "." and ".." never), in the order the file system returns them,
// until it answers false or `cancel` is set. false when the folder cannot
// be opened.
bool forEachEntry(const QString& folder, const std::function<bool(const DirEntry&)>& visit,
                  const std::atomic<bool>* cancel = nullptr);

// Calls `visit` with the name of every folder in `folder` (links to folders
// too; "." and ".." never), in the order the file system returns them,
// until `cancel` is set. Only links and entries of a type the file system
// does not tell are stat'ed: a folder of many files costs about as much as
// reading its names. false when the folder cannot be opened.
bool forEachSubfolder(const QString& folder, const std::function<void(const QString&)>& visit,
                      const std::atomic<bool>* cancel = nullptr);

// The device and inode of a path (links followed); false when it cannot be
// read.
bool fileIdentity(const QString& path, dev_t* device, ino_t* inode);

// A record for an entry of `folder` (path folder + "/" + name).
filelists::FileListItemPtr makeEntryRecord(const QString& folder, const DirEntry& entry);

}  // namespace tamvero::browser::detail
