#pragma once
// An InputSource for qpdf over a source PDF file that
//  - opens only regular files (never FIFOs or devices, which could block),
//  - may close its descriptor at any time and reopen it on the next read,
//    checking that the path still names the same unchanged file,
//  - shares a descriptor budget with the other sources of one Context, so
//    that thousands of imported sources never hold more than a few
//    descriptors open, while qpdf reads their streams lazily until the output
//    is written.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include <qpdf/InputSource.hh>

namespace pdfengine {

// InputSource::findAndSkipNextEOL for a source that reads through its own
// read(), seek() and unreadCh(): answers the offset of the next CR or LF (or
// the end of the input) and leaves the position after the run of CR and LF
// characters that follows.
qpdf_offset_t findAndSkipNextEOLByReading(InputSource& input);

class SafeFileInputSource;

// Least recently used sources with an open descriptor; the oldest is closed
// when more than `limit` are open. One budget per Context, used by one thread.
class DescriptorBudget {
public:
    explicit DescriptorBudget(size_t limit) : m_limit(limit) {}
    size_t openCount() const { return m_open.size(); }

private:
    friend class SafeFileInputSource;
    void opened(SafeFileInputSource* source);
    void touched(SafeFileInputSource* source);
    void closed(SafeFileInputSource* source);

    size_t m_limit;
    std::list<SafeFileInputSource*> m_open;  // most recent first
};

class SafeFileInputSource final : public InputSource {
public:
    // Throws Error NotRegularFile or SourceUnreadable.
    static std::shared_ptr<SafeFileInputSource> open(const std::string& path,
                                                     std::shared_ptr<DescriptorBudget> budget);
    ~SafeFileInputSource() override;

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return m_path; }
    qpdf_offset_t tell() override { return m_pos; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { m_pos = 0; }
    size_t read(char* out, size_t length) override;
    void unreadCh(char ch) override;

    void closeDescriptor();
    qpdf_offset_t size() const { return m_size; }

    SafeFileInputSource(std::string path, std::shared_ptr<DescriptorBudget> budget);

private:
    friend class DescriptorBudget;
    void ensureOpen();

    std::string m_path;
    std::shared_ptr<DescriptorBudget> m_budget;
    std::list<SafeFileInputSource*>::iterator m_budgetEntry;
    int m_fd = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    qpdf_offset_t m_size = 0;
    long long m_mtimeNs = 0;
    qpdf_offset_t m_pos = 0;
    std::vector<char> m_buffer;      // a window of the file
    qpdf_offset_t m_bufferStart = 0;
    size_t m_bufferLength = 0;
};

}  // namespace pdfengine
