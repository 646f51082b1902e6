/*
 * Each /proc/self/fd entry on Linux is a link for one open descriptor. The count is of links whose
 * target equals the file's canonical, symlink-resolved path.
 */
#include "support/opendescriptors.h"

#include <QDir>
#include <QFileInfo>

namespace tamvero::test {

int descriptorsOpenOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return 0;  // no such file
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(name)).symLinkTarget() == target)
            ++count;
    }
    return count;
}

}  // namespace tamvero::test
