#pragma once
// The reader of the hand-off list that the file-manager extension writes for
// the two list-mode starts: the folder of the selected files, the one
// destination name of an all-to-one build and the full path of every
// selected file, in the extension's order.
//
// The list is untrusted input: only a regular file owned by this user is
// read, up to kMaxShellInvokeListBytes. Markers count only as whole lines;
// a value is the line after its marker and never reaches past the text. A
// name that would point outside the folder (a separator, "." or "..") is
// refused; a line starting with "/" is a full path, which the extension
// writes for files from other folders. Lines end in CR LF; a line without
// its CR LF ends the reading.
//
// A list with any refused line is refused as a whole: building the rest
// would quietly leave out what the user selected, and a destination name
// that is refused must not be replaced by another one.
#include <QString>
#include <QStringList>

#include <QByteArray>
#include <vector>

namespace tamvero::browser {

inline constexpr qint64 kMaxShellInvokeListBytes = 16 * 1024 * 1024;

class CShellInvokeDialog {
public:
    void SetFileListPath(const QString& path) { m_listPath = path; }
    QString GetFileListPath() const { return m_listPath; }

    // False (with a one-line reason) when the list cannot be read: missing,
    // not a regular file, not this user's, too large, or holding a refused
    // line (GetRefusal()). True otherwise, also when it names no file. Once
    // its bytes are read (also when a line is then refused), a list under the
    // extension's list names ("tamextshl-*.out") is removed, as it names the
    // user's files.
    bool LoadShellInvokeFileList(QString* problem = nullptr);
    // Parses the bytes of a list (the reading part of the load).
    void ReadShellInvokeText(const QByteArray& text);

    int GetFileCount() const { return int(m_fileNames.size()); }
    // 0 .. n-1, the order of the list.
    std::vector<int> BuildIndexMap() const;
    // The full path of file i; empty outside 0 .. n-1.
    QString GetFilePath(int i) const;
    const QStringList& GetFilePaths() const { return m_fileNames; }

    // The folder with a trailing "/" (empty when the list named none).
    QString GetCurrentFolder() const { return m_currentFolder; }
    QString GetBuildingMode() const { return m_buildingMode; }
    // Empty when the list named none or named an unsafe one.
    QString GetDestinationPDFFile() const { return m_destinationPDFFile; }
    // Lines refused as unsafe (for diagnostics and tests).
    int GetRefusedCount() const { return m_refused; }
    // Why the first refused line was refused (one line, no text of the
    // list itself); empty when none was.
    QString GetRefusal() const { return m_refusal; }

private:
    void takeFileLine(const QString& line, qsizetype lineNumber);
    void refuse(const QString& why);

    QString m_listPath;
    QString m_currentFolder;
    QString m_buildingMode;
    QString m_destinationPDFFile;
    QStringList m_fileNames;
    int m_refused = 0;
    QString m_refusal;
};

}  // namespace tamvero::browser
