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
#include "platform/textconvert.h"

namespace tamvero::filelists {

QString columnText(FileListItem& item, ColumnContent content)
{
    switch (content) {
    case ColumnContent::Name:
        return item.szFileName;
    case ColumnContent::Size:
        return platform::formatByteSize(item.nFileSize);
    case ColumnContent::Type:
        fetchTypeAndIcon(item);
        return item.szTypeName;
    case ColumnContent::Modified: {
        if (item.szFileName.startsWith(u'.'))
            return {};
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(item.ftLastWrite), QLocale::ShortFormat);
    }
    case ColumnContent::Rotation:
        return item.szRotation;
    case ColumnContent::Location:
        return item.location();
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
    }
    return {};
}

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
    clicked = clicked == kNone ? kAscending : (clicked == kAscending ? kDescending : kAscending);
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
    for (int c = 0; c < columnCount(); ++c) {
        if (m_directions[static_cast<std::size_t>(c)] != kNone)
            return c;
    }
    return -1;
}

void SortState::reset() { std::fill(m_directions.begin(), m_directions.end(), kNone); }

namespace {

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
    explicit KeyTable(const QCollator& collator) : m_collator(collator) {}
    int add(const QString& text)
    {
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
        if (a == b)
            return 0;
        return m_keys[static_cast<std::size_t>(a)].compare(m_keys[static_cast<std::size_t>(b)]);
    }

private:
    const QCollator& m_collator;
    std::vector<QCollatorSortKey> m_keys;
    QHash<QString, int> m_index;
};

int sign(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
int sign(quint64 a, quint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

void sortRows(std::vector<FileListItem*>& rows, std::size_t first, ColumnContent content,
              bool ascending)
{
    if (first >= rows.size() || rows.size() - first < 2)
        return;
    const std::size_t n = rows.size() - first;

    const QCollator collator = platform::nameCollator();
    KeyTable names(collator);
    std::optional<KeyTable> texts;
    if (content != ColumnContent::Name && isTextColumn(content))
        texts.emplace(collator);

    struct Entry {
        FileListItem* item;
        qint64 number;
        int nameKey;
        int textKey;
        bool folder;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t i = first; i < rows.size(); ++i) {
        FileListItem* item = rows[i];
        Entry e{item, 0, names.add(item->szFileName), -1, item->isFolder()};
        if (texts)
            e.textKey = texts->add(columnText(*item, content));
        else if (content != ColumnContent::Name && content != ColumnContent::Size)
            e.number = numberKey(*item, content);
        entries.push_back(e);
    }

    const auto keyCompare = [&](const Entry& a, const Entry& b) {
        switch (content) {
        case ColumnContent::Name:
            return names.compare(a.nameKey, b.nameKey);
        case ColumnContent::Size:
            return sign(a.item->nFileSize, b.item->nFileSize);
        default:
            return texts ? texts->compare(a.textKey, b.textKey) : sign(a.number, b.number);
        }
    };
    const auto before = [&](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        const int c = keyCompare(a, b);
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        if (content == ColumnContent::Name)
            return a.item->nFileSize < b.item->nFileSize;
        return names.compare(a.nameKey, b.nameKey) < 0;
    };
    std::stable_sort(entries.begin(), entries.end(), before);
    for (std::size_t i = 0; i < n; ++i)
        rows[first + i] = entries[i].item;
}

}  // namespace tamvero::filelists
