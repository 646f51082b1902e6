/*
 * Keeps a list's rows as a display vector of record pointers that the model reads, plus the owned
 * records when the profile owns them. Every row change goes through resetDisplay, which bumps a
 * version number. Adding, filtering, moving and removing rebuild the vector and then restore the
 * selection. Small lists are sorted at once; for large ones, keys are taken in timed turns on the
 * GUI thread, sorted by BackgroundSort, and the result is merged by version. Callbacks given to
 * whenSorted wait until a sort ends or is dropped.
 */
#include "filelists/filelistcore.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>

#include "filelists/listworkers.h"
#include "filelists/rowset.h"

namespace tamvero::filelists {

namespace {

// Sorting this many rows takes a few milliseconds; more are sorted on a
// worker thread.
constexpr std::size_t kBackgroundSortFrom = 5000;
// The keys of a sort bound for the worker are taken in turns of about this
// much work; a turn looks at the clock every so many rows.
constexpr qint64 kKeyTakingNsPerTurn = 4'000'000;
// Since the clock is read only every 1024 rows, a turn can overrun its 4 ms by at most one block
// of rows.
constexpr std::size_t kKeysBetweenLooks = 1024;

// Row numbers (ascending, unique) as a selection of whole rows.
QItemSelection rowsAsSelection(const QAbstractItemModel& model, const std::vector<int>& rows)
{
    // Consecutive rows become one range over all columns: rows 2, 3, 4, 7 give the ranges 2..4 and
    // 7..7. No rows give an empty selection.
    QItemSelection selection;
    const int lastColumn = model.columnCount() - 1;
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.append(QItemSelectionRange(model.index(rows[i], 0), model.index(rows[j], lastColumn)));
        i = j + 1;
    }
    return selection;
}

bool isRotationText(const QString& degrees)
{
    // Only these four exact texts are accepted; "360" or " 90" are refused.
    return degrees == u"0" || degrees == u"90" || degrees == u"180" || degrees == u"270";
}

}  // namespace

FileListCore::FileListCore(const ListProfile& profile, QObject* parent)
    : QObject(parent),
      m_profile(profile),
      m_filter(profile.fixedPdfFilter ? FilterChoices::pdfOnly() : FilterChoices{}),
      m_model(new FileListModel(profile, m_display, this)),
      m_selection(new QItemSelectionModel(m_model, this)),
      m_backgroundSortFrom(kBackgroundSortFrom)
{
    // A zero-interval single shot runs the next turn once the event loop has handled the events
    // waiting so far.
    m_takeKeys.setInterval(0);
    m_takeKeys.setSingleShot(true);
    connect(&m_takeKeys, &QTimer::timeout, this, &FileListCore::takeSomeKeys);
}

FileListCore::~FileListCore()
{
    // The timer and the sort are stopped before the owned records are handed over, so no later
    // turn or delivered result reads them.
    m_takeKeys.stop();
    m_sort.cancel();
    freeRecordsLater(std::move(m_items));
}

FileListItem* FileListCore::GetItem(int row) const
{
    // Rows out of range, including -1 from an invalid current index, give null.
    if (row < 0 || static_cast<std::size_t>(row) >= m_display.size())
        return nullptr;
    return m_display[static_cast<std::size_t>(row)];
}

bool FileListCore::firstRowIsParent() const
{
    return !m_display.empty() && m_display.front()->isParentRow();
}

void FileListCore::resetDisplay(std::vector<FileListItem*> rows)
{
    m_model->beginChange();
    m_display = std::move(rows);
    // A new version tells a sort running in the background that the rows changed under it.
    ++m_displayVersion;
    m_model->endChange();
    Q_EMIT rowsChanged();
}

// ---- Store -------------------------------------------------------------------

