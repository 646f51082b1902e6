#pragma once
// Listing one folder of the file browser: the rows it shows and the order in
// which they come from the disk.
//
// Rules: every folder but "/" starts with a ".." row whose path is the
// parent folder; then the subfolders, then the files, each group in name
// order. Names that begin with "." are hidden and listed only when the
// caller asks for hidden entries. Only folders and regular files are listed
// (symbolic links count as what they point to; devices, pipes, sockets and
// dangling links are left out, since no build may open them). Paths use "/"
// and are compared case-sensitively.
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

#include "filelists/filelistitem.h"

namespace tamvero::browser {

struct ListingOptions {
    bool showHidden = false;
};

struct FolderListingResult {
    filelists::FileListItems rows;
    bool readable = true;  // false: the folder could not be enumerated (rows then hold ".." only)
};

// The ".." row of a folder: its path is the parent folder; nullptr for "/".
filelists::FileListItemPtr makeParentRow(const QString& folder);

// Lists the folder (with or without a trailing "/"). No PDF information is
// read: the six PDF texts stay empty.
FolderListingResult listFolder(const QString& folder, const ListingOptions& options = {});

// Puts a folder's entries (no ".." row) into listing order: subfolders,
// then files, each in name order. Gives up, leaving the order incomplete,
// when `cancel` is set.
void sortListingOrder(std::vector<filelists::FileListItem*>& entries, const std::atomic<bool>* cancel = nullptr);

// Reorders owned records from `first` on as `order` lists them (the same
// records' addresses, in their new order).
void applyOrder(filelists::FileListItems& rows, std::size_t first, const std::vector<filelists::FileListItem*>& order);

// Makes a record of every entry of the folder that its listing shows (no
// ".." row), in the order the file system gives them, and hands it to
// `visit`; stops early when `cancel` is set. false when the folder cannot be
// enumerated.
bool forEachListedEntry(const QString& folder, const ListingOptions& options,
                        const std::function<void(filelists::FileListItemPtr)>& visit,
                        const std::atomic<bool>* cancel = nullptr);

// The nearest folder that exists: the folder itself, else its closest
// existing parent; empty when even "/" is missing (never in practice) or the
// path is empty or relative.
QString nearestExistingFolder(const QString& path);

}  // namespace tamvero::browser
