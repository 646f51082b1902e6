/*
 * Opens a regular file for reading and serves byte ranges from it, either by pread on the
 * descriptor or from a whole-file copy held in memory. SourceFile::open checks the file and
 * records its identity: path, size, modification time, device and inode. readWhole or adopt then
 * attach a SourceBytes copy, which later reads use instead of the descriptor. A shared
 * HeldBytesBudget caps the bytes held by such copies: readWhole takes from it before allocating,
 * and each SourceBytes gives its size back when destroyed. ByteReader walks a SourceFile through a
 * 64 KiB window, decoding big- and little-endian integers and recording failure in a flag rather
 * than stopping.
 */
#include "pdfengine/image/sourcefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdfengine::image {

namespace {
// A single ByteReader::fill can serve at most this many bytes, so it refuses any larger need.
constexpr std::size_t windowSize = 64 * 1024;
}

std::unique_ptr<SourceFile> SourceFile::open(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "empty file name";
        return nullptr;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a file
    // is refused right after by the regular-file check.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    // fstat on the open descriptor checks the very file that was opened, whatever the path names
    // afterwards.
    FileIdentity identity;
    if (!identify(fd, path, identity)) {
        ::close(fd);
        error = "'" + path + "' is not a regular file";
        return nullptr;
    }
    // Non-blocking mode is cleared only once the file is known to be regular; if F_GETFL fails the
    // flag stays set and the open still succeeds.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::unique_ptr<SourceFile>(new SourceFile(fd, std::move(identity)));
}

SourceFile::~SourceFile()
{
    ::close(m_fd);
}

// The copy gets its own close-on-exec descriptor but shares the same in-memory bytes through the
// shared pointer; it is null if the descriptor cannot be duplicated.
std::unique_ptr<SourceFile> SourceFile::duplicate() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<SourceFile> copy(new SourceFile(fd, m_identity));
    copy->m_bytes = m_bytes;
    return copy;
}

namespace {
// Modification time is folded into nanoseconds, e.g. 2 s and 5 ns give 2000000005.
bool identityOf(const struct stat& st, const std::string& path, FileIdentity& out)
{
    if (!S_ISREG(st.st_mode) || st.st_size < 0)
        return false;
    out.path = path;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return true;
}
}  // namespace

bool SourceFile::identify(int fd, const std::string& path, FileIdentity& out)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && identityOf(st, path, out);
}

// Uses stat on the name, so it reflects whatever file the path resolves to now, which may differ
// from a file already open.
bool SourceFile::identifyPath(const std::string& path, FileIdentity& out)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && identityOf(st, path, out);
}

// The cap check is written as held > cap - size so the sum cannot overflow; with cap 100, held 60
// and size 50, 60 > 50 refuses it. A failed compare_exchange_weak reloads held and repeats the
// check.
bool HeldBytesBudget::take(std::uint64_t size)
{
    std::uint64_t held = m_held.load();
    do {
        if (size > m_cap || held > m_cap - size)
            return false;
    } while (!m_held.compare_exchange_weak(held, held + size));
    return true;
}

SourceBytes::SourceBytes(FileIdentity identity, std::unique_ptr<std::uint8_t[]> data, std::size_t size,
                         std::shared_ptr<HeldBytesBudget> budget)
    : m_identity(std::move(identity)), m_data(std::move(data)), m_size(size), m_budget(std::move(budget))
{
}

SourceBytes::~SourceBytes()
{
    // A null budget means nothing was charged for these bytes.
    if (m_budget)
        m_budget->give(m_size);
}

// Returns true at once if bytes are already attached, without checking the new limit. The budget
// is charged before allocating and refunded if the read comes up short.
bool SourceFile::readWhole(std::uint64_t limit, std::shared_ptr<HeldBytesBudget> budget)
{
    if (m_bytes)
        return true;
    if (size() > limit || size() > SIZE_MAX)
        return false;
    if (budget && !budget->take(size()))
        return false;
    const auto length = static_cast<std::size_t>(size());
    // Left uninitialised: the read fills every byte or the bytes are dropped.
    auto data = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(length, 1));
    if (readSome(0, data.get(), length) != length) {
        if (budget)
            budget->give(size());
        return false;
    }
    m_bytes = std::make_shared<SourceBytes>(m_identity, std::move(data), length, std::move(budget));
    return true;
}