void FileListCore::commitBatch(FileListItems records)
{
    // New records go after the rows now shown. This does not drop a running sort; the version bump
    // makes its result be merged. Lists that do not own records only refresh and refilter.
    std::vector<FileListItem*> rows = m_display;
    if (m_profile.ownsRecords) {
        rows.reserve(rows.size() + records.size());
        m_items.reserve(m_items.size() + records.size());
        for (FileListItemPtr& record : records) {
            if (!record)
                continue;
            // Lists that do not set rotation always record "0".
            if (!m_profile.setsRotation)
                record->szRotation = QStringLiteral("0");
            rows.push_back(record.get());
            m_items.push_back(std::move(record));
        }
    }
    resetDisplay(std::move(rows));
    // All rows are refiltered, old and new, and row 0 then becomes selected.
    ApplyFileFilter();
}

void FileListCore::setBorrowedRows(std::vector<FileListItem*> rows)
{
    dropSort();
    ++m_recordGeneration;
    // Nulls are stripped so every shown row can be dereferenced.
    rows.erase(std::remove(rows.begin(), rows.end(), nullptr), rows.end());
    resetDisplay(std::move(rows));
}

void FileListCore::appendBorrowedRows(const std::vector<FileListItem*>& rows)
{
    // Only non-null rows count: with 10 rows shown and 3 non-null added, rows 10..12 are
    // announced. With none, no change is signalled.
    const auto count = std::count_if(rows.begin(), rows.end(), [](const FileListItem* row) { return row; });
    if (count == 0)
        return;
    const int first = rowCount();
    m_model->beginAppend(first, first + static_cast<int>(count) - 1);
    for (FileListItem* row : rows) {
        if (row)
            m_display.push_back(row);
    }
    ++m_displayVersion;
    m_model->endAppend();
    Q_EMIT rowsChanged();
}

void FileListCore::RebuildDisplay()
{
    // Shows every owned record in stored order again, undoing filtering, sorting and removals,
    // which only ever took rows out of the display.
    if (!m_profile.ownsRecords)
        return;
    dropSort();
    std::vector<FileListItem*> rows;
    rows.reserve(m_items.size());
    for (const FileListItemPtr& record : m_items)
        rows.push_back(record.get());
    resetDisplay(std::move(rows));
}

void FileListCore::FreeItems()
{
    dropSort();
    ++m_recordGeneration;
    // The display is emptied before the records are handed over, so the model never points at them
    // afterwards.
    resetDisplay({});
    if (m_profile.ownsRecords) {
        freeRecordsLater(std::move(m_items));
        m_items.clear();
    }
}

// ---- Filter ------------------------------------------------------------------

void FileListCore::setFilterChoices(const FilterChoices& choices)
{
    m_filter = m_profile.fixedPdfFilter ? FilterChoices::pdfOnly() : choices;
    // Without that command the choices are only stored, and the shown rows stay as they are.
    if (m_profile.handles(cmd::RestoreFileList))
        OnRestoreFileList();
}

bool FileListCore::IsFilteredOut(int row) const
{
    const FileListItem* item = GetItem(row);
    return item && m_filter.IsFilteredOut(*item);
}

void FileListCore::ApplyFileFilter()
{
    if (m_display.empty())
        return;
    std::vector<int> rejected;
    // The parent row is never filtered. Rows are gathered in ascending order, which removeRows
    // needs.
    for (int row = firstRowIsParent() ? 1 : 0; row < rowCount(); ++row) {
        if (IsFilteredOut(row))
            rejected.push_back(row);
    }
    if (!rejected.empty())
        removeRows(rejected);
    // Row 0 is selected even when nothing was rejected.
    if (!m_display.empty())
        setSelectedRows({0}, 0);
}

