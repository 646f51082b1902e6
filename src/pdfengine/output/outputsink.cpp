#include "pdfengine/output/outputsink.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "pdfengine/error.h"

namespace pdfengine {

namespace {

// The failure of the write just made, with the system's reason.
Error outputWriteFailure() { return Error(errc::WriteFailed, "Writing the output file failed", failedCallError()); }

}  // namespace

void OutputSink::write(const char* data, std::size_t length)
{
    if (length == 0)
        return;
    if (m_target.memory) {
        m_target.memory->append(data, length);
    } else if (m_holding && m_head.size() + length <= HeadLimit) {
        m_head.append(data, length);
    } else {
        if (m_holding)
            releaseHead();
        if (std::fwrite(data, 1, length, m_target.file) != length)
            throw outputWriteFailure();
    }
    m_offset += length;
    if (m_target.file && m_offset - m_writebackStart >= WritebackChunk)
        startWriteback();
}

void OutputSink::releaseHead()
{
    m_holding = false;
    if (!m_head.empty() && std::fwrite(m_head.data(), 1, m_head.size(), m_target.file) != m_head.size())
        throw outputWriteFailure();
    std::string().swap(m_head);
}

// The finished file is synced before it replaces the target. Asking the
// kernel to start writing each finished chunk back at once lets the disk
// work while the rest is produced, so the final sync waits only for the
// tail instead of the whole file. Only a hint: failures are ignored, and
// the final fsync still decides.
void OutputSink::startWriteback()
{
    if (std::fflush(m_target.file) != 0)
        throw outputWriteFailure();
    ::sync_file_range(::fileno(m_target.file), static_cast<off_t>(m_writebackStart),
                      static_cast<off_t>(m_offset - m_writebackStart), SYNC_FILE_RANGE_WRITE);
    m_writebackStart = m_offset;
}

void OutputSink::setVersionDigit(char digit)
{
    constexpr std::size_t at = 7;  // "%PDF-1." precedes the digit
    if (m_target.memory) {
        (*m_target.memory)[at] = digit;
        return;
    }
    if (m_holding) {
        if (m_head.size() > at)
            m_head[at] = digit;
        releaseHead();
        return;
    }
    errno = 0;  // a short write sets none
    if (std::fflush(m_target.file) != 0 || ::pwrite(::fileno(m_target.file), &digit, 1, at) != 1)
        throw outputWriteFailure();
}

}  // namespace pdfengine
