#pragma once
// The core of a drag-and-drop file list, shared by all of them: the record
// store, the display order, the selection, and every operation on rows that
// needs no window (batches of additions, sorting, filtering, moving,
// removing, restoring, clearing, rotation, counts and index lists).
//
// Records live in the store in adding order, each at a fixed address, from
// the batch that added them until the list is cleared or destroyed; rows
// come and go only in the display order, so removed rows come back with
// "Restore". A list that borrows its records (ownsRecords false in its
// profile) holds only the display order of another list's records.
//
// Sorting many rows runs on a worker thread (see SortItems); the records
// themselves are read only on the GUI thread. Records are freed on a worker
// thread when a list is cleared or destroyed.
//
// GUI thread only, except FileBatchLoader work that has not been committed.
#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "filelists/backgroundsort.h"
#include "filelists/filefilter.h"
#include "filelists/filelistitem.h"
#include "filelists/filelistmodel.h"
#include "filelists/listprofile.h"

namespace tamvero::filelists {

class FileListCore : public QObject {
    Q_OBJECT
public:
    explicit FileListCore(const ListProfile& profile, QObject* parent = nullptr);
    ~FileListCore() override;

    const ListProfile& profile() const { return m_profile; }
    FileListModel* model() const { return m_model; }
    QItemSelectionModel* selectionModel() const { return m_selection; }
    SortState& sortState() const { return *m_profile.sortState; }

    // ---- Store -------------------------------------------------------------
    // Records in the store (removed rows included), m_nItemCount.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int rowCount() const { return static_cast<int>(m_display.size()); }
    // The record a row shows; nullptr for a row that does not exist.
    FileListItem* GetItem(int row) const;
    // The display order itself (row i shows element i).
    const std::vector<FileListItem*>& GetItemPointers() const { return m_display; }

    // One batch of additions: the records join the store in order, their
    // rows appear after the visible ones, then the filter applies (which
    // selects the first row). A batch that adds nothing still re-applies
    // the filter to the visible rows.
    void commitBatch(FileListItems records);
    // For lists that borrow records: the rows, replacing every row.
    void setBorrowedRows(std::vector<FileListItem*> rows);
    // For lists that borrow records: these rows join after the last one;
    // the selection and the current row stay where they are.
    void appendBorrowedRows(const std::vector<FileListItem*>& rows);
    // All records back in the display in adding order (no filter, no sort).
    void RebuildDisplay();
    // Frees every record and empties the display.
    void FreeItems();
    // Changes whenever the records of the rows may be freed: the rows are
    // replaced (setBorrowedRows) or the records freed (FreeItems). Who
    // keeps row records across turns of the event loop checks it.
    quint64 recordGeneration() const { return m_recordGeneration; }

    // ---- Filter ------------------------------------------------------------
    const FilterChoices& filterChoices() const { return m_filter; }
    // Takes the user's choices (the fixed PDF filter of PDF-only lists
    // stays) and restores the list, which sorts and filters again.
    void setFilterChoices(const FilterChoices& choices);
    bool IsFilteredOut(int row) const;
    QString GetEnabledExtensions() const { return m_filter.GetEnabledExtensions(); }
    void ApplyFileFilter();

