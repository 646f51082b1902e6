#include "browser/direntries.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pathutil.h"

namespace tamvero::browser::detail {

bool forEachEntry(const QString& folder, const std::function<bool(const DirEntry&)>& visit,
                  const std::atomic<bool>* cancel)
{
    const QByteArray local = QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder);
    DIR* dir = ::opendir(local.constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (dirent* raw = ::readdir(dir)) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const char* name = raw->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat st {};
        if (::fstatat(fd, name, &st, 0) != 0)
            continue;  // vanished, no access or a dangling link
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            continue;
        DirEntry entry;
        entry.name = QFile::decodeName(name);
        entry.folder = S_ISDIR(st.st_mode);
        entry.size = entry.folder ? 0 : static_cast<quint64>(st.st_size);
        entry.modifiedMs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        entry.writable = (st.st_mode & S_IWUSR) != 0;
        entry.device = st.st_dev;
        entry.inode = st.st_ino;
        if (!visit(entry))
            break;
    }
    ::closedir(dir);
    return true;
}

bool fileIdentity(const QString& path, dev_t* device, ino_t* inode)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

filelists::FileListItemPtr makeEntryRecord(const QString& folder, const DirEntry& entry)
{
    using namespace filelists;
    auto item = std::make_unique<FileListItem>();
    item->pszFullPath = platform::joinPath(folder, entry.name);
    item->szFileName = entry.name;
    item->nFileSize = entry.size;
    quint32 attributes = 0;
    if (entry.folder)
        attributes |= kAttributeDirectory;
    if (entry.name.startsWith(u'.'))
        attributes |= kAttributeHidden;
    if (!entry.writable)
        attributes |= kAttributeReadOnly;
    item->dwAttributes = attributes != 0 ? attributes : kAttributeNormal;
    item->ftLastWrite = entry.modifiedMs;
    if (entry.folder)
        item->szRotation.clear();  // folders carry no rotation
    return item;
}

}  // namespace tamvero::browser::detail
