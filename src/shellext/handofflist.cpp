/*
 * Builds the hand-off list text and stores it as a new file that only this user can read.
 * formatHandOffList joins CR LF lines and marker blocks into the bytes. writeNewPrivateFile writes
 * them to one given path. HandOffListFolder::writeNewList first opens and checks the private
 * folder, then tries random names relative to that folder's descriptor until an exclusive create
 * succeeds. removeStaleLists picks files by the same name pattern, so only names that writeNewList
 * could have made are ever deleted. Every write goes through writeNewFileAt, which never opens an
 * entry that already exists.
 */
#include "shellext/handofflist.h"

#include "shellext/menuitems.h"
#include "sysfile/unixfile.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvero::shellext {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// The alphabet has 62 characters and a name has six of them, so 62^6 (about 5.7e10) names are
// possible; after 100 taken names in a row the write gives up.
constexpr int kNameAttempts = 100;

// Yields what, then ": ", then the system's message for error.
std::string systemError(std::string_view what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Creates name in the folder dirFd (or a path with AT_FDCWD) exclusively,
// writes the bytes and closes. errno tells why on failure.
bool writeNewFileAt(int dirFd, const std::string& name, std::string_view bytes)
{
    // O_EXCL makes the open fail with EEXIST when anything, a symbolic link included, already has
    // this name; mode 0600 limits the new file to its owner.
    sysfile::UniqueFd fd(::openat(dirFd, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return false;
    // A failed write or close removes the partial file. errno is saved around unlinkat so the
    // caller sees the write's error, not the unlink's.
    if (!sysfile::writeAll(fd.get(), bytes) || !fd.close()) {
        const int saved = errno;
        ::unlinkat(dirFd, name.c_str(), 0);
        errno = saved;
        return false;
    }
    return true;
}

bool isListName(std::string_view name)
{
    // "tamextshl-" (10) plus 6 plus ".out" (4) gives exactly 20 characters; only the length and
    // the two ends are checked, not the six middle characters.
    return name.size() == kHandOffPrefix.size() + 6 + kHandOffSuffix.size() &&
           name.substr(0, kHandOffPrefix.size()) == kHandOffPrefix &&
           name.substr(name.size() - kHandOffSuffix.size()) == kHandOffSuffix;
}

std::string randomListName()
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(kHandOffPrefix);
    for (int i = 0; i < 6; ++i)
        name += kAlphabet[g_random_int_range(0, static_cast<gint32>(sizeof kAlphabet - 1))];
    name += kHandOffSuffix;
    return name;
}

// Opens the private folder, creating it when missing, and makes sure it is a
// real folder of this user with mode 0700.
sysfile::UniqueFd openPrivateFolder(const std::string& folder, std::string& error)
{
    // Succeeds when the folder already exists; 0700 applies only to folders it creates.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        error = systemError("cannot create " + folder, errno);
        return sysfile::UniqueFd();
    }
    // O_NOFOLLOW refuses a folder that is itself a symbolic link. The later checks use this
    // descriptor, so they apply to the same folder the lists are created in.
    sysfile::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        error = systemError("cannot open " + folder, errno);
        return sysfile::UniqueFd();
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        error = folder + " is not a private folder of this user";
        return sysfile::UniqueFd();
    }
    // 07777 includes the setuid, setgid and sticky bits, so any mode other than exactly 0700, e.g.
    // 0755, is narrowed to 0700.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        error = systemError("cannot protect " + folder, errno);
        return sysfile::UniqueFd();
    }
    return fd;
}

void appendLine(std::string& out, std::string_view line)
{
    out += line;
    out += kCrLf;
}

// A marker line, its value line, then one blank line.
void appendBlock(std::string& out, std::string_view marker, std::string_view value)
{
    appendLine(out, marker);
    appendLine(out, value);
    out += kCrLf;
}

}  // namespace

std::string formatHandOffList(BuildMode mode, const std::vector<std::string>& paths)
{
    // The first path's folder counts as the current folder. For /a/x.pdf, /a/y.txt and /b/z.doc
    // the lines are "x.pdf", "y.txt" and "/b/z.doc".
    const std::string folder = paths.empty() ? std::string() : folderOfPath(paths.front());
    std::string out;
    appendLine(out, kHandOffBanner);
    appendLine(out, "Files handed from the file manager to Tamvero PDF Manager");
    out += kCrLf;
    appendBlock(out, "<Building Mode>", mode == BuildMode::AllToOne ? "1" : "0");
    appendBlock(out, "<Current Folder>", folder);
    // Only all-to-one lists name a destination, taken from the first file.
    if (mode == BuildMode::AllToOne)
        appendBlock(out, "<Destination PDF File>", baseNameOf(paths.front()));
    appendLine(out, "<Current Selected Files>");
    for (const std::string& path : paths)
        appendLine(out, folderOfPath(path) == folder ? fileNameOfPath(path) : path);
    return out;
}

bool writeNewPrivateFile(const std::string& path, std::string_view bytes, std::string& error)
{
    // AT_FDCWD makes a relative path start from the current directory.
    if (writeNewFileAt(AT_FDCWD, path, bytes))
        return true;
    error = systemError("cannot write " + path, errno);
    return false;
}

HandOffListFolder::HandOffListFolder(std::string folder) : m_folder(std::move(folder)) {}

std::optional<std::string> HandOffListFolder::writeNewList(std::string_view bytes,
                                                           std::string& error) const
{
    // The folder stays open for all attempts, so each name is created inside the folder that was
    // just checked.
    const sysfile::UniqueFd folder = openPrivateFolder(m_folder, error);
    if (!folder.valid())
        return std::nullopt;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = randomListName();
        if (writeNewFileAt(folder.get(), name, bytes))
            return m_folder + '/' + name;
        // Only EEXIST, a taken name, leads to another try; any other error ends the call at once.
        if (errno != EEXIST) {
            error = systemError("cannot write " + m_folder + '/' + name, errno);
            return std::nullopt;
        }
    }
    error = "no free name for a new list in " + m_folder;
    return std::nullopt;
}

int HandOffListFolder::removeStaleLists(std::chrono::seconds maxAge) const
{
    // This opens without creating, so a missing folder just reports 0 removed.
    const int folderFd =
        ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* dir = ::fdopendir(folderFd);  // owns folderFd from here
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    // With the default 24 hours, limit is now minus 86400 seconds, and only lists last changed
    // before it are removed.
    const std::time_t limit = std::time(nullptr) - static_cast<std::time_t>(maxAge.count());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isListName(entry->d_name))
            continue;
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW examines the entry itself, so a link is seen as a link and then
        // skipped by the S_ISREG test.
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtime >= limit)
            continue;
        // A failed unlink is skipped quietly; only successful removals are counted.
        if (::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace tamvero::shellext
