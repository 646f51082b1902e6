#pragma once
// What a list column shows, and sorting rows by it.
//
// Every list sorts the same way: folders before files in both directions;
// rows whose keys differ go by the key in the column's direction; rows with
// equal keys go by name ascending whatever the direction (on the name column:
// smaller size first); rows equal in all of that keep their order. Texts
// compare by platform::nameCollator(); the collation key of each row is
// computed once per sort.
#include <QStringView>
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

// Sorts rows[first..] by the column's content; ascending or descending.
// Sorting by type fetches the type of rows that have none yet.
void sortRows(std::vector<FileListItem*>& rows, std::size_t first, ColumnContent content,
              bool ascending);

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
