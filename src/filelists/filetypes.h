#pragma once
// The file types that list rows show: one entry per extension key (plus one
// for folders), with the type's name. A record's iIcon is the index of its
// entry, so the icon and type name of a row are fetched once per record and
// looked up once per type; widgets map the index to an icon.
#include <QString>

#include "filelists/filelistitem.h"

namespace tamvero::filelists {

class FileTypeTable {
public:
    // The entry of folders; always index 0.
    static constexpr int kFolderIndex = 0;

    // The program-wide table. Thread-safe.
    static FileTypeTable& instance();

    // The entry index for a file name (by its extension key) or a folder.
    int indexFor(QStringView fileName, bool folder);
    QString typeName(int index) const;
    // A name with the entry's extension ("x.pdf"), from which an icon can be
    // looked up; empty for folders and names without extension.
    QString sampleName(int index) const;
    int count() const;

private:
    FileTypeTable();
    struct Impl;
    Impl* m_impl;  // lives as long as the process
};

// Fetches the icon index and type name of a record when they are not
// fetched yet (iIcon == -1). The one way every list fetches them: rows that
// are painted, the Type column and sorting by type all come here.
void fetchTypeAndIcon(FileListItem& item);

}  // namespace tamvero::filelists
