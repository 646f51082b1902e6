#pragma once
// Read access to an image source file: only regular files are opened, every
// read is bounded by the size seen at open time, and the identity recorded then
// lets later readers notice a file that was changed or replaced.
#include "pdfengine/image/imagedescription.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdfengine::image {

class SourceFile {
public:
    // Opens a regular file for reading; returns null (with a reason) otherwise.
    static std::unique_ptr<SourceFile> open(const std::string& path, std::string& error);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const FileIdentity& identity() const { return m_identity; }
    std::uint64_t size() const { return m_identity.size; }
    int descriptor() const { return m_fd; }

    // Reads exactly length bytes at offset; false when they are not all there.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t length) const;
    // Reads up to length bytes; returns the count (0 at or past the end).
    std::size_t readSome(std::uint64_t offset, void* buffer, std::size_t length) const;
    // Reads [offset, offset + length) into a vector, refusing more than limit.
    bool readVector(std::uint64_t offset, std::uint64_t length, std::uint64_t limit,
                    std::vector<std::uint8_t>& out) const;

    // The identity of an open descriptor (fstat), for the checks of later readers.
    static bool identify(int fd, const std::string& path, FileIdentity& out);

private:
    SourceFile(int fd, FileIdentity identity) : m_fd(fd), m_identity(std::move(identity)) {}
    int m_fd;
    FileIdentity m_identity;
};

// Sequential reads over a source file with a small window, for header parsers.
// Every read is checked; a short read sets the failed state and yields zeros.
class ByteReader {
public:
    explicit ByteReader(const SourceFile& file, std::uint64_t start = 0);

    std::uint64_t position() const { return m_position; }
    std::uint64_t remaining() const;
    bool failed() const { return m_failed; }
    void seek(std::uint64_t position);
    void skip(std::uint64_t count);

    std::uint8_t u8();
    std::uint16_t u16be();
    std::uint32_t u32be();
    std::uint16_t u16le();
    std::uint32_t u32le();
    bool bytes(void* out, std::size_t length);
    bool bytes(std::vector<std::uint8_t>& out, std::uint64_t length, std::uint64_t limit);

private:
    bool fill(std::size_t need);
    const SourceFile& m_file;
    std::uint64_t m_position;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;
    bool m_failed = false;
};

}  // namespace pdfengine::image
