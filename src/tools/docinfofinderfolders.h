#pragma once
// The rules of the finder's folder list: what the folder edit accepts, when
// two entries name the same folder, and how a row's record is made (a folder,
// or the root of a mounted volume).
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

#include "filelists/filelistitem.h"
#include "platform/shellservices.h"

namespace tamvero::tools {

// The folder a text in the folder edit names, or nullopt: white space
// trimmed at both ends; empty, relative, or holding a double quote or one of
// < > | ? fails; "." and ".." parts are resolved and separators at the end
// dropped; the result must be an existing folder.
std::optional<QString> CheckFolderEntry(const QString& text);

// The form in which folder paths are compared: "." and ".." resolved,
// doubled and closing "/" removed ("/" stays "/"). Comparison is then
// case-sensitive, as the file system is.
QString folderKey(QStringView path);
bool isSameFolder(QStringView a, QStringView b);

// The volume whose mount point is that folder, if any.
std::optional<platform::VolumeInfo> volumeAt(QStringView path,
                                             const std::vector<platform::VolumeInfo>& volumes);

// The record of a folder-list row for `path`, or nullptr when it names no
// folder that can be listed. A volume's mount point (recognised by the volume
// list, not by the path's length) gives a drive row: its display name, no
// modification time. Rows are named by their full path (the Name column
// shows, sorts and type-ahead searches the path).
filelists::FileListItemPtr makeFolderRow(const QString& path,
                                         const std::vector<platform::VolumeInfo>& volumes);

// The first listed folder that no longer names an existing folder, or -1.
int firstInaccessibleFolder(const QStringList& folders);

}  // namespace tamvero::tools