void FileListCore::removeRows(const std::vector<int>& ascendingRows)
{
    std::vector<FileListItem*> rows;
    // Rows must be ascending and unique; one merge pass then keeps the others in order: 5 rows
    // minus {1, 3} leave 0, 2, 4. The min keeps the reserve from underflowing.
    rows.reserve(m_display.size() - std::min(m_display.size(), ascendingRows.size()));
    std::size_t k = 0;
    for (std::size_t row = 0; row < m_display.size(); ++row) {
        if (k < ascendingRows.size() && static_cast<std::size_t>(ascendingRows[k]) == row) {
            ++k;
            continue;
        }
        rows.push_back(m_display[row]);
    }
    resetDisplay(std::move(rows));
}

// ---- Sorting -----------------------------------------------------------------

void FileListCore::sortRange(int column, bool ascending)
{
    if (column < 0 || column >= m_profile.columnCount())
        return;
    // A leading parent row is kept out of the sort.
    const std::size_t first = firstRowIsParent() ? 1 : 0;
    const ColumnContent content = m_profile.columns[static_cast<std::size_t>(column)].content;
    // Lists below the threshold are sorted at once, after dropping any running sort. The max of 2
    // keeps 0 or 1 sortable rows synchronous even when the threshold is lowered.
    if (m_display.size() - first < std::max<std::size_t>(m_backgroundSortFrom, 2)) {
        dropSort();
        std::vector<FileListItem*> rows = m_display;
        sortRows(rows, first, content, ascending);
        applyOrder(std::move(rows));
        return;
    }
    // sortingChanged(true) fires only when no sort was running; restarting a sort cancels the
    // worker and replaces the key-taking without signalling again.
    const bool wasSorting = isSorting();
    m_sort.cancel();
    // The rows are copied together with the current version, so the snapshot stays usable if the
    // display changes meanwhile.
    m_keyTaking.emplace(KeyTaking{{m_display.begin() + static_cast<std::ptrdiff_t>(first), m_display.end()},
                                  SortKeys(content), ascending, m_displayVersion});
    m_keyTaking->keys.reserve(m_keyTaking->rows.size());
    // The first turn runs at once; the timer runs the rest.
    takeSomeKeys();
    if (!wasSorting)
        Q_EMIT sortingChanged(true);
}

void FileListCore::takeSomeKeys()
{
    if (!m_keyTaking)
        return;
    // The records stay alive meanwhile: whatever frees them replaces the
    // rows first, which drops this sort.
    KeyTaking& taking = *m_keyTaking;
    QElapsedTimer turn;
    turn.start();
    std::size_t next = taking.keys.size();
    while (next < taking.rows.size() && turn.nsecsElapsed() < kKeyTakingNsPerTurn) {
        const std::size_t end = std::min(taking.rows.size(), next + kKeysBetweenLooks);
        for (; next < end; ++next)
            taking.keys.add(*taking.rows[next]);
    }
    // With rows left, control returns to the event loop and the timer runs the next turn.
    if (next < taking.rows.size()) {
        m_takeKeys.start();
        return;
    }
    // The taking is moved out before the optional is reset, which would otherwise destroy it.
    KeyTaking taken = std::move(taking);
    m_keyTaking.reset();
    m_sort.start(std::move(taken.keys), taken.ascending,
                 [this, rows = std::move(taken.rows), version = taken.version](std::vector<int> positions) {
                     std::vector<FileListItem*> sorted;
                     sorted.reserve(positions.size());
                     for (int position : positions)
                         sorted.push_back(rows[static_cast<std::size_t>(position)]);
                     takeSortedRows(sorted, version);
                 });
}

