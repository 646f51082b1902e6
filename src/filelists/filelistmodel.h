#pragma once
// The table model of a file list: row i shows the record that element i of
// the list's display order points to; columns come from the list's profile.
// Texts are made when asked for, so a row costs one pointer.
#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "filelists/filelistitem.h"
#include "filelists/listprofile.h"

namespace tamvero::filelists {

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra roles.
    enum Role {
        ItemPointerRole = Qt::UserRole + 1,  // quintptr of the FileListItem
        FullPathRole,
    };
    // The decoration of a row's first column (an icon); widgets install it.
    // It receives the record after its type has been fetched.
    using DecorationProvider = std::function<QVariant(const FileListItem&)>;

    FileListModel(const ListProfile& profile, const std::vector<FileListItem*>& rows,
                  QObject* parent = nullptr);

    void setDecorationProvider(DecorationProvider provider) { m_decoration = std::move(provider); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Called by the list around changes of its display order.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }
    // Called by the list around rows added after the last one.
    void beginAppend(int first, int last) { beginInsertRows({}, first, last); }
    void endAppend() { endInsertRows(); }
    // Cells of these rows changed (all columns).
    void rowsUpdated(int first, int last);

private:
    const ListProfile& m_profile;
    const std::vector<FileListItem*>& m_rows;
    DecorationProvider m_decoration;
};

}  // namespace tamvero::filelists
