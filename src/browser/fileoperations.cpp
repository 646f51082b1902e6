/*
 * Renames an entry within one folder without ever replacing an existing one. It tries the kernel's
 * no-replace rename first. Where that is not supported, it uses a hard link plus unlink for
 * non-folders, or a check followed by a plain rename for folders. A failure is then sorted into
 * "old entry gone" or "refused" by looking at the old path again.
 */
#include "browser/fileoperations.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pathutil.h"

namespace tamvero::browser {

RenameOutcome renameEntry(const QString& folder, const QString& oldName, const QString& newName)
{
    RenameOutcome outcome;
    // Bad names or no folder give the default outcome, Refused, without touching the disk.
    if (!platform::isPlainFileName(oldName) || !platform::isPlainFileName(newName) || folder.isEmpty())
        return outcome;
    const QString oldPath = platform::joinPath(folder, oldName);
    const QString newPath = platform::joinPath(folder, newName);
    const QByteArray from = QFile::encodeName(oldPath);
    const QByteArray to = QFile::encodeName(newPath);
    int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS is taken as the file system or kernel lacking RENAME_NOREPLACE; any other
    // error skips the fallbacks and goes straight to the classification below.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link cannot
        // replace either; folders (which cannot be linked) fall back to a
        // check just before a plain rename.
        struct stat st {};
        if (::lstat(from.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            rc = ::link(from.constData(), to.constData());
            // If the old name cannot be removed, the new link is dropped again so the entry is not
            // left under both names.
            if (rc == 0 && ::unlink(from.constData()) != 0) {
                ::unlink(to.constData());
                rc = -1;
            }
        } else if (::lstat(to.constData(), &st) == 0) {
            // A taken name is reported as EEXIST, which the classification below turns into
            // Refused.
            errno = EEXIST;
            rc = -1;
        } else {
            rc = ::rename(from.constData(), to.constData());
        }
    }
    if (rc == 0) {
        outcome.result = RenameResult::Renamed;
        outcome.newPath = newPath;
        return outcome;
    }
    // errno is saved before the lstat below can overwrite it.
    const int error = errno;
    struct stat st {};
    const bool oldGone = ::lstat(from.constData(), &st) != 0;
    // NotAccessible needs both a missing-path error and an old path that no longer exists; e.g.
    // EEXIST for a taken name, or ENOENT while the old entry is still there, gives Refused.
    outcome.result = (error == ENOENT || error == ENOTDIR) && oldGone ? RenameResult::NotAccessible
                                                                      : RenameResult::Refused;
    return outcome;
}

}  // namespace tamvero::browser
