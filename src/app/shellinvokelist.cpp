#include "app/shellinvokelist.h"

#include <QFile>
#include <QFileInfo>

namespace tamvero::app {
namespace {

void setProblem(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

}  // namespace

bool isReadableShellInvokeList(const QString& path, QString* problem)
{
    if (path.isEmpty()) {
        setProblem(problem, QStringLiteral("no file list was given"));
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        setProblem(problem, QStringLiteral("the file list does not exist"));
        return false;
    }
    // QFileInfo follows symbolic links, so a link to a regular file passes
    // and a link to a FIFO or device does not.
    if (!info.isFile()) {
        setProblem(problem, QStringLiteral("the file list is not a regular file"));
        return false;
    }
    if (info.size() > kMaxShellInvokeListSize) {
        setProblem(problem, QStringLiteral("the file list is too large"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setProblem(problem, QStringLiteral("the file list cannot be read: ") + file.errorString());
        return false;
    }
    return true;
}

bool RegularFileListLoader::LoadShellInvokeFileList(const QString& path, QString* problem)
{
    return isReadableShellInvokeList(path, problem);
}

}  // namespace tamvero::app
