#pragma once
// Read access to an image source file: only regular files are opened, every
// read is bounded by the size seen at open time, and the identity recorded then
// lets later readers notice a file that was changed or replaced.
//
// A file may be read whole into memory once (readWhole) and its bytes handed
// on with the identity they were read under: a check made ahead passes them
// to the load of the same file, and the load to the image's data, so that
// the check, the load and the write of the PDF read the file from disk once.
#include "pdfengine/image/imagedescription.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdfengine::image {

// What holds source bytes in memory may keep to a cap: each read whole is
// charged here while its bytes live.
class HeldBytesBudget {
public:
    explicit HeldBytesBudget(std::uint64_t cap) : m_cap(cap) {}
    // Takes `size` bytes when they fit under the cap.
    bool take(std::uint64_t size);
    void give(std::uint64_t size) { m_held.fetch_sub(size); }
    std::uint64_t held() const { return m_held.load(); }

private:
    const std::uint64_t m_cap;
    std::atomic<std::uint64_t> m_held {0};
};

// A file's bytes as one read took them, with the identity the file had then.
class SourceBytes {
public:
    SourceBytes(FileIdentity identity, std::unique_ptr<std::uint8_t[]> data, std::size_t size,
                std::shared_ptr<HeldBytesBudget> budget);
    ~SourceBytes();
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    const FileIdentity& identity() const { return m_identity; }
    const std::uint8_t* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

private:
    FileIdentity m_identity;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size;
    std::shared_ptr<HeldBytesBudget> m_budget;  // charged with m_size, if any
};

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
    // The same open file (its descriptor duplicated, its bytes in memory
    // shared) for a reader that may outlive this object; null where no
    // descriptor is left.
    std::unique_ptr<SourceFile> duplicate() const;

    // Reads the whole file into memory with one read, when it is at most
    // `limit` bytes long (and, with a budget, while that has room for it):
    // later reads take these bytes. False where it was not read so (too
    // large, no room, or the file is shorter than it was at open).
    bool readWhole(std::uint64_t limit, std::shared_ptr<HeldBytesBudget> budget = nullptr);
    // Reads from bytes read before of this very file: they must have this
    // file's identity (else nothing changes and false is answered).
    bool adopt(std::shared_ptr<const SourceBytes> bytes);
    // The file's bytes in memory, or null.
    const std::shared_ptr<const SourceBytes>& bytes() const { return m_bytes; }

    // Reads exactly length bytes at offset; false when they are not all there.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t length) const;
    // Reads up to length bytes; returns the count (0 at or past the end).
    std::size_t readSome(std::uint64_t offset, void* buffer, std::size_t length) const;
    // Reads [offset, offset + length) into a vector, refusing more than limit.
    bool readVector(std::uint64_t offset, std::uint64_t length, std::uint64_t limit,
                    std::vector<std::uint8_t>& out) const;

    // The identity of an open descriptor (fstat), for the checks of later readers.
    static bool identify(int fd, const std::string& path, FileIdentity& out);
    // The identity of the file a path names now (stat); false where there is
    // no regular file.
    static bool identifyPath(const std::string& path, FileIdentity& out);

private:
    SourceFile(int fd, FileIdentity identity) : m_fd(fd), m_identity(std::move(identity)) {}
    int m_fd;
    FileIdentity m_identity;
    std::shared_ptr<const SourceBytes> m_bytes;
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