void FileListCore::takeSortedRows(const std::vector<FileListItem*>& sorted, quint64 version)
{
    // Rows before the sorted ones (the parent row) stay first.
    const std::size_t lead = firstRowIsParent() ? 1 : 0;
    std::vector<FileListItem*> rows(m_display.begin(), m_display.begin() + static_cast<std::ptrdiff_t>(lead));
    rows.reserve(m_display.size());
    // An unchanged version means the snapshot still matches, so the sorted rows replace everything
    // after the lead.
    if (version == m_displayVersion) {
        rows.insert(rows.end(), sorted.begin(), sorted.end());
    } else {
        // The rows changed while they were sorted: the sorted ones still
        // shown take their order, the others follow in the order shown.
        // Records are only compared here, never read: a record no longer
        // shown may have been freed.
        const auto shownFrom = m_display.begin() + static_cast<std::ptrdiff_t>(lead);
        // With B, X, A shown (X added) and A, B, C sorted (C removed), the result is A, B, then X.
        const RowSet shown(shownFrom, m_display.end());
        const RowSet wasSorted(sorted.begin(), sorted.end());
        for (FileListItem* row : sorted) {
            if (shown.contains(row))
                rows.push_back(row);
        }
        for (auto it = shownFrom; it != m_display.end(); ++it) {
            if (!wasSorted.contains(*it))
                rows.push_back(*it);
        }
    }
    // applyOrder keeps the selection on the same records. Each waiting callback goes back through
    // whenSorted, which runs it now unless another sort is running.
    applyOrder(std::move(rows));
    Q_EMIT sortingChanged(false);
    runWhenSorted();
}

void FileListCore::dropSort()
{
    // Nothing is signalled when no sort was running.
    if (!isSorting())
        return;
    m_takeKeys.stop();
    m_keyTaking.reset();
    m_sort.cancel();
    Q_EMIT sortingChanged(false);
    // Those waiting hear of it once the caller has finished what dropped
    // the sort, which may start another.
    if (!m_whenSorted.empty())
        QMetaObject::invokeMethod(this, &FileListCore::runWhenSorted, Qt::QueuedConnection);
}

void FileListCore::whenSorted(QObject* context, std::function<void()> then)
{
    // A null context or an empty function is ignored.
    if (!context || !then)
        return;
    if (isSorting())
        m_whenSorted.emplace_back(context, std::move(then));
    else
        then();
}

void FileListCore::runWhenSorted()
{
    // The list is swapped out first, so callbacks that wait again add to a fresh list rather than
    // to the one being walked. runWhenSorted skips an entry whose context no longer tests true.
    auto waiting = std::exchange(m_whenSorted, {});
    for (auto& [context, then] : waiting) {
        if (context)
            whenSorted(context, std::move(then));
    }
}

void FileListCore::reorderRows(std::vector<FileListItem*> rows)
{
    // Dropping the sort first keeps a late sorted result from overwriting the caller's order.
    dropSort();
    applyOrder(std::move(rows));
}

void FileListCore::applyOrder(std::vector<FileListItem*> rows)
{
    // The selection and the current row are remembered by record, not by row number, then looked
    // up again in the new order. Records missing from the new rows drop out of the selection.
    std::vector<const FileListItem*> selectedItems;
    for (int row : selectedRows())
        selectedItems.push_back(GetItem(row));
    const RowSet selected(selectedItems.begin(), selectedItems.end());
    const FileListItem* current = GetItem(m_selection->currentIndex().row());

    resetDisplay(std::move(rows));

    std::vector<int> reselect;
    int currentRow = -1;
    for (int row = 0; row < rowCount(); ++row) {
        const FileListItem* item = m_display[static_cast<std::size_t>(row)];
        if (!selected.empty() && selected.contains(item))
            reselect.push_back(row);
        if (item == current)
            currentRow = row;
    }
    setSelectedRows(reselect, currentRow);
}

void FileListCore::SortItems(int column)
{
    // Fewer than two rows need no sort.
    if (rowCount() <= 1 || column < 0 || column >= sortState().columnCount())
        return;
    // Arrows use 0 for ascending, 1 for descending and -1 for none; the clicked column's arrow is
    // set before a background sort finishes.
    for (int cleared : sortState().click(column))
        Q_EMIT sortArrowChanged(cleared, -1);
    const bool ascending = sortState().direction(column) == SortState::kAscending;
    sortRange(column, ascending);
    Q_EMIT sortArrowChanged(column, ascending ? 0 : 1);
}

