#pragma once
// The hand-off list of a list-mode start: the file that the file-manager
// extension writes and names on the command line. The reader of its
// contents (folder, destination name, file records) belongs to the file
// browser list; the start-up only needs to know whether the list could be
// loaded.
#include <QString>

namespace tamvero::app {

class ShellInvokeListLoader {
public:
    virtual ~ShellInvokeListLoader() = default;
    // Loads the list file at path. False when it is missing or cannot be
    // read, with a one-line reason (no path in it) in *problem.
    virtual bool LoadShellInvokeFileList(const QString& path, QString* problem) = 0;
};

// Upper bound for a hand-off list; a list that names files by bare name
// under one folder never comes close.
inline constexpr qint64 kMaxShellInvokeListSize = 64 * 1024 * 1024;

// True when path names an existing regular file (not a folder, FIFO or
// device) of a sane size that this process can open for reading. On false,
// *problem (when given) holds a one-line reason.
bool isReadableShellInvokeList(const QString& path, QString* problem = nullptr);

// The loader that only checks that the list is a readable regular file;
// it stands in until the list's contents are read as well.
class RegularFileListLoader : public ShellInvokeListLoader {
public:
    bool LoadShellInvokeFileList(const QString& path, QString* problem) override;
};

}  // namespace tamvero::app
