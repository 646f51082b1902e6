#pragma once
// What a list column shows, and sorting rows by it.
//
// Every list sorts the same way: folders before files in both directions;
// rows whose keys differ go by the key in the column's direction; rows with
// equal keys go by name ascending whatever the direction (on the name column:
// smaller size first); rows equal in all of that keep their order. Texts
// compare by platform::nameCollator(); the collation key of each row is
// computed once per sort.
//
// A sort has two steps: its keys are taken from the records on the thread
// that owns them (SortKeys, cheap: texts are shared, not copied), then the
// keys are put in order on any thread (SortKeys::order, where the time goes).
#include <QString>
#include <QStringView>
#include <atomic>
#include <vector>

#include "filelists/filelistitem.h"

namespace tamvero::filelists {

enum class ColumnContent {
    Name,
    Size,
    Type,
    Modified,
    Rotation,
    Location,
    PdfPages,
    PdfSecurity,
    PdfTitle,
    PdfAuthor,
    PdfSubject,
    PdfKeywords,
};

// The sort value of a pages text: "" -3, "-" -2, "*" -1, else its number
// (leading digits, 0 when none), so that non-PDF rows come first, then
// unreadable, then protected, then the page counts in numeric order.
int pdfPagesSortValue(QStringView pagesText);

// The text a cell of the column shows, which is also the sort key of the
// text columns. The type column fetches the row's type when it has none yet.
QString columnText(FileListItem& item, ColumnContent content);

// The keys of rows[first..] for sorting by one column: a copy that no
// longer reads the records, so that it can be sorted on another thread
// while the records change (PDF columns arriving, types being fetched).
class SortKeys {
public:
    explicit SortKeys(ColumnContent content) : m_content(content) {}
    SortKeys(const std::vector<FileListItem*>& rows, std::size_t first, ColumnContent content);

    void reserve(std::size_t rows) { m_rows.reserve(rows); }
    // Takes the keys of the next row (position size()).
    void add(const FileListItem& item);
    std::size_t size() const { return m_rows.size(); }
    // The rows' positions (0 is rows[first]) in sorted order, ascending or
    // descending. Empty when `cancel` was set before it was done.
    std::vector<int> order(bool ascending, const std::atomic<bool>* cancel = nullptr) const;

private:
    struct Row {
        QString name;
        // Text columns: the text; Location: the full path; Type: the type
        // name when the record has fetched it, else empty (typeFromName).
        QString text;
        quint64 size = 0;
        qint64 number = 0;
        bool folder = false;
        bool typeFromName = false;
    };
    QString textKey(const Row& row) const;

    ColumnContent m_content;
    std::vector<Row> m_rows;
};

// Sorts rows[first..] by the column's content; ascending or descending.
// Leaves the rows as they were when `cancel` is set before it is done.
void sortRows(std::vector<FileListItem*>& rows, std::size_t first, ColumnContent content,
              bool ascending, const std::atomic<bool>* cancel = nullptr);

// Sort directions, one per column: -1 not sorted, 1 ascending, 0 descending.
// One object per list class, shared by every list of that class for the
// life of the process.
class SortState {
public:
    static constexpr int kNone = -1;
    static constexpr int kAscending = 1;
    static constexpr int kDescending = 0;

    explicit SortState(int columns) : m_directions(static_cast<std::size_t>(columns), kNone) {}

    int columnCount() const { return static_cast<int>(m_directions.size()); }
    int direction(int column) const;
    // A click on a column: from none it becomes ascending, otherwise it
    // flips; every other sorted column becomes unsorted. Answers the columns
    // that lost their direction.
    std::vector<int> click(int column);
    // The first sorted column in column order, or -1.
    int activeColumn() const;
    void reset();

private:
    std::vector<int> m_directions;
};

}  // namespace tamvero::filelists
