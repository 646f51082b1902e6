#include "platform/privatefile.h"

#include "sysfile/unixfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tamvero::platform::privatefile {
namespace {

QString systemErrorText(int error) { return qt_error_string(error); }

void setError(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Creates a synced temporary file with bytes beside path; returns its name.
QByteArray writeTemporarySibling(const QString& path, const QByteArray& bytes, QString* errorText)
{
    const QFileInfo info(path);
    QByteArray pattern =
        QFile::encodeName(info.absolutePath() + u"/." + info.fileName() + u".tmp-XXXXXX");
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        setError(errorText, systemErrorText(errno));
        return {};
    }
    sysfile::UniqueFd guard(fd);
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !sysfile::writeAll(fd, std::string_view(bytes.constData(), std::size_t(bytes.size()))) || ::fsync(fd) != 0) {
        setError(errorText, systemErrorText(errno));
        ::unlink(pattern.constData());
        return {};
    }
    if (!guard.close()) {
        setError(errorText, systemErrorText(errno));
        ::unlink(pattern.constData());
        return {};
    }
    return pattern;
}

}  // namespace

ReadResult readRegularFile(const QString& path, qint64 maxSize)
{
    ReadResult result;
    const QByteArray name = QFile::encodeName(path);
    struct stat linkInfo {};
    if (::lstat(name.constData(), &linkInfo) != 0) {
        // ENOTDIR: a parent is a file, so nothing can be stored there either.
        result.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
        result.errorText = systemErrorText(errno);
        return result;
    }
    if (!S_ISREG(linkInfo.st_mode)) {
        result.status = ReadStatus::NotRegular;
        return result;
    }
    // O_NOFOLLOW and O_NONBLOCK close the gap between lstat and open: a path
    // swapped for a link fails, a FIFO does not block; fstat decides.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ELOOP ? ReadStatus::NotRegular
                        : errno == ENOENT ? ReadStatus::Missing
                                          : ReadStatus::Failed;
        result.errorText = systemErrorText(errno);
        return result;
    }
    sysfile::UniqueFd guard(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.errorText = systemErrorText(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = ReadStatus::NotRegular;
        return result;
    }
    if (info.st_size > maxSize) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    // Read up to one byte past the limit, in case the file grows meanwhile.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxSize) {
                result.status = ReadStatus::TooLarge;
                return result;
            }
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, static_cast<qsizetype>(maxSize) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.errorText = systemErrorText(errno);
            return result;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxSize) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    bytes.truncate(filled);
    result.status = ReadStatus::Ok;
    result.bytes = std::move(bytes);
    result.ownerId = info.st_uid;
    result.mode = info.st_mode & 07777;
    return result;
}

bool isAbsentOrRegularFile(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

bool ensurePrivateFolder(const QString& folder, QString* errorText)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // Create from the top down so that every folder made here gets 0700.
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        const QByteArray name = QFile::encodeName(current);
        if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            const int error = errno;
            struct stat info {};
            if (::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;  // e.g. EACCES on an existing parent
            setError(errorText, systemErrorText(error));
            return false;
        }
    }
    struct stat info {};
    if (::stat(QFile::encodeName(clean).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        setError(errorText, systemErrorText(ENOTDIR));
        return false;
    }
    return true;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* errorText)
{
    const QByteArray temporary = writeTemporarySibling(path, bytes, errorText);
    if (temporary.isEmpty())
        return false;
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        setError(errorText, systemErrorText(errno));
        ::unlink(temporary.constData());
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

CreateResult createExclusively(const QString& path, const QByteArray& bytes, QString* errorText)
{
    const QByteArray temporary = writeTemporarySibling(path, bytes, errorText);
    if (temporary.isEmpty())
        return CreateResult::Failed;
    // link() never replaces an existing name, so of racing creators one wins
    // and the others see EEXIST; readers see the complete file or nothing.
    const int linked = ::link(temporary.constData(), QFile::encodeName(path).constData());
    const int error = errno;
    ::unlink(temporary.constData());
    if (linked == 0) {
        syncFolder(QFileInfo(path).absolutePath());
        return CreateResult::Created;
    }
    if (error == EEXIST)
        return CreateResult::AlreadyExists;
    setError(errorText, systemErrorText(error));
    return CreateResult::Failed;
}

QString moveAside(const QString& path, const QString& suffix, QString* errorText)
{
    const QByteArray source = QFile::encodeName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target =
            path + suffix + (attempt == 0 ? QString() : u'-' + QString::number(attempt));
        const QByteArray targetName = QFile::encodeName(target);
        struct stat info {};
        if (::lstat(targetName.constData(), &info) == 0)
            continue;
        if (::rename(source.constData(), targetName.constData()) == 0)
            return target;
        setError(errorText, systemErrorText(errno));
        return {};
    }
    setError(errorText, systemErrorText(EEXIST));
    return {};
}

FileLock::FileLock(QString lockPath) : m_path(std::move(lockPath)) {}

namespace {

// True when path names the file open at fd (not a newer file of that name).
bool pathNamesOpenFile(const QByteArray& path, int fd)
{
    const auto open = sysfile::identityOfOpenFile(fd);
    return open && open == sysfile::identityOfEntry(path.constData());
}

// A waiter that gives up may have created the file it waited on (after the
// holder removed the one before): it removes it when nobody holds it now.
void removeIfUnheld(const QByteArray& path, int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;  // held: its holder removes it
    if (pathNamesOpenFile(path, fd))
        ::unlink(path.constData());
    ::flock(fd, LOCK_UN);
}

}  // namespace

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    // The lock file goes while it is still locked: a waiter that opened it
    // finds it unlinked once it gets the lock and starts again on a new one,
    // so no two holders ever meet on different files.
    const QByteArray path = QFile::encodeName(m_path);
    if (pathNamesOpenFile(path, m_fd))
        ::unlink(path.constData());
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

bool FileLock::lock(int timeoutMs, QString* errorText)
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0) {
            setError(errorText, systemErrorText(errno));
            return false;
        }
        sysfile::UniqueFd guard(fd);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            setError(errorText, systemErrorText(EINVAL));
            return false;
        }
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                setError(errorText, systemErrorText(errno));
                return false;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                setError(errorText, systemErrorText(EWOULDBLOCK));
                removeIfUnheld(path, fd);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The holder before us may have removed the file meanwhile.
        if (pathNamesOpenFile(path, fd)) {
            m_fd = guard.release();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            setError(errorText, systemErrorText(EWOULDBLOCK));
            return false;
        }
    }
}

}  // namespace tamvero::platform::privatefile