void FileListCore::ResortItems()
{
    if (m_display.empty())
        return;
    const int column = sortState().activeColumn();
    if (column < 0)
        return;
    // With no active sort column, the restored order stays.
    sortRange(column, sortState().direction(column) == SortState::kAscending);
}

// ---- Row operations ------------------------------------------------------------

void FileListCore::OnRestoreFileList()
{
    if (!m_profile.ownsRecords)
        return;
    RebuildDisplay();
    // Filtering first leaves fewer rows to sort, in the same order.
    ApplyFileFilter();
    ResortItems();
    // The filter already selected row 0, but a sort moves that record; selecting row 0 again waits
    // until the sort ends.
    whenSorted(this, [this] {
        if (!m_display.empty())
            setSelectedRows({0}, 0);
    });
}

void FileListCore::OnClearList()
{
    FreeItems();
}

void FileListCore::OnMoveUp()
{
    const std::vector<int> selected = selectedRows();
    // Nothing moves when the parent row is selected, or when the top selected row is already the
    // first movable one.
    if (selected.empty() || GetItem(selected.front())->isParentRow())
        return;
    const int top = firstRowIsParent() ? 1 : 0;
    if (selected.front() <= top)
        return;
    const int current = m_selection->currentIndex().row();
    std::vector<FileListItem*> rows = m_display;
    std::vector<int> moved;
    moved.reserve(selected.size());
    int newCurrent = current;
    // Selected rows are walked top-down, so a block moves as a unit: with 3 and 4 selected, row 2
    // ends up at 4.
    for (int row : selected) {
        std::swap(rows[static_cast<std::size_t>(row)], rows[static_cast<std::size_t>(row - 1)]);
        moved.push_back(row - 1);
        if (row == current)
            newCurrent = row - 1;
        else if (row - 1 == current && newCurrent == current)
            newCurrent = row;
    }
    resetDisplay(std::move(rows));
    setSelectedRows(moved, newCurrent);
    Q_EMIT ensureVisibleRequested(moved.front());
}

void FileListCore::OnMoveDown()
{
    std::vector<int> selected = selectedRows();
    if (selected.empty() || selected.back() >= rowCount() - 1)
        return;
    bool keepParent = false;
    // The parent row stays in place; selected alone it blocks the move, and with others it stays
    // selected.
    if (GetItem(selected.front())->isParentRow()) {
        if (selected.size() == 1)
            return;
        selected.erase(selected.begin());
        keepParent = true;
    }
    const int current = m_selection->currentIndex().row();
    std::vector<FileListItem*> rows = m_display;
    std::vector<int> moved(selected.size());
    int newCurrent = current;
    // Walking bottom-up lets a block move down as a unit without overwriting its own rows.
    for (std::size_t k = selected.size(); k-- > 0;) {
        const int row = selected[k];
        std::swap(rows[static_cast<std::size_t>(row)], rows[static_cast<std::size_t>(row + 1)]);
        moved[k] = row + 1;
        if (row == current)
            newCurrent = row + 1;
        else if (row + 1 == current && newCurrent == current)
            newCurrent = row;
    }
    if (keepParent)
        moved.insert(moved.begin(), 0);
    resetDisplay(std::move(rows));
    setSelectedRows(moved, newCurrent);
    Q_EMIT ensureVisibleRequested(moved.back());
}

void FileListCore::OnRemoveFromList()
{
    std::vector<int> selected = selectedRows();
    if (selected.empty())
        return;
    // The parent row is never removed.
    if (GetItem(selected.front())->isParentRow()) {
        selected.erase(selected.begin());
        if (selected.empty())
            return;
    }
    const int anchor = selected.front();
    const int oldCount = rowCount();
    // Rows leave only the display; owned records stay in m_items, and RebuildDisplay shows them
    // again.
    removeRows(selected);
    const int newCount = rowCount();
    // The next row takes the selection. With rows 4 and 5 of 10 removed, row 4 is selected; with
    // rows 8 and 9 removed, the new last row, 7.
    int row = anchor + 1 >= oldCount ? anchor - 1 : anchor;
    if (row < 0 || row >= newCount)
        row = newCount - 1;  // no row there: the last row, when rows remain
    if (row >= 0) {
        setSelectedRows({row}, row);
        Q_EMIT ensureVisibleRequested(row);
    }
}

