/*
 * Builds the rows of a folder listing: an optional ".." row, then one record per visible entry
 * from the shared directory enumerator, reordered into folders-then-files name order. listFolder
 * collects owned records, sorts raw pointers to them with sortListingOrder, and hands ownership
 * back in that order with applyOrder. The visit and sort functions also stand alone and take a
 * cancel flag. Name order uses collation keys, which are built on several threads for large
 * folders.
 */
#include "browser/folderlisting.h"

#include <QCollator>

#include <QFileInfo>

#include <algorithm>
#include <optional>

#include "browser/direntries.h"
#include "platform/namecollation.h"
#include "platform/parallelranges.h"
#include "platform/pathutil.h"
#include "platform/shellservices.h"

namespace tamvero::browser {

using filelists::FileListItem;
using filelists::FileListItemPtr;
using filelists::FileListItems;

FileListItemPtr makeParentRow(const QString& folder)
{
    // The trailing separator is dropped first, so "/a/b/" and "/a/b" get the same parent; an empty
    // result or "/" gets no ".." row.
    const QString clean = platform::withoutTrailingSeparator(folder);
    if (clean.isEmpty() || clean == u"/")
        return nullptr;
    auto row = std::make_unique<FileListItem>();
    row->pszFullPath = platform::parentFolder(clean);
    row->szFileName = QStringLiteral("..");
    // The ".." row is marked as a folder, so code that tests isFolder treats it as one.
    row->dwAttributes = filelists::kAttributeDirectory;
    row->szRotation.clear();
    row->szTypeName = platform::folderTypeName();
    row->iIcon = -1;
    return row;
}

namespace {

// Name count handed to forParallelRanges as the point from which key building may be split over
// threads.
constexpr std::size_t kParallelKeysFrom = 2048;

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Sorts one run of rows by collated name, stably. Ties between names that collate equal are broken
// by comparing the raw strings, so such names still get a fixed order.
void sortByName(std::vector<FileListItem*>::iterator first, std::vector<FileListItem*>::iterator last,
                const std::atomic<bool>* cancel)
{
    const auto n = static_cast<std::size_t>(last - first);
    if (n < 2)
        return;
    // One collation key per name, made once: comparing keys is a byte
    // comparison, while comparing names by the locale's rules costs a
    // collation of both names on every one of the n log n comparisons.
    // The keys of a large folder are made by several threads, each with a
    // collator of its own.
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    platform::forParallelRanges(n, kParallelKeysFrom, [&](std::size_t begin, std::size_t end) {
        const QCollator collator = platform::nameCollator();
        // Each range stops on cancel and leaves its later keys empty; the check after the parallel
        // step returns before any empty key is dereferenced.
        for (std::size_t i = begin; i < end && !cancelled(cancel); ++i)
            keys[i].emplace(collator.sortKey(first[static_cast<std::ptrdiff_t>(i)]->szFileName));
    });
    if (cancelled(cancel))
        return;
    // Indexes are sorted instead of the pointers so that keys[i] stays matched to rows[i]; rows
    // keeps the original order that the indexes refer to.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    const std::vector<FileListItem*> rows(first, last);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = keys[a]->compare(*keys[b]);
        return c != 0 ? c < 0 : rows[a]->szFileName < rows[b]->szFileName;
    });
    // Writes the sorted rows back into the caller's range.
    for (std::size_t i = 0; i < n; ++i)
        first[static_cast<std::ptrdiff_t>(i)] = rows[order[i]];
}

}  // namespace

void sortListingOrder(std::vector<FileListItem*>& entries, const std::atomic<bool>* cancel)
{
    // stable_partition puts folders before files and keeps each group's order; the groups are then
    // sorted separately, so a folder never follows a file.
    const auto firstFile =
        std::stable_partition(entries.begin(), entries.end(), [](const FileListItem* row) { return row->isFolder(); });
    sortByName(entries.begin(), firstFile, cancel);
    sortByName(firstFile, entries.end(), cancel);
}

bool forEachListedEntry(const QString& folder, const ListingOptions& options,
                        const std::function<void(FileListItemPtr)>& visit, const std::atomic<bool>* cancel)
{
    const QString clean = platform::withoutTrailingSeparator(folder);
    return detail::forEachEntry(
        clean,
        [&](const detail::DirEntry& entry) {
            // Hidden names (leading ".") are skipped unless asked for; returning true keeps the
            // enumeration going.
            if (options.showHidden || !entry.name.startsWith(u'.'))
                visit(detail::makeEntryRecord(clean, entry));
            return true;
        },
        cancel);
}

void applyOrder(FileListItems& rows, std::size_t first, const std::vector<FileListItem*>& order)
{
    // Ownership is released without deleting; reset below re-adopts each record from order, so no
    // record is freed or owned twice as long as order lists exactly these records.
    for (std::size_t i = first; i < rows.size(); ++i)
        (void)rows[i].release();  // every one of them is in `order`
    for (std::size_t i = 0; i < order.size(); ++i)
        rows[first + i].reset(order[i]);
}

FolderListingResult listFolder(const QString& folder, const ListingOptions& options)
{
    FolderListingResult result;
    if (FileListItemPtr parent = makeParentRow(folder))
        result.rows.push_back(std::move(parent));
    // Index of the first entry row: 1 when a ".." row was added, else 0. The ".." row stays on top
    // and is never sorted.
    const std::size_t first = result.rows.size();
    // Entries arrive in the order the file system gives them and are appended as they come;
    // sorting happens afterwards.
    result.readable = forEachListedEntry(folder, options, [&](FileListItemPtr row) { result.rows.push_back(std::move(row)); });
    std::vector<FileListItem*> order;
    order.reserve(result.rows.size() - first);
    for (std::size_t i = first; i < result.rows.size(); ++i)
        order.push_back(result.rows[i].get());
    sortListingOrder(order);
    applyOrder(result.rows, first, order);
    return result;
}

QString nearestExistingFolder(const QString& path)
{
    // Relative or empty paths give empty; e.g. for "/a/b/c" where only "/a" exists, "/a/b/c" and
    // "/a/b" are tried and "/a" is returned.
    if (!path.startsWith(u'/'))
        return {};
    QString candidate = platform::withoutTrailingSeparator(path);
    for (;;) {
        if (QFileInfo(candidate).isDir())
            return candidate;
        // Stopping at the root keeps a missing "/" from looping forever.
        if (candidate == u"/")
            return {};
        candidate = platform::parentFolder(candidate);
    }
}

}  // namespace tamvero::browser
