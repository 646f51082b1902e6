/*
 * Produces the shown text of list columns and sorts list rows by one column. SortKeys copies from
 * each record only what the sort needs (name, size, folder flag, and one text or number for the
 * column), so order() works on that copy and not on the records. order() collates the texts into
 * shared keys, stable-sorts with folders first, and answers the new order as positions. sortRows
 * writes that order back into the rows from `first` on. SortState keeps one direction per column
 * for a list class, and a click leaves only the clicked column with a direction.
 */
#include "filelists/sortkeys.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QHash>
#include <algorithm>
#include <numeric>
#include <optional>

#include "filelists/filetypes.h"
#include "platform/namecollation.h"
#include "platform/pathutil.h"
#include "platform/textconvert.h"

namespace tamvero::filelists {

namespace {

// The text of a column whose text a record holds as it is; empty for the
// others.
QString heldText(const FileListItem& item, ColumnContent content)
{
    switch (content) {
    case ColumnContent::Name:
        return item.szFileName;
    case ColumnContent::Rotation:
        return item.szRotation;
    case ColumnContent::PdfPages:
        return item.szPDFPages;
    case ColumnContent::PdfSecurity:
        return item.szPDFSecurity;
    case ColumnContent::PdfTitle:
        return item.szPDFTitle;
    case ColumnContent::PdfAuthor:
        return item.szPDFAuthor;
    case ColumnContent::PdfSubject:
        return item.szPDFSubject;
    case ColumnContent::PdfKeywords:
        return item.szPDFKeywords;
    default:
        return {};
    }
}

}  // namespace

QString columnText(FileListItem& item, ColumnContent content)
{
    // Size, Type, Modified and Location are derived when asked, and Type fills the record's type
    // name and icon first, which is why the item is not const; the other columns return the text
    // the record holds.
    switch (content) {
    case ColumnContent::Size:
        return platform::formatByteSize(item.nFileSize);
    case ColumnContent::Type:
        fetchTypeAndIcon(item);
        return item.szTypeName;
    case ColumnContent::Modified: {
        // Names starting with '.' show no modified time.
        if (item.szFileName.startsWith(u'.'))
            return {};
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(item.ftLastWrite), QLocale::ShortFormat);
    }
    case ColumnContent::Location:
        return item.location();
    default:
        return heldText(item, content);
    }
}

// Gives the pages column a numeric order: empty -3, unreadable "-" -2, protected "*" -1, then real
// counts ("12" gives 12); text that does not read as a number sorts as 0.
int pdfPagesSortValue(QStringView pagesText)
{
    if (pagesText.isEmpty())
        return -3;
    if (pagesText == u"-")
        return -2;
    if (pagesText == u"*")
        return -1;
    const platform::IntRead read = platform::readLeadingInt(pagesText);
    return read.ok() ? static_cast<int>(read.value) : 0;
}

int SortState::direction(int column) const
{
    // A column outside the profile's columns has no direction.
    if (column < 0 || column >= columnCount())
        return kNone;
    return m_directions[static_cast<std::size_t>(column)];
}

std::vector<int> SortState::click(int column)
{
    std::vector<int> cleared;
    if (column < 0 || column >= columnCount())
        return cleared;
    int& clicked = m_directions[static_cast<std::size_t>(column)];
    // Clicking cycles none to ascending, ascending to descending, descending back to ascending, so
    // a click never returns a column to none.
    clicked = clicked == kNone ? kAscending : (clicked == kAscending ? kDescending : kAscending);
    // Every other column that had a direction is cleared and its index returned, so after a click
    // only one column is active.
    for (int c = 0; c < columnCount(); ++c) {
        if (c != column && m_directions[static_cast<std::size_t>(c)] != kNone) {
            m_directions[static_cast<std::size_t>(c)] = kNone;
            cleared.push_back(c);
        }
    }
    return cleared;
}

int SortState::activeColumn() const
{
    // The first column with a direction, or -1 when none has one (after reset, say).
    for (int c = 0; c < columnCount(); ++c) {
        if (m_directions[static_cast<std::size_t>(c)] != kNone)
            return c;
    }
    return -1;
}

void SortState::reset() { std::fill(m_directions.begin(), m_directions.end(), kNone); }