void FileListCore::OnSelectAll()
{
    if (m_display.empty())
        return;
    // The parent row is selected too.
    m_selection->select(QItemSelection(m_model->index(0, 0),
                                       m_model->index(rowCount() - 1, m_model->columnCount() - 1)),
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListCore::OnInvertSelection()
{
    if (m_display.empty())
        return;
    const std::vector<int> selected = selectedRows();
    std::vector<int> inverted;
    inverted.reserve(static_cast<std::size_t>(rowCount()) - selected.size());
    std::size_t k = 0;
    // Merges over the sorted selection; the current row stays where it is.
    for (int row = 0; row < rowCount(); ++row) {
        if (k < selected.size() && selected[k] == row)
            ++k;
        else
            inverted.push_back(row);
    }
    setSelectedRows(inverted, m_selection->currentIndex().row());
}

void FileListCore::OnSetRotation(const QString& degrees)
{
    // Only profiles that set rotation, and only the four right-angle texts, are accepted.
    if (!m_profile.setsRotation || !isRotationText(degrees))
        return;
    const std::vector<int> selected = selectedRows();
    if (selected.empty())
        return;
    for (int row : selected) {
        FileListItem* item = GetItem(row);
        // Folders keep their rotation.
        if (item && !item->isFolder())
            item->szRotation = degrees;
    }
    // Everything from the first to the last selected row is refreshed, unselected rows between
    // them included.
    m_model->rowsUpdated(selected.front(), selected.back());
}

// ---- Selection and counts -------------------------------------------------------

std::vector<int> FileListCore::selectedRows() const
{
    std::vector<int> rows;
    const QItemSelection selection = m_selection->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // Rows are sorted, unique and within range, as removeRows and rowsAsSelection need.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= rowCount(); }),
               rows.end());
    return rows;
}

// Counts a selected parent row too.
int FileListCore::GetSelectedFileCount() const { return static_cast<int>(selectedRows().size()); }

// The parent row is not a file and is not counted.
int FileListCore::GetFileCount() const { return rowCount() - (firstRowIsParent() ? 1 : 0); }

std::vector<int> FileListCore::GetAllIndices() const
{
    std::vector<int> rows(m_display.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    return rows;
}

std::vector<int> FileListCore::GetSelectedIndices() const { return selectedRows(); }

int FileListCore::firstSelectedFocusedRow() const
{
    const QModelIndex current = m_selection->currentIndex();
    // The focused row counts only when it is also selected; otherwise the answer is -1.
    if (!current.isValid() || !m_selection->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

void FileListCore::setSelectedRows(const std::vector<int>& rows, int current)
{
    std::vector<int> valid;
    valid.reserve(rows.size());
    for (int row : rows) {
        if (row >= 0 && row < rowCount())
            valid.push_back(row);
    }
    // Rows out of range are dropped; the rest are expected in ascending order.
    const QItemSelection selection = rowsAsSelection(*m_model, valid);
    // Clearing first keeps selecting many ranges linear: the model then has
    // no old selection to set the new one off against.
    m_selection->clearSelection();
    if (!selection.isEmpty())
        m_selection->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without changing the selection just made.
    if (current >= 0 && current < rowCount())
        m_selection->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
}

QStringList FileListCore::selectedPaths() const
{
    QStringList paths;
    // Paths come in row order, with a selected parent row's path included.
    for (int row : selectedRows())
        paths.append(GetItem(row)->pszFullPath);
    return paths;
}

}  // namespace tamvero::filelists
