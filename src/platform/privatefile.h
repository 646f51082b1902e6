#pragma once
// File primitives for the user's private state (profile, key file): reads that
// never follow a symbolic link or open anything but a regular file, folders
// created for the owner only, atomic replacement and an advisory lock.
#include <QByteArray>
#include <QString>

namespace tamvero::platform::privatefile {

enum class ReadStatus {
    Ok,
    Missing,     // nothing at the path
    NotRegular,  // a symbolic link, FIFO, socket, device or folder: never opened
    TooLarge,    // larger than the caller's limit; bytes stay empty
    Failed,      // any other error (permissions, I/O); see errorText
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    QByteArray bytes;
    QString errorText;  // the system's text for Failed
    // Owner and permission bits of the file that was read (Ok only).
    unsigned ownerId = 0;
    unsigned mode = 0;
};

// Reads a whole regular file of at most maxSize bytes.
ReadResult readRegularFile(const QString& path, qint64 maxSize);

// True when nothing but a regular file (or nothing at all) is at path;
// symbolic links count as "something else" and are not followed.
bool isAbsentOrRegularFile(const QString& path);

// Creates the folder and any missing parents with mode 0700. An existing
// folder is kept as it is. False with errorText when it is not a folder
// afterwards.
bool ensurePrivateFolder(const QString& folder, QString* errorText);

// Writes bytes to a temporary file (mode 0600) beside path, syncs it and
// renames it over path; nothing is left behind on failure.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* errorText);

enum class CreateResult { Created, AlreadyExists, Failed };
// Creates path with bytes (mode 0600) only when nothing exists there yet; the
// file appears complete or not at all, and of racing creators exactly one wins.
CreateResult createExclusively(const QString& path, const QByteArray& bytes, QString* errorText);

// Renames path to a free name "<path><suffix>" (appending "-1", "-2", ... when
// taken) and returns the new path, or an empty text on failure.
QString moveAside(const QString& path, const QString& suffix, QString* errorText);

// An exclusive advisory lock (flock) on a lock file that is created on demand.
// Released by the destructor, which also removes the lock file, so that none
// stays beside the locked file once nobody holds it.
class FileLock {
public:
    explicit FileLock(QString lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to timeoutMs for the lock; false with errorText on failure.
    bool lock(int timeoutMs, QString* errorText);
    bool isLocked() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

}  // namespace tamvero::platform::privatefile
