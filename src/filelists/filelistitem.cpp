/*
 * Builds and fills the records of file lists. makeFileListItem turns a path into a new record from
 * the file system's stat data. setPdfTexts cuts the six PDF texts to their field limits. The name
 * helpers use the platform's extension-key rules.
 */
#include "filelists/filelistitem.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

#include "platform/pathutil.h"
#include "platform/textconvert.h"

namespace tamvero::filelists {

QString FileListItem::location() const { return platform::parentFolder(pszFullPath); }

void FileListItem::setPdfTexts(const PdfInfoTexts& texts)
{
    szPDFPages = platform::cutText(texts.pages, kPdfPagesMax);
    szPDFSecurity = platform::cutText(texts.security, kPdfSecurityMax);
    szPDFTitle = platform::cutText(texts.title, kPdfTextMax);
    szPDFAuthor = platform::cutText(texts.author, kPdfTextMax);
    szPDFSubject = platform::cutText(texts.subject, kPdfTextMax);
    szPDFKeywords = platform::cutText(texts.keywords, kPdfKeywordsMax);
}

void FileListItem::clearPdfTexts() { setPdfTexts({}); }

QString GetExtensionKey(QStringView fileName) { return platform::extensionKey(fileName); }

bool isPdfName(QStringView fileName)
{
    return platform::isKeyInTypeList(GetExtensionKey(fileName), platform::kPdfTypes);
}

FileListItemPtr makeFileListItem(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // stat follows symbolic links. When it fails, lstat describes the entry itself, so a dangling
    // link still gets a record. Only when both fail is nullptr returned.
    if (::stat(local.constData(), &st) != 0 && ::lstat(local.constData(), &st) != 0)
        return nullptr;
    auto item = std::make_unique<FileListItem>();
    item->pszFullPath = path;
    // The trailing separator is stripped first, so "/a/b/" gives the name "b".
    item->szFileName = platform::fileNamePart(platform::withoutTrailingSeparator(path));
    if (item->szFileName.isEmpty())
        item->szFileName = path;  // "/"
    const bool folder = S_ISDIR(st.st_mode);
    item->nFileSize = folder ? 0 : static_cast<quint64>(st.st_size);
    quint32 attributes = 0;
    if (folder)
        attributes |= kAttributeDirectory;
    if (item->szFileName.startsWith(u'.'))
        attributes |= kAttributeHidden;
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= kAttributeReadOnly;
    // Normal stands alone, only when no other bit is set; a writable, non-hidden file is an
    // example.
    item->dwAttributes = attributes != 0 ? attributes : kAttributeNormal;
    // Whole milliseconds: tv_sec 10 with tv_nsec 2,500,000 gives 10,002.
    item->ftLastWrite = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return item;
}

}  // namespace tamvero::filelists
