#include "browser/folderlisting.h"

#include <QCollator>

#include <QFileInfo>

#include <algorithm>

#include "browser/direntries.h"
#include "platform/namecollation.h"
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
    if (rows.size() < first + 2)
        return;
    const std::size_t n = rows.size() - first;
    // One collation key per name, made once: comparing keys is a byte
    // comparison, while comparing names by the locale's rules costs a
    // collation of both names on every one of the n log n comparisons.
    const QCollator collator = platform::nameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys.push_back(collator.sortKey(rows[first + i]->szFileName));
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : rows[first + a]->szFileName < rows[first + b]->szFileName;
    });
    FileListItems sorted;
    sorted.reserve(n);
    for (std::size_t index : order)
        sorted.push_back(std::move(rows[first + index]));
    std::move(sorted.begin(), sorted.end(), rows.begin() + static_cast<std::ptrdiff_t>(first));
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
