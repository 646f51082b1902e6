#pragma once
// Small POSIX file helpers: an owned descriptor, a write that finishes, and
// the identity that tells whether two names or descriptors are one file.
// Plain C++ without Qt, so that the file-manager extension's modules use the
// same helpers as the program.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

struct stat;

namespace tamvero::sysfile {

// Owns one file descriptor and closes it when it goes; moves, never copies.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) noexcept : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes now and answers whether the close succeeded: a close may report
    // a delayed write error, which a writer must not ignore. True when there
    // was nothing to close.
    bool close() noexcept;

private:
    int m_fd;
};

// Writes every byte to fd, going on after short writes and interrupted
// calls. False on the first failing write (errno tells why); some bytes may
// have been written by then.
bool writeAll(int fd, std::string_view bytes);

// What makes a file one file, whatever names it has: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& st);
// The file a path leads to, links followed (stat); none when it cannot be
// reached.
std::optional<FileIdentity> identityOfPath(const char* path);
// The entry a path names itself, a link not followed (lstat).
std::optional<FileIdentity> identityOfEntry(const char* path);
// The file open at fd.
std::optional<FileIdentity> identityOfOpenFile(int fd);

}  // namespace tamvero::sysfile