namespace {

// Columns sorted by collated text; Rotation and PdfPages hold text but sort as numbers, and Size
// and Modified sort numerically too.
bool isTextColumn(ColumnContent content)
{
    switch (content) {
    case ColumnContent::Name:
    case ColumnContent::Type:
    case ColumnContent::Location:
    case ColumnContent::PdfSecurity:
    case ColumnContent::PdfTitle:
    case ColumnContent::PdfAuthor:
    case ColumnContent::PdfSubject:
    case ColumnContent::PdfKeywords:
        return true;
    default:
        return false;
    }
}

qint64 numberKey(const FileListItem& item, ColumnContent content)
{
    switch (content) {
    case ColumnContent::Modified:
        return item.ftLastWrite;
    case ColumnContent::Rotation:
        // Rotation sorts by the leading integer of its text.
        return platform::readLeadingInt(item.szRotation).value;
    case ColumnContent::PdfPages:
        return pdfPagesSortValue(item.szPDFPages);
    default:
        return 0;
    }
}

// Collation keys of a set of texts; equal texts share one key.
class KeyTable {
public:
    // Only a reference to the collator is kept, so the collator must outlive the table; in order()
    // it is declared before both tables.
    explicit KeyTable(const QCollator& collator) : m_collator(collator) {}
    int add(const QString& text)
    {
        // A text seen before gets its earlier index, so each distinct text is collated once: a
        // thousand rows of one type name share one key.
        const auto found = m_index.constFind(text);
        if (found != m_index.constEnd())
            return *found;
        const int index = static_cast<int>(m_keys.size());
        m_keys.push_back(m_collator.sortKey(text));
        m_index.insert(text, index);
        return index;
    }
    int compare(int a, int b) const
    {
        // Equal indices mean equal texts, so the key comparison is skipped.
        if (a == b)
            return 0;
        return m_keys[static_cast<std::size_t>(a)].compare(m_keys[static_cast<std::size_t>(b)]);
    }

private:
    const QCollator& m_collator;
    std::vector<QCollatorSortKey> m_keys;
    QHash<QString, int> m_index;
};

// Two overloads: signed for dates, rotations and page values, unsigned for sizes.
int sign(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
int sign(quint64 a, quint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

SortKeys::SortKeys(const std::vector<FileListItem*>& rows, std::size_t first, ColumnContent content)
    : m_content(content)
{
    // A `first` past the end leaves no rows, and order() then answers an empty vector.
    if (first >= rows.size())
        return;
    m_rows.reserve(rows.size() - first);
    for (std::size_t i = first; i < rows.size(); ++i)
        add(*rows[i]);
}

void SortKeys::add(const FileListItem& item)
{
    // Name, size and folder flag are kept for every column because sorting breaks ties by name and
    // size and always puts folders first.
    Row row{item.szFileName, {}, item.nFileSize, 0, item.isFolder(), false};
    if (m_content == ColumnContent::Type) {
        // A type is a matter of the name alone, so it can be looked up on
        // the sorting thread; volumes carry a type of their own.
        row.typeFromName = item.iIcon == -1;
        if (!row.typeFromName)
            row.text = item.szTypeName;
    } else if (m_content == ColumnContent::Location) {
        // The full path is kept; its parent folder is taken only when the key is built in textKey.
        row.text = item.pszFullPath;
    } else if (m_content != ColumnContent::Name && isTextColumn(m_content)) {
        row.text = heldText(item, m_content);
    } else if (m_content != ColumnContent::Name && m_content != ColumnContent::Size) {
        row.number = numberKey(item, m_content);
    }
    m_rows.push_back(std::move(row));
}

QString SortKeys::textKey(const Row& row) const
{
    if (m_content == ColumnContent::Location)
        return platform::parentFolder(row.text);
    if (row.typeFromName) {
        FileTypeTable& types = FileTypeTable::instance();
        return types.typeName(types.indexFor(row.name, row.folder));
    }
    return row.text;
}

std::vector<int> SortKeys::order(bool ascending, const std::atomic<bool>* cancel) const
{
    // A null `cancel` means the sort cannot be cancelled; the flag is only polled, hence the
    // relaxed load.
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const std::size_t n = m_rows.size();
    const ColumnContent content = m_content;

    const QCollator collator = platform::nameCollator();
    KeyTable names(collator);
    std::optional<KeyTable> texts;
    // Name sorts on the name keys, so a second key table is built only for the other text columns.
    if (content != ColumnContent::Name && isTextColumn(content))
        texts.emplace(collator);

    struct Entry {
        int position;
        int nameKey;
        int textKey;
        bool folder;
        quint64 size;
        qint64 number;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    constexpr std::size_t kRowsBetweenLooks = 1024;  // rows between two looks at `cancel`
    for (std::size_t i = 0; i < n; ++i) {
        // The flag is checked once every 1024 rows; a cancelled sort answers an empty vector, and
        // sortRows then leaves the rows as they were.
        if (i % kRowsBetweenLooks == 0 && cancelled())
            return {};
        const Row& row = m_rows[i];
        // `position` is the row's index in m_rows, which is what the answer is made of.
        Entry e{static_cast<int>(i), names.add(row.name), -1, row.folder, row.size, row.number};
        if (texts)
            e.textKey = texts->add(textKey(row));
        entries.push_back(e);
    }

    const auto keyCompare = [&](const Entry& a, const Entry& b) {
        switch (content) {
        case ColumnContent::Name:
            return names.compare(a.nameKey, b.nameKey);
        case ColumnContent::Size:
            return sign(a.size, b.size);
        default:
            return texts ? texts->compare(a.textKey, b.textKey) : sign(a.number, b.number);
        }
    };
    const auto before = [&](const Entry& a, const Entry& b) {
        // Folders come before files in both directions.
        if (a.folder != b.folder)
            return a.folder;
        const int c = keyCompare(a, b);
        // The direction applies only to the column's own comparison, not to the folder split or
        // the tie-breaks.
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        // Ties are broken by ascending size for Name and by ascending name otherwise, and
        // stable_sort keeps the original order of rows still equal.
        if (content == ColumnContent::Name)
            return a.size < b.size;
        return names.compare(a.nameKey, b.nameKey) < 0;
    };
    if (cancelled())
        return {};
    std::stable_sort(entries.begin(), entries.end(), before);
    if (cancelled())
        return {};
    std::vector<int> positions;
    positions.reserve(n);
    for (const Entry& e : entries)
        positions.push_back(e.position);
    return positions;
}

void sortRows(std::vector<FileListItem*>& rows, std::size_t first, ColumnContent content,
              bool ascending, const std::atomic<bool>* cancel)
{
    if (first >= rows.size() || rows.size() - first < 2)
        return;
    const std::vector<int> positions = SortKeys(rows, first, content).order(ascending, cancel);
    // The positions count from `first`, so the slice is copied before it is overwritten: with
    // first 2 and positions {1, 0}, rows[2] takes the old rows[3] and rows[3] the old rows[2].
    const std::vector<FileListItem*> before(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
    for (std::size_t i = 0; i < positions.size(); ++i)
        rows[first + i] = before[static_cast<std::size_t>(positions[i])];
}

}  // namespace tamvero::filelists
