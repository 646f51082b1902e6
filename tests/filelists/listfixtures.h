/*
 * Builds FileListItem records in memory from short specs, so list tests need no files on disk.
 * record fills one item and records turns a braced list of specs into the owned item list, keeping
 * the given order.
 */
#pragma once
// Records made in memory for list tests.
#include <QString>
#include <memory>

#include "filelists/filelistitem.h"

namespace tamvero::filelists::test {

struct RecordSpec {
    // Only the name is required. The rest default to zero size, not a folder, empty pages,
    // rotation text "0" and folder /data, so RecordSpec{"a.pdf", 10} becomes /data/a.pdf with 10
    // bytes.
    RecordSpec(QString n, quint64 s = 0, bool f = false, QString p = {}, qint64 m = 0,
               QString r = QStringLiteral("0"), QString folder_ = QStringLiteral("/data"))
        : name(std::move(n)), size(s), folder(f), pages(std::move(p)), modified(m), rotation(std::move(r)),
          folderPath(std::move(folder_))
    {
    }
    QString name;
    quint64 size;
    bool folder;
    QString pages;
    qint64 modified;
    QString rotation;
    QString folderPath;
};

inline FileListItemPtr record(const RecordSpec& spec)
{
    auto item = std::make_unique<FileListItem>();
    item->szFileName = spec.name;
    item->pszFullPath = spec.folderPath + u'/' + spec.name;
    item->nFileSize = spec.size;
    item->dwAttributes = spec.folder ? kAttributeDirectory : kAttributeNormal;
    item->ftLastWrite = spec.modified;
    item->szRotation = spec.rotation;
    item->szPDFPages = spec.pages;
    return item;
}

inline FileListItems records(std::initializer_list<RecordSpec> specs)
{
    FileListItems out;
    for (const RecordSpec& spec : specs)
        out.push_back(record(spec));
    return out;
}

}  // namespace tamvero::filelists::test