    // ---- Sorting -----------------------------------------------------------
    // A click on a column header (or its sort command): nothing with fewer
    // than two rows; otherwise the column's direction turns, sortArrowChanged
    // tells the header at once, and the rows are sorted.
    //
    // A few thousand rows are sorted at once. More are sorted on a worker
    // thread (isSorting() meanwhile), so that the window keeps answering:
    // the rows keep their order until the new one is ready, then take it,
    // with the selection and the current row staying with their records.
    // Rows added meanwhile follow the sorted ones, rows removed meanwhile
    // stay out; replacing the rows (reorderRows, setBorrowedRows,
    // RebuildDisplay, FreeItems) drops the sort.
    void SortItems(int column);
    // Sorts again by the column in force without changing any direction
    // (at once or on a worker, as SortItems).
    void ResortItems();
    // Replaces the display order by `rows`; the selection and the current
    // row stay with their records.
    void reorderRows(std::vector<FileListItem*> rows);
    // A sort runs (its keys being taken, or on a worker thread); the rows
    // have their old order.
    bool isSorting() const { return m_keyTaking.has_value() || m_sort.isRunning(); }
    // Runs `then` once no sort runs: at once when none does, else when the
    // rows have taken their new order or the sort was dropped. Nothing runs
    // once `context` has been destroyed.
    void whenSorted(QObject* context, std::function<void()> then);
    // Sorts of this many rows or more run on a worker thread (tests: 0
    // sends every sort there).
    void setBackgroundSortFrom(std::size_t rows) { m_backgroundSortFrom = rows; }

    // ---- Row operations (the list commands) --------------------------------
    void OnRestoreFileList();
    void OnClearList();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemoveFromList();
    void OnSelectAll();
    void OnInvertSelection();
    // Sets "0", "90", "180" or "270" on the selected file rows (folders keep theirs).
    void OnSetRotation(const QString& degrees);

    // ---- Selection and counts ----------------------------------------------
    std::vector<int> selectedRows() const;  // ascending
    int GetSelectedFileCount() const;
    // Rows, one less when the first row is a parent-folder row.
    int GetFileCount() const;
    std::vector<int> GetAllIndices() const;
    std::vector<int> GetSelectedIndices() const;
    // The first row that is both selected and current, or -1.
    int firstSelectedFocusedRow() const;
    // Selects exactly these rows (ascending) and makes `current` the current row.
    void setSelectedRows(const std::vector<int>& rows, int current);
    // Full paths of the selected rows in row order.
    QStringList selectedPaths() const;

Q_SIGNALS:
    // The header arrow of a column: 0 up (ascending), 1 down (descending), -1 none.
    void sortArrowChanged(int column, int image);
    // Rows or records came or went (counts for the status bar).
    void rowsChanged();
    // A row the view should scroll to.
    void ensureVisibleRequested(int row);
    // A sort on a worker thread started (true) or ended (false): the views
    // show the wait cursor meanwhile.
    void sortingChanged(bool sorting);

private:
    bool firstRowIsParent() const;
    void resetDisplay(std::vector<FileListItem*> rows);
    void removeRows(const std::vector<int>& ascendingRows);
    void sortRange(int column, bool ascending);
    // The rows take this order, the selection and the current row staying
    // with their records.
    void applyOrder(std::vector<FileListItem*> rows);
    // Takes the keys of the next rows of the sort bound for the worker, for
    // a few milliseconds; hands them over once all are taken.
    void takeSomeKeys();
    // A worker's result: rows[first..] of the display as it was at
    // `version`, in sorted order.
    void takeSortedRows(const std::vector<FileListItem*>& sorted, quint64 version);
    void dropSort();
    void runWhenSorted();

    const ListProfile& m_profile;
    FileListItems m_items;                 // owned records in adding order
    std::vector<FileListItem*> m_display;  // row order
    quint64 m_displayVersion = 0;          // counts the changes of m_display
    quint64 m_recordGeneration = 0;
    FilterChoices m_filter;
    FileListModel* m_model;
    QItemSelectionModel* m_selection;
    // A sort bound for the worker whose keys are being taken from the
    // records, in turns of the event loop so that none is long.
    struct KeyTaking {
        std::vector<FileListItem*> rows;  // the rows to sort, as shown when it began
        SortKeys keys;
        bool ascending;
        quint64 version;
    };
    std::optional<KeyTaking> m_keyTaking;
    QTimer m_takeKeys;
    BackgroundSort m_sort{this};
    std::size_t m_backgroundSortFrom;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_whenSorted;
};

}  // namespace tamvero::filelists
