/*
 * Presents a list's display order as a Qt table. The model keeps a reference to the list's vector
 * of row pointers and makes each cell's text from the row's record whenever data() asks for it.
 * The owning list has to bracket every change of that vector: beginChange/endChange around a
 * reordering or replacement, beginAppend/endAppend around rows added at the end.
 */
#include "filelists/filelistmodel.h"

#include "filelists/filetypes.h"

namespace tamvero::filelists {

// Both references are kept, so the profile and the row vector must outlive the model.
FileListModel::FileListModel(const ListProfile& profile, const std::vector<FileListItem*>& rows,
                             QObject* parent)
    : QAbstractTableModel(parent), m_profile(profile), m_rows(rows)
{
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_profile.columnCount();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows or columns give an empty QVariant rather than reading past m_rows or the
    // profile's columns.
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_rows.size() ||
        index.column() < 0 || index.column() >= m_profile.columnCount())
        return {};
    FileListItem& item = *m_rows[static_cast<std::size_t>(index.row())];
    const ColumnSpec& column = m_profile.columns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Rows without a time of their own (volumes, the parent row) carry
        // zero, which shows as no date rather than the start of 1970.
        if (column.content == ColumnContent::Modified && item.ftLastWrite == 0)
            return QString();
        return columnText(item, column.content);
    case Qt::ToolTipRole:
        return index.column() == 0 ? item.pszFullPath : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::DecorationRole:
        if (index.column() != 0 || !m_decoration)
            return {};
        // The type is fetched first, so the provider always sees a record whose iIcon and
        // szTypeName are set. This changes the record even though data() is const, since rows are
        // non-const pointers.
        fetchTypeAndIcon(item);
        return m_decoration(item);
    case ItemPointerRole:
        // The record's address as an integer lets views and drag code get back to the record. It
        // stays meaningful only while that record is not freed.
        return QVariant::fromValue(reinterpret_cast<quintptr>(&item));
    case FullPathRole:
        return item.pszFullPath;
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_profile.columnCount())
        return {};
    const ColumnSpec& column = m_profile.columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is enabled, selectable and draggable. None is editable, and rows never have
    // children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void FileListModel::rowsUpdated(int first, int last)
{
    // An empty range (first 3, last 2) or an empty list emits nothing, so index() is never asked
    // for a row that does not exist.
    if (first > last || m_rows.empty())
        return;
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

}  // namespace tamvero::filelists
