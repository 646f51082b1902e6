#pragma once
// The one record by which every file list describes a listed file, and the
// rules for filling it.
//
// Texts are QStrings: a record costs a few hundred bytes plus its path and
// name, however long the longest possible field is. The observable length
// limits of the fields are kept (a title shows at most 255 characters, a
// type name 65); paths and file names are never cut.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace tamvero::filelists {

// Attribute bits of dwAttributes (the values the program has always used).
inline constexpr quint32 kAttributeReadOnly = 0x01;
inline constexpr quint32 kAttributeHidden = 0x02;
inline constexpr quint32 kAttributeDirectory = 0x10;
inline constexpr quint32 kAttributeNormal = 0x80;

// The six PDF texts of a document-information read.
struct PdfInfoTexts {
    QString pages;
    QString security;
    QString title;
    QString author;
    QString subject;
    QString keywords;
};

struct FileListItem {
    // Field limits in characters (without a terminator).
    static constexpr qsizetype kTypeNameMax = 65;
    static constexpr qsizetype kRotationMax = 4;
    static constexpr qsizetype kPdfTextMax = 255;      // title, author, subject
    static constexpr qsizetype kPdfKeywordsMax = 511;
    static constexpr qsizetype kPdfPagesMax = 7;
    static constexpr qsizetype kPdfSecurityMax = 25;

    QString pszFullPath;   // as added: the path it was added by, or folder + "/" + name
    QString szFileName;    // the name the file system reports; ".." is a parent-folder row
    QString szTypeName;    // valid once iIcon is no longer -1 (fetched together)
    quint64 nFileSize = 0;
    quint32 dwAttributes = 0;
    qint32 iIcon = -1;     // index of the file's type (see filetypes.h); -1: not fetched yet
    qint64 ftLastWrite = 0;  // last modification, milliseconds since the epoch (UTC)
    // Always "0"; kept for readers of the record layout, costs nothing.
    static constexpr QStringView szReserved = u"0";
    QString szRotation = QStringLiteral("0");  // "0", "90", "180" or "270" (counter-clockwise)
    QString szPDFTitle;
    QString szPDFAuthor;
    QString szPDFSubject;
    QString szPDFKeywords;
    QString szPDFPages;     // count, "*" protected, "-" unreadable, "" not a PDF
    QString szPDFSecurity;  // "Unprotected", "Password protected", "Can't Access PDF", ""

    bool isFolder() const { return (dwAttributes & kAttributeDirectory) != 0; }
    bool isParentRow() const { return szFileName == u".."; }
    // The folder of pszFullPath ("Source File Location").
    QString location() const;
    // Copies the six texts, cut to their fields.
    void setPdfTexts(const PdfInfoTexts& texts);
    void clearPdfTexts();
};

using FileListItemPtr = std::unique_ptr<FileListItem>;
using FileListItems = std::vector<FileListItemPtr>;

// Moves the records of `from` to the end of `to`; when `to` is empty it
// takes `from` whole, without moving a hundred thousand pointers one by one.
inline void appendRecords(FileListItems& to, FileListItems from)
{
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.reserve(to.size() + from.size());
    for (FileListItemPtr& record : from)
        to.push_back(std::move(record));
}

// The extension key of a name (".pdf ", ".jpeg "; "" without extension), see
// platform/pathutil.h for the rules; matched case-insensitively.
QString GetExtensionKey(QStringView fileName);

// Whether the name's extension key is in ".pdf " (any case).
bool isPdfName(QStringView fileName);

// Reads the file system entry at `path` into a new record (name, size,
// attributes, modification time; rotation "0", PDF texts empty, type not
// fetched). `path` is kept exactly as given. Symbolic links are followed; a
// dangling link is described as itself. nullptr when nothing exists there.
FileListItemPtr makeFileListItem(const QString& path);

}  // namespace tamvero::filelists