// Accepts a copy only if its identity and size match this file's.
bool SourceFile::adopt(std::shared_ptr<const SourceBytes> bytes)
{
    if (!bytes || !(bytes->identity() == m_identity) || bytes->size() != size())
        return false;
    m_bytes = std::move(bytes);
    return true;
}

// Clamps the request to end of file and returns how many bytes were read; size 100, offset 90,
// length 20 yields 10. A short count means end of file or a read error, and EINTR is retried.
std::size_t SourceFile::readSome(std::uint64_t offset, void* buffer, std::size_t length) const
{
    if (offset >= size())
        return 0;
    if (length > size() - offset)
        length = static_cast<std::size_t>(size() - offset);
    if (m_bytes) {
        std::memcpy(buffer, m_bytes->data() + offset, length);
        return length;
    }
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// All or nothing: a range past the end is refused before any read.
bool SourceFile::readAt(std::uint64_t offset, void* buffer, std::size_t length) const
{
    if (offset > size() || length > size() - offset)
        return false;
    return readSome(offset, buffer, length) == length;
}

bool SourceFile::readVector(std::uint64_t offset, std::uint64_t length, std::uint64_t limit,
                            std::vector<std::uint8_t>& out) const
{
    // The limit is checked before resizing, so an oversized length never allocates.
    if (length > limit || offset > size() || length > size() - offset)
        return false;
    out.resize(static_cast<std::size_t>(length));
    return readAt(offset, out.data(), out.size());
}

ByteReader::ByteReader(const SourceFile& file, std::uint64_t start)
    : m_file(file), m_position(start), m_window(windowSize)
{
}

std::uint64_t ByteReader::remaining() const
{
    return m_position >= m_file.size() ? 0 : m_file.size() - m_position;
}

void ByteReader::seek(std::uint64_t position)
{
    m_position = position;
    // The position is stored even past the end; remaining then reports zero.
    if (position > m_file.size())
        m_failed = true;
}

void ByteReader::skip(std::uint64_t count)
{
    if (count > remaining()) {
        m_position = m_file.size();
        m_failed = true;
        return;
    }
    m_position += count;
}

bool ByteReader::fill(std::size_t need)
{
    // With window start 0, length 65536, position 65530 and need 8, 65538 exceeds 65536, so the
    // window is refilled from 65530.
    if (m_position >= m_windowStart && m_position - m_windowStart + need <= m_windowLength)
        return true;
    if (need > m_window.size() || need > remaining()) {
        m_failed = true;
        return false;
    }
    m_windowStart = m_position;
    m_windowLength = m_file.readSome(m_position, m_window.data(), m_window.size());
    if (m_windowLength < need) {
        m_failed = true;
        return false;
    }
    return true;
}

std::uint8_t ByteReader::u8()
{
    if (!fill(1))
        return 0;
    return m_window[m_position++ - m_windowStart];
}

std::uint16_t ByteReader::u16be()
{
    // After a failed read u8 yields 0, so callers must check the failure flag.
    const unsigned a = u8();
    const unsigned b = u8();
    return static_cast<std::uint16_t>((a << 8) | b);
}

std::uint32_t ByteReader::u32be()
{
    // The high half is read first; a already holds it when the second call runs.
    const std::uint32_t a = u16be();
    return (a << 16) | u16be();
}

std::uint16_t ByteReader::u16le()
{
    const unsigned a = u8();
    const unsigned b = u8();
    return static_cast<std::uint16_t>(a | (b << 8));
}

std::uint32_t ByteReader::u32le()
{
    const std::uint32_t a = u16le();
    return a | (static_cast<std::uint32_t>(u16le()) << 16);
}

// Reads straight through readAt, bypassing the window.
bool ByteReader::bytes(void* out, std::size_t length)
{
    if (length > remaining()) {
        m_failed = true;
        return false;
    }
    if (!m_file.readAt(m_position, out, length)) {
        m_failed = true;
        return false;
    }
    m_position += length;
    return true;
}

bool ByteReader::bytes(std::vector<std::uint8_t>& out, std::uint64_t length, std::uint64_t limit)
{
    if (length > limit || length > remaining()) {
        m_failed = true;
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    return bytes(out.data(), out.size());
}

}  // namespace pdfengine::image
