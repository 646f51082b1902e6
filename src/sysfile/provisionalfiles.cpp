#include "sysfile/provisionalfiles.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tamvero::sysfile {

namespace {

constexpr std::string_view kOutputMark = ".tamvero-";
constexpr std::string_view kOutputEnd = ".part";
constexpr std::string_view kBuildStart = ".tamvero-build-";
constexpr std::string_view kBuildEnd = ".pdf";
constexpr std::size_t kIdentityDigits = 24;
constexpr std::size_t kTargetBytes = 180;  // keeps a provisional name within 255 bytes

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

bool allHex(std::string_view text)
{
    for (char c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

std::uint32_t hexValue(std::string_view eightDigits)
{
    std::uint32_t value = 0;
    std::from_chars(eightDigits.data(), eightDigits.data() + eightDigits.size(), value, 16);
    return value;
}

// FNV-1a, folded to 32 bits: a short, stable tag of a longer identity text.
std::uint32_t tagOf(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::string firstLineOf(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

struct HostIdentity {
    std::uint32_t machine = 0;
    std::uint32_t boot = 0;
    std::uint32_t pidSpace = 0;
};

HostIdentity readHostIdentity()
{
    std::string machine = firstLineOf("/etc/machine-id");
    if (machine.empty())
        machine = firstLineOf("/var/lib/dbus/machine-id");
    // Cloned systems may share a machine id; their host names seldom agree.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        machine += '\n' + std::string(host);
    HostIdentity identity;
    identity.machine = tagOf(machine);
    identity.boot = tagOf(firstLineOf("/proc/sys/kernel/random/boot_id"));
    struct stat ns {};
    if (::stat("/proc/self/ns/pid", &ns) == 0)
        identity.pidSpace = tagOf(std::to_string(ns.st_dev) + ':' + std::to_string(ns.st_ino));
    return identity;
}

// "<8 hex machine><8 hex boot><8 hex namespace>"
std::string identityText(const ProvisionalWriter& writer)
{
    char text[kIdentityDigits + 1];
    std::snprintf(text, sizeof text, "%08x%08x%08x", writer.machine, writer.boot, writer.pidSpace);
    return text;
}

// Reads "[<identity>-]<pid>-" at the start of `text` into *name; answers
// what follows, or nothing when the text does not start that way.
bool readWriter(std::string_view text, ProvisionalName* name, std::string_view* rest)
{
    if (text.size() > kIdentityDigits && text[kIdentityDigits] == '-' && allHex(text.substr(0, kIdentityDigits))) {
        name->identified = true;
        name->writer.machine = hexValue(text.substr(0, 8));
        name->writer.boot = hexValue(text.substr(8, 8));
        name->writer.pidSpace = hexValue(text.substr(16, 8));
        text.remove_prefix(kIdentityDigits + 1);
    }
    long pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (ec != std::errc() || end == text.data() || text.front() == '0' || pid <= 0)
        return false;
    const std::size_t used = static_cast<std::size_t>(end - text.data());
    if (used >= text.size() || text[used] != '-')
        return false;
    name->writer.pid = pid;
    *rest = text.substr(used + 1);
    return true;
}

ProvisionalName parseOutputName(std::string_view name)
{
    // ".<target>" + ".tamvero-[<identity>-]<pid>-<8 hex>.part", the target not empty.
    ProvisionalName parsed;
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kOutputEnd))
        return {};
    std::string_view body = name.substr(0, name.size() - kOutputEnd.size());
    if (body.size() < 8 || !allHex(body.substr(body.size() - 8)))
        return {};
    body.remove_suffix(8);
    const std::size_t mark = body.rfind(kOutputMark);
    if (mark == std::string_view::npos || mark < 2)
        return {};
    std::string_view rest;
    if (!readWriter(body.substr(mark + kOutputMark.size()), &parsed, &rest) || !rest.empty())
        return {};
    parsed.ours = true;
    return parsed;
}

ProvisionalName parseBuildName(std::string_view name)
{
    // ".tamvero-build-[<identity>-]<pid>-<n>.pdf"
    ProvisionalName parsed;
    if (!name.starts_with(kBuildStart) || !name.ends_with(kBuildEnd))
        return {};
    std::string_view rest;
    if (!readWriter(name.substr(kBuildStart.size(), name.size() - kBuildStart.size() - kBuildEnd.size()), &parsed,
                    &rest)
        || rest.empty())
        return {};
    for (char c : rest)
        if (!isDigit(c))
            return {};
    parsed.ours = true;
    return parsed;
}

// True when no process with this id exists. A process of another user
// (EPERM) exists.
bool processIsGone(long pid)
{
    return pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool folderIsLocal(int folderFd)
{
    struct statfs info {};
    return ::fstatfs(folderFd, &info) == 0 && isLocalFileSystemType(static_cast<long>(info.f_type));
}

// Whether the file named `name` (last changed at `changed`) is a
// provisional file that no process of this system can still be writing.
bool isStale(const ProvisionalName& name, std::int64_t changed, const SweepHost& host, bool localFolder)
{
    const bool beforeThisBoot = changed < host.bootTime;
    if (!name.identified)
        return localFolder && beforeThisBoot;
    const ProvisionalWriter& self = host.self;
    if (name.writer.machine != self.machine)
        return false;  // another machine's file on a shared folder
    if (name.writer.boot != self.boot)
        return beforeThisBoot;  // an earlier boot of this machine
    if (name.writer.pidSpace != self.pidSpace)
        return false;  // a container's (or the host's) file: its ids are not ours
    return name.writer.pid != self.pid && processIsGone(name.writer.pid);
}

}  // namespace

ProvisionalWriter ProvisionalWriter::current()
{
    static const HostIdentity identity = readHostIdentity();
    return {identity.machine, identity.boot, identity.pidSpace, static_cast<long>(::getpid())};
}

std::string provisionalOutputName(std::string_view targetName, unsigned random, const ProvisionalWriter& writer)
{
    std::string_view target = targetName.substr(0, kTargetBytes);
    if (target.size() < targetName.size()) {
        // Never half a character: drop the continuation bytes at the cut
        // and the lead byte they belong to.
        while (!target.empty() && (static_cast<unsigned char>(targetName[target.size()]) & 0xC0) == 0x80)
            target.remove_suffix(1);
    }
    char tail[96];
    std::snprintf(tail, sizeof tail, "tamvero-%s-%ld-%08x.part", identityText(writer).c_str(), writer.pid, random);
    return "." + std::string(target) + "." + tail;
}

std::string provisionalBuildName(unsigned serial, const ProvisionalWriter& writer)
{
    return std::string(kBuildStart) + identityText(writer) + "-" + std::to_string(writer.pid) + "-"
           + std::to_string(serial) + std::string(kBuildEnd);
}

ProvisionalName parseProvisionalName(std::string_view name)
{
    const ProvisionalName build = parseBuildName(name);
    return build.ours ? build : parseOutputName(name);
}

bool isOwnBuildName(std::string_view name)
{
    const ProvisionalName parsed = parseBuildName(name);
    return parsed.ours && parsed.identified && parsed.writer == ProvisionalWriter::current();
}

long provisionalOwner(std::string_view name) { return parseProvisionalName(name).writer.pid; }

SweepHost SweepHost::current()
{
    SweepHost host;
    // The wall-clock time of the boot: now less the time since the boot.
    timespec sinceBoot {};
    if (::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) == 0)
        host.bootTime = static_cast<std::int64_t>(std::time(nullptr)) - sinceBoot.tv_sec;
    return host;
}

bool isLocalFileSystemType(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
    case 0x2FC12FC1:  // ZFS
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlayfs
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x5346544E:  // NTFS
    case 0x7366746E:  // NTFS (ntfs3)
    case 0x482B:      // HFS+
    case 0x3153464A:  // JFS
    case 0x52654973:  // ReiserFS
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
        return true;
    default:
        return false;
    }
}

int removeStaleProvisionalFiles(const std::string& folder, const SweepHost& host)
{
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* dir = ::fdopendir(folderFd);  // owns folderFd from here
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    const bool local = folderIsLocal(folderFd);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const ProvisionalName name = parseProvisionalName(entry->d_name);
        if (!name.ours)
            continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (!isStale(name, static_cast<std::int64_t>(info.st_mtime), host, local))
            continue;
        if (::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

void ProvisionalSweep::visit(const std::string& folder)
{
    if (m_visited.insert(folder).second)
        removeStaleProvisionalFiles(folder);
}

}  // namespace tamvero::sysfile
