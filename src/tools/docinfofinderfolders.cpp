/*
 * Checks and normalises folder paths for the finder's folder list and builds the list rows for
 * them. CheckFolderEntry and firstInaccessibleFolder both compare and test paths in the form
 * folderKey produces, so entries that differ only by "." or ".." parts or trailing separators
 * count as one folder. makeFolderRow first asks volumeAt whether the cleaned path is a mount
 * point, and otherwise builds an ordinary folder row.
 */
#include "tools/docinfofinderfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace tamvero::tools {

namespace {
// Stricter than an existence test: opendir fails when the folder exists but its entries cannot be
// read, so such a folder gives no row.
bool canList(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}
}  // namespace

std::optional<QString> CheckFolderEntry(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !QDir::isAbsolutePath(trimmed))
        return std::nullopt;
    // The characters are checked on the trimmed text before cleaning, so a refused character
    // anywhere in the entry refuses it.
    for (const QChar c : trimmed) {
        if (c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'?')
            return std::nullopt;
    }
    // For example "  /home/a/../b/ " is trimmed, then cleaned to "/home/b", and that form is what
    // is returned and shown.
    const QString folder = folderKey(trimmed);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

QString folderKey(QStringView path)
{
    // An empty path stays empty rather than going through cleanPath, so callers can test the key
    // with isEmpty.
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(path.toString());
}

bool isSameFolder(QStringView a, QStringView b) { return folderKey(a) == folderKey(b); }

std::optional<platform::VolumeInfo> volumeAt(QStringView path,
                                             const std::vector<platform::VolumeInfo>& volumes)
{
    const QString key = folderKey(path);
    // Both sides are cleaned before comparing, so the first volume in list order whose root
    // matches wins.
    for (const platform::VolumeInfo& volume : volumes) {
        if (folderKey(volume.rootPath) == key)
            return volume;
    }
    return std::nullopt;
}

filelists::FileListItemPtr makeFolderRow(const QString& path,
                                         const std::vector<platform::VolumeInfo>& volumes)
{
    const QString folder = folderKey(path);
    if (folder.isEmpty() || !canList(folder))
        return nullptr;
    // The drive row takes its names from the volume's rootPath as the list gives it, not from the
    // cleaned path.
    if (const auto volume = volumeAt(folder, volumes)) {
        auto row = std::make_unique<filelists::FileListItem>();
        row->pszFullPath = volume->rootPath;
        row->szFileName = volume->rootPath;
        row->dwAttributes = filelists::kAttributeDirectory;
        row->ftLastWrite = 0;
        row->iIcon = -1;
        return row;
    }
    // makeFileListItem may fail or describe something that is not a folder; both give nullptr,
    // like an unlistable path.
    filelists::FileListItemPtr row = filelists::makeFileListItem(folder);
    if (!row || !row->isFolder())
        return nullptr;
    row->szFileName = row->pszFullPath;
    row->dwAttributes = filelists::kAttributeDirectory;
    return row;
}

int firstInaccessibleFolder(const QStringList& folders)
{
    for (int i = 0; i < folders.size(); ++i) {
        const QString& folder = folders.at(i);
        // The empty test comes first because folderKey of an empty entry is empty. The answer is
        // the index of the first bad entry, so the caller can name it; an empty list answers -1.
        if (folder.isEmpty() || !QFileInfo(folderKey(folder)).isDir())
            return i;
    }
    return -1;
}

}  // namespace tamvero::tools
