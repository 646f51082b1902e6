/*
 * Builds names for provisional files that carry the creating process's id, reads that id back out
 * of such names, and deletes provisional files whose creating process has ended. Two name shapes
 * exist: a hidden output part beside its target and a numbered build file.
 * removeStaleProvisionalFiles parses each directory entry with provisionalOwner and deletes the
 * file only once that process is gone. ProvisionalSweep calls it at most once per folder per sweep
 * object.
 */
#include "pdfengine/provisionalfiles.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdfengine {

namespace {

constexpr std::string_view kOutputMark = ".tamvero-";
constexpr std::string_view kOutputEnd = ".part";
constexpr std::string_view kBuildStart = ".tamvero-build-";
constexpr std::string_view kBuildEnd = ".pdf";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// A decimal pid at the start of `text` followed by '-'; 0 otherwise.
long pidBeforeDash(std::string_view text, std::string_view* rest)
{
    long pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    // A leading zero is rejected, so each pid has one spelling. For example, "42-x" gives 42 with
    // rest "x", while "042-x" and "0-x" give 0.
    if (ec != std::errc() || end == text.data() || *text.data() == '0' || pid <= 0)
        return 0;
    const std::size_t used = static_cast<std::size_t>(end - text.data());
    if (used >= text.size() || text[used] != '-')
        return 0;
    *rest = text.substr(used + 1);
    return pid;
}

long outputOwner(std::string_view name)
{
    // ".<target>" + ".tamvero-<pid>-<8 hex>.part", the target not empty.
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kOutputEnd))
        return 0;
    std::string_view body = name.substr(0, name.size() - kOutputEnd.size());
    // The body must end in exactly eight lowercase hex digits, the form the random tail takes in
    // provisionalOutputName.
    if (body.size() < 8)
        return 0;
    const std::string_view hex = body.substr(body.size() - 8);
    for (char c : hex)
        if (!isHexDigit(c))
            return 0;
    body.remove_suffix(8);
    const std::size_t mark = body.rfind(kOutputMark);
    // A mark at position 0 or 1 would leave no room for the leading dot plus at least one
    // character of the target name.
    if (mark == std::string_view::npos || mark < 2)
        return 0;
    std::string_view rest;
    const long pid = pidBeforeDash(body.substr(mark + kOutputMark.size()), &rest);
    // Anything between the pid's dash and the hex digits means the name is not one this code
    // makes.
    return rest.empty() ? pid : 0;
}

long buildOwner(std::string_view name)
{
    // ".tamvero-build-<pid>-<n>.pdf"
    if (!name.starts_with(kBuildStart) || !name.ends_with(kBuildEnd))
        return 0;
    std::string_view rest;
    const long pid = pidBeforeDash(
        name.substr(kBuildStart.size(), name.size() - kBuildStart.size() - kBuildEnd.size()), &rest);
    // Unlike output names, a build name needs at least one digit of serial after the dash.
    if (rest.empty())
        return 0;
    for (char c : rest)
        if (!isDigit(c))
            return 0;
    return pid;
}

// True when no process with this id exists. A process of another user
// (EPERM) exists.
bool processIsGone(long pid)
{
    // The current process never counts as gone. kill failing with EPERM means the process exists,
    // so only ESRCH reports it missing.
    return pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string provisionalOutputName(std::string_view targetName, unsigned random)
{
    char tail[48];
    std::snprintf(tail, sizeof tail, "tamvero-%ld-%08x.part", static_cast<long>(::getpid()), random);
    // At most 200 characters of the target name are kept.
    return "." + std::string(targetName.substr(0, 200)) + "." + tail;
}

std::string provisionalBuildName(unsigned serial)
{
    return std::string(kBuildStart) + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(serial)
           + std::string(kBuildEnd);
}

long provisionalOwner(std::string_view name)
{
    if (const long pid = buildOwner(name))
        return pid;
    return outputOwner(name);
}

int removeStaleProvisionalFiles(const std::string& folder)
{
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* dir = ::fdopendir(folderFd);  // owns folderFd from here
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const long owner = provisionalOwner(entry->d_name);
        // An owner of 0 means the entry is not a provisional name.
        if (owner == 0 || !processIsGone(owner))
            continue;
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a symlink stat as a link, so the S_ISREG check below skips it
        // instead of reaching its target.
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    // A folder that cannot be opened also yields 0.
    return removed;
}

void ProvisionalSweep::visit(const std::string& folder)
{
    // The set's insert reports true only for a folder not seen before, so repeat visits do
    // nothing.
    if (m_visited.insert(folder).second)
        removeStaleProvisionalFiles(folder);
}

}  // namespace pdfengine
