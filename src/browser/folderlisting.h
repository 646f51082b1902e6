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

// The nearest folder that exists: the folder itself, else its closest
// existing parent; empty when even "/" is missing (never in practice) or the
// path is empty or relative.
QString nearestExistingFolder(const QString& path);

}  // namespace tamvero::browser
