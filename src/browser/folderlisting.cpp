#include "browser/folderlisting.h"

#include <QFileInfo>

#include <algorithm>

#include "browser/direntries.h"
#include "platform/pathutil.h"
#include "platform/shellservices.h"

namespace tamvero::browser {

using filelists::FileListItem;
using filelists::FileListItemPtr;
using filelists::FileListItems;

FileListItemPtr makeParentRow(const QString& folder)
{
    const QString clean = platform::withoutTrailingSeparator(folder);
    if (clean.isEmpty() || clean == u"/")
        return nullptr;
    auto row = std::make_unique<FileListItem>();
    row->pszFullPath = platform::parentFolder(clean);
    row->szFileName = QStringLiteral("..");
    row->dwAttributes = filelists::kAttributeDirectory;
    row->szRotation.clear();
    row->szTypeName = platform::folderTypeName();
    row->iIcon = -1;
    return row;
}

namespace {

void sortByName(FileListItems& rows, std::size_t first)
{
    std::stable_sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end(),
                     [](const FileListItemPtr& a, const FileListItemPtr& b) {
                         const int order = QString::localeAwareCompare(a->szFileName, b->szFileName);
                         return order != 0 ? order < 0 : a->szFileName < b->szFileName;
                     });
}

}  // namespace

FolderListingResult listFolder(const QString& folder, const ListingOptions& options)
{
    FolderListingResult result;
    const QString clean = platform::withoutTrailingSeparator(folder);
    if (FileListItemPtr parent = makeParentRow(clean))
        result.rows.push_back(std::move(parent));
    const std::size_t firstEntry = result.rows.size();

    FileListItems files;
    result.readable = detail::forEachEntry(clean, [&](const detail::DirEntry& entry) {
        if (!options.showHidden && entry.name.startsWith(u'.'))
            return true;
        FileListItemPtr record = detail::makeEntryRecord(clean, entry);
        (entry.folder ? result.rows : files).push_back(std::move(record));
        return true;
    });
    sortByName(result.rows, firstEntry);
    sortByName(files, 0);
    const std::size_t firstFile = result.rows.size();
    result.rows.resize(firstFile + files.size());
    std::move(files.begin(), files.end(), result.rows.begin() + static_cast<std::ptrdiff_t>(firstFile));
    return result;
}

QString nearestExistingFolder(const QString& path)
{
    if (!path.startsWith(u'/'))
        return {};
    QString candidate = platform::withoutTrailingSeparator(path);
    for (;;) {
        if (QFileInfo(candidate).isDir())
            return candidate;
        if (candidate == u"/")
            return {};
        candidate = platform::parentFolder(candidate);
    }
}

}  // namespace tamvero::browser
