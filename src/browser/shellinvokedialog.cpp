#include "browser/shellinvokedialog.h"

#include "platform/pathutil.h"
#include "sysfile/unixfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvero::browser {

namespace {

const QByteArray kBuildingModeMarker = QByteArrayLiteral("<Building Mode>");
const QByteArray kCurrentFolderMarker = QByteArrayLiteral("<Current Folder>");
const QByteArray kDestinationMarker = QByteArrayLiteral("<Destination PDF File>");
const QByteArray kFilesMarker = QByteArrayLiteral("<Current Selected Files>");

// Longest line taken as a value or name; longer lines are refused whole.
constexpr qsizetype kMaxLineBytes = 4096;

// Splits text into the lines that end in CR LF. A line with a lone CR or LF,
// a NUL, or a last piece without CR LF ends the list.
QList<QByteArray> completeLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != '\r' && text[end] != '\n' && text[end] != '\0')
            ++end;
        if (end + 1 >= size || text[end] != '\r' || text[end + 1] != '\n')
            break;
        lines.append(text.mid(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The names the file-manager extension gives its lists: "tamextshl-" and a
// unique part, ending in ".out".
bool isHandOffListName(const QByteArray& path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name.startsWith("tamextshl-") && name.endsWith(".out") && name.size() > 14;
}

// Removes a list the extension wrote once it has been read: it names the
// user's files and has no use after this. Only the file that was read goes
// (not one that took its name meanwhile), and only under the extension's own
// list names, so that a file given by hand on the command line stays.
void removeReadList(const QByteArray& path, const struct stat& read)
{
    if (isHandOffListName(path) && sysfile::identityOfEntry(path.constData()) == sysfile::identityOf(read))
        ::unlink(path.constData());
}

bool hasDotComponent(QStringView path)
{
    for (const auto& part : path.split(u'/'))
        if (part == u"." || part == u"..")
            return true;
    return false;
}

}  // namespace

bool CShellInvokeDialog::LoadShellInvokeFileList(QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    const QByteArray native = QFile::encodeName(m_listPath);
    if (native.isEmpty())
        return fail(QStringLiteral("no list file named"));
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    struct stat st {};
    QByteArray text;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    if (ok && st.st_uid != ::geteuid()) {
        ::close(fd);
        return fail(QStringLiteral("the file belongs to another user"));
    }
    if (ok && st.st_size > kMaxShellInvokeListBytes) {
        ::close(fd);
        return fail(QStringLiteral("the file is too large"));
    }
    // Read up to the cap (plus one byte to notice growth).
    while (ok && text.size() <= kMaxShellInvokeListBytes) {
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        else if (got == 0)
            break;
        else
            text.append(buffer, qsizetype(got));
    }
    ::close(fd);
    if (!ok)
        return fail(QStringLiteral("the file cannot be read"));
    if (text.size() > kMaxShellInvokeListBytes)
        return fail(QStringLiteral("the file is too large"));
    removeReadList(native, st);
    ReadShellInvokeText(text);
    if (!m_refusal.isEmpty())
        return fail(m_refusal);
    return true;
}

void CShellInvokeDialog::refuse(const QString& why)
{
    if (m_refused++ == 0)
        m_refusal = why;
}

void CShellInvokeDialog::ReadShellInvokeText(const QByteArray& text)
{
    m_fileNames.clear();
    m_currentFolder.clear();
    m_buildingMode.clear();
    m_destinationPDFFile.clear();
    m_refused = 0;
    m_refusal.clear();

    const QList<QByteArray> lines = completeLines(text);
    // Values are read before the files marker only, each marker once.
    bool modeSeen = false, folderSeen = false, destinationSeen = false;
    qsizetype firstName = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const bool hasValue = i + 1 < lines.size() && lines[i + 1].size() <= kMaxLineBytes;
        const QString value = hasValue ? QString::fromUtf8(lines[i + 1]) : QString();
        if (line == kFilesMarker) {
            firstName = i + 1;
            break;
        }
        if (line == kBuildingModeMarker && !modeSeen) {
            modeSeen = true;
            m_buildingMode = value;
        } else if (line == kCurrentFolderMarker && !folderSeen) {
            folderSeen = true;
            if (value.startsWith(u'/') && !hasDotComponent(value))
                m_currentFolder = value.endsWith(u'/') ? value : value + u'/';
            else if (!value.isEmpty())
                refuse(QStringLiteral("the folder is not a full path"));
        } else if (line == kDestinationMarker && !destinationSeen) {
            destinationSeen = true;
            // Named but unusable (empty, leaving the folder, too long): no
            // other name stands in for it.
            if (platform::isPlainFileName(value))
                m_destinationPDFFile = value;
            else
                refuse(QStringLiteral("the destination name is not a file name in the folder"));
        }
    }
    if (firstName < 0)
        return;  // no files marker: the list names no file
    for (qsizetype i = firstName; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        if (lines[i].size() > kMaxLineBytes) {
            refuse(QStringLiteral("line %1 is too long").arg(i + 1));
            continue;
        }
        takeFileLine(QString::fromUtf8(lines[i]), i + 1);
    }
}

void CShellInvokeDialog::takeFileLine(const QString& line, qsizetype lineNumber)
{
    if (line.startsWith(u'/')) {
        // A full path written for a file from another folder.
        if (hasDotComponent(line) || line.endsWith(u'/'))
            refuse(QStringLiteral("line %1 is not the full path of a file").arg(lineNumber));
        else
            m_fileNames.append(line);
        return;
    }
    if (!platform::isPlainFileName(line) || m_currentFolder.isEmpty()) {
        refuse(QStringLiteral("line %1 is not the name of a file in the folder").arg(lineNumber));
        return;
    }
    m_fileNames.append(m_currentFolder + line);
}

std::vector<int> CShellInvokeDialog::BuildIndexMap() const
{
    std::vector<int> indexes(std::size_t(m_fileNames.size()));
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = int(i);
    return indexes;
}

QString CShellInvokeDialog::GetFilePath(int i) const
{
    return i >= 0 && i < m_fileNames.size() ? m_fileNames[i] : QString();
}

}  // namespace tamvero::browser
