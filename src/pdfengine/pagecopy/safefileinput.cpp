/*
 * Reads a source PDF for qpdf through positioned reads and a 64 KiB window, with a position of its
 * own that needs no open descriptor. open() records the file's device, inode, size and
 * modification time, and ensureOpen() reopens by path and refuses a file that no longer matches
 * all of them. Every open, use and close is reported to the shared DescriptorBudget, which keeps
 * its list most recent first and closes the least recently used sources once more than its limit
 * are open.
 */
#include "pdfengine/pagecopy/safefileinput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pdfengine/error.h"
#include "pdfengine/stop.h"

namespace pdfengine {

namespace {
constexpr size_t WindowSize = 64 * 1024;

// Nanoseconds, so a change within the same second still differs.
long long mtimeOf(const struct stat& st) { return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec; }
}  // namespace

void DescriptorBudget::opened(SafeFileInputSource* source)
{
    m_open.push_front(source);
    // The stored iterator lets touched() and closed() move or erase the entry without a search.
    source->m_budgetEntry = m_open.begin();
    // Stops at the source just opened, so it is never closed by its own opening, even with a limit
    // of zero; each closeDescriptor() erases the back entry through closed(), so the loop
    // advances.
    while (m_open.size() > m_limit && m_open.back() != source)
        m_open.back()->closeDescriptor();
}

void DescriptorBudget::touched(SafeFileInputSource* source)
{
    // splice keeps m_budgetEntry valid while making the source the most recent.
    if (source->m_budgetEntry != m_open.begin())
        m_open.splice(m_open.begin(), m_open, source->m_budgetEntry);
}

void DescriptorBudget::closed(SafeFileInputSource* source) { m_open.erase(source->m_budgetEntry); }

SafeFileInputSource::SafeFileInputSource(std::string path, std::shared_ptr<DescriptorBudget> budget)
    : m_path(std::move(path)), m_budget(std::move(budget))
{
}

std::shared_ptr<SafeFileInputSource> SafeFileInputSource::open(const std::string& path,
                                                                std::shared_ptr<DescriptorBudget> budget)
{
    auto source = std::make_shared<SafeFileInputSource>(path, std::move(budget));
    // O_NONBLOCK keeps opening a FIFO from blocking before fstat rejects it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Error(errc::SourceUnreadable, "Cannot open the source file");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(errc::NotRegularFile, "The source is not a regular file");
    }
    source->m_fd = fd;
    source->m_dev = st.st_dev;
    source->m_ino = st.st_ino;
    source->m_size = st.st_size;
    source->m_mtimeNs = mtimeOf(st);
    if (source->m_budget)
        source->m_budget->opened(source.get());
    return source;
}

// Also removes the entry from the budget's list, which would otherwise point at a destroyed
// source.
SafeFileInputSource::~SafeFileInputSource() { closeDescriptor(); }

void SafeFileInputSource::closeDescriptor()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    if (m_budget)
        m_budget->closed(this);
}

void SafeFileInputSource::ensureOpen()
{
    if (m_fd >= 0) {
        if (m_budget)
            m_budget->touched(this);
        return;
    }
    int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Error(errc::SourceUnreadable, "The source file is no longer readable");
    struct stat st {};
    // Any difference from what open() recorded means the path now names another or a modified
    // file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != m_dev || st.st_ino != m_ino ||
        st.st_size != m_size || mtimeOf(st) != m_mtimeNs) {
        ::close(fd);
        throw Error(errc::SourceUnreadable, "The source file changed while it was in use");
    }
    m_fd = fd;
    if (m_budget)
        m_budget->opened(this);
}

void SafeFileInputSource::seek(qpdf_offset_t offset, int whence)
{
    // SEEK_END counts from the size recorded at open, not the file's current size.
    qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_pos : m_size;
    qpdf_offset_t target = base + offset;
    if (target < 0)
        throw Error(errc::SourceUnreadable, "A read before the start of the source file");
    m_pos = target;
}

void SafeFileInputSource::unreadCh(char) { if (m_pos > 0) --m_pos; }

size_t SafeFileInputSource::read(char* out, size_t length)
{
    // The reads of a source that is opened, its objects resolved or its
    // streams decoded: a scan of a large damaged file stops here.
    pollStop();
    last_offset = m_pos;
    size_t done = 0;
    // Reads end at the recorded size even if the file has grown.
    while (done < length && m_pos < m_size) {
        if (m_pos >= m_bufferStart && m_pos < m_bufferStart + static_cast<qpdf_offset_t>(m_bufferLength)) {
            size_t offset = static_cast<size_t>(m_pos - m_bufferStart);
            size_t n = std::min(length - done, m_bufferLength - offset);
            std::memcpy(out + done, m_buffer.data() + offset, n);
            done += n;
            m_pos += static_cast<qpdf_offset_t>(n);
            continue;
        }
        // Large reads go straight to the caller's buffer.
        ensureOpen();
        // With an empty window, a 100 KiB request goes directly into `out`, while a 10-byte
        // request fills a 64 KiB window at m_pos and the next pass copies from it.
        if (length - done >= WindowSize) {
            ssize_t n = ::pread(m_fd, out + done, length - done, m_pos);
            // An interrupted read is retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
            m_pos += n;
            continue;
        }
        m_buffer.resize(WindowSize);
        ssize_t n = ::pread(m_fd, m_buffer.data(), WindowSize, m_pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The window is emptied and the call returns fewer bytes than asked.
            m_bufferLength = 0;
            break;
        }
        m_bufferStart = m_pos;
        m_bufferLength = static_cast<size_t>(n);
    }
    return done;
}

qpdf_offset_t findAndSkipNextEOLByReading(InputSource& input)
{
    char chunk[4096];
    while (true) {
        const qpdf_offset_t chunkStart = input.tell();
        const size_t n = input.read(chunk, sizeof chunk);
        // At the end of the input, the end offset is the answer.
        if (n == 0)
            return input.tell();
        const char* cr = static_cast<const char*>(std::memchr(chunk, '\r', n));
        const char* lf = static_cast<const char*>(std::memchr(chunk, '\n', n));
        // The earlier of the first CR and the first LF.
        const char* eol = cr && lf ? std::min(cr, lf) : cr ? cr : lf;
        if (!eol)
            continue;
        // For a chunk starting at 100 with an LF at index 5, the answer is 105 and reading resumes
        // at 106, skipping any further CR and LF characters; the first other byte is stepped back
        // over.
        const qpdf_offset_t result = chunkStart + (eol - chunk);
        input.seek(result + 1, SEEK_SET);
        char ch = 0;
        while (input.read(&ch, 1) == 1) {
            if (ch != '\r' && ch != '\n') {
                input.unreadCh(ch);
                break;
            }
        }
        return result;
    }
}

qpdf_offset_t SafeFileInputSource::findAndSkipNextEOL() { return findAndSkipNextEOLByReading(*this); }

}  // namespace pdfengine
