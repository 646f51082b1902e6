#pragma once
// What the build routine asks of the file browser list: its files as build
// sources, its current folder, the types its filter accepts and the
// recursive folder scan. The main window chooses among the hand-off list,
// the recursive scan, the build list and this list; only the last two
// come from here.
//
// All calls are made on the GUI thread, before the build job takes its
// copy of the sources; nothing here is read by the build's worker thread.
#include "filelists/filelistitem.h"

#include <QString>

#include <vector>

namespace tamvero::browser {

// Row indexes of a list in display order.
using FileIndexList = std::vector<int>;

class FileBrowserSources {
public:
    virtual ~FileBrowserSources() = default;

    // The rows of the list that are files (never folders or the ".." row),
    // all of them or the selected ones, in display order.
    virtual FileIndexList GetFileIndexList(bool all) const = 0;
    // The record of a row returned by GetFileIndexList; null for any other
    // index. Valid until the list changes.
    virtual const filelists::FileListItem* GetFileListItem(int index) const = 0;
    // The folder the list shows; empty when it shows no folder (the
    // computer level or nothing).
    virtual QString GetCurrentFolder() const = 0;
    // The extension keys (".jpg .pdf ...") the list's filter accepts:
    // every supported key when it shows all files or checks no type.
    virtual QString GetEnabledExtensions() const = 0;

    // Recursive building. RunRecursiveReading collects, behind a modal wait
    // dialog, every file of the current folder and its subfolders (all) or
    // the selected files and the files under the selected folders; the
    // records replace those of the previous scan. False when the scan was
    // cancelled or could not run.
    virtual bool RunRecursiveReading(bool all) = 0;
    // The records of the last scan (0 .. count - 1), valid until
    // FreeRecursiveItems or the next scan.
    virtual int GetRecursiveFileCount() const = 0;
    virtual const filelists::FileListItem* GetRecursiveFileListItem(int index) const = 0;
    virtual void FreeRecursiveItems() = 0;
};

}  // namespace tamvero::browser
