/*
 * Implements the owned descriptor, the complete write and the device-and-inode identities.
 * UniqueFd's move assignment and close() both go through release(), so a descriptor leaves the
 * object before it is closed and is closed at most once.
 */
#include "sysfile/unixfile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvero::sysfile {

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // A self-move would otherwise close the very descriptor it is about to keep.
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

int UniqueFd::release() noexcept
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool UniqueFd::close() noexcept
{
    const int fd = release();
    // A negative descriptor means nothing was held, which counts as a successful close.
    return fd < 0 || ::close(fd) == 0;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write only advances the view: writing 10 of 25 bytes leaves 15 for the next
        // pass.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

FileIdentity identityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileIdentity> identityOfPath(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> identityOfEntry(const char* path)
{
    struct stat st {};
    if (::lstat(path, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> identityOfOpenFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

}  // namespace tamvero::sysfile
