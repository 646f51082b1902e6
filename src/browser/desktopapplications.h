#pragma once
// The desktop's applications for a file type ("Open With"): desktop entries
// (*.desktop) read from the applications/ folders of the XDG data folders,
// ordered by the user's and the system's mimeapps.list choices, and the
// command lines that open files with one of them.
//
// Launching never goes through a shell: the entry's Exec line is split into
// arguments by the desktop-entry quoting rules, and the files are handed to
// the program as arguments of their own.
//
// QtCore only; the lookups read the disk, so call them when a menu opens,
// not per row.
#include <QString>
#include <QStringList>

#include <vector>

namespace tamvero::browser {

struct DesktopApplication {
    QString id;        // desktop file id, e.g. "org.gnome.Evince.desktop"
    QString name;      // the entry's name in the user's language
    QString iconName;  // theme icon name or absolute icon path (may be empty)
    QString exec;      // the Exec line, escapes of the value already undone
    QString workingFolder;  // the entry's Path key (may be empty)
    QString entryPath;      // where the desktop entry lives
    bool isDefault = false; // the user's or the system's default for the type
};

// One process to start: a program and its arguments.
struct LaunchCommand {
    QString program;
    QStringList arguments;
    QString workingFolder;
};

// Splits an Exec value (escapes of the key value already undone) into
// arguments by the desktop-entry quoting rules: blanks separate, double
// quotes group, and inside quotes a backslash keeps the next of " ` $ \ .
// Answers false for an unterminated quote.
bool splitExecLine(const QString& exec, QStringList* arguments);

// The processes that open `paths` with the application:
// - a lone %F or %U takes every file in one process; a lone %f or %u takes
//   one file per process; %u and %U hand files over as file URLs;
// - %i, %c and %k become the icon option, the name and the entry's path;
//   %% becomes %; every other field code is dropped;
// - an Exec line without a file code gets each file appended as an
//   argument of one process per file.
// Empty when the Exec line cannot be split, names no program, or has a
// file code inside a longer argument ("--file=%f", "sh -c 'cat %f'"): a
// file name is never pasted into another program's argument text.
std::vector<LaunchCommand> launchCommands(const DesktopApplication& application, const QStringList& paths);

class DesktopApplications {
public:
    // Reads the desktop entries and association lists of the given folders:
    // `dataFolders` in precedence order (XDG_DATA_HOME first, then
    // XDG_DATA_DIRS), each with an applications/ subfolder, and
    // `configFolders` (XDG_CONFIG_HOME first, then XDG_CONFIG_DIRS).
    // `desktopNames` are the names of XDG_CURRENT_DESKTOP in lower case.
    DesktopApplications(QStringList dataFolders, QStringList configFolders, QStringList desktopNames);
    // The folders of this session's environment.
    static DesktopApplications fromEnvironment();

    // The applications that open files of `mimeType` (aliases accepted),
    // default first, then the added associations, then the entries that
    // name the type, then those of the types it derives from; removed
    // associations, hidden entries, entries of other desktops, terminal
    // programs and entries whose program is not installed are left out.
    std::vector<DesktopApplication> applicationsFor(const QString& mimeType) const;
    // The same for a file, by its name and contents ("inode/directory" for folders).
    std::vector<DesktopApplication> applicationsForFile(const QString& path) const;
    // Every application a user may pick to open a file with ("Other
    // Application..."), ordered by name: the entries applicationsFor may
    // offer, less those marked NoDisplay (helpers that only serve their types).
    std::vector<DesktopApplication> allApplications() const;

private:
    void readEntries();
    QStringList mimeappsFiles() const;
    // Whether the entry's program is installed (its Exec line names one).
    bool isRunnable(std::size_t index) const;

    QStringList m_dataFolders;
    QStringList m_configFolders;
    QStringList m_desktopNames;
    // Entries that may be offered (hidden ones and those of other desktops
    // left out; an entry masks every later one of the same id).
    std::vector<DesktopApplication> m_apps;
    std::vector<QStringList> m_appTypes;  // canonical types per entry of m_apps
    std::vector<bool> m_appListed;        // per entry of m_apps: false for NoDisplay entries
};

}  // namespace tamvero::browser
