#pragma once
// The per-document spool: an unlinked temporary file that holds image data
// which cannot be read back from its source (decoded pixels, data of files that
// may vanish before the document is written). It lives as long as the document
// and can be read any number of times (linearisation writes twice).
#include "pdfengine/image/imagedescription.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct z_stream_s;

namespace pdfengine::image {

// Thrown when stored image data cannot be written or read back, or when a
// source file changed after its image was loaded.
class ImageDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SpoolFile {
public:
    SpoolFile() = default;
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Appends bytes and returns their offset. Throws ImageDataError.
    std::uint64_t append(const void* data, std::size_t length);
    // Reads exactly length bytes. Throws ImageDataError.
    void readAt(std::uint64_t offset, void* buffer, std::size_t length) const;
    std::uint64_t size() const { return m_size; }

private:
    void create();
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// Streams data into the spool, optionally Flate-compressing it, and records
// the segments it occupies in an ImageData. Memory stays at one buffer.
class SpoolWriter {
public:
    SpoolWriter(SpoolFile& spool, ImageData& target, bool deflate, int level = 6);
    ~SpoolWriter();
    SpoolWriter(const SpoolWriter&) = delete;
    SpoolWriter& operator=(const SpoolWriter&) = delete;

    void write(const void* data, std::size_t length);
    // Ends the stream; must be called once before the data is used.
    void finish();

private:
    void flushBuffer();
    void runDeflate(int flush);
    SpoolFile& m_spool;
    ImageData& m_target;
    std::unique_ptr<z_stream_s> m_zstream;
    std::vector<unsigned char> m_buffer;
    std::size_t m_used = 0;
    bool m_finished = false;
};

// Feeds the bytes of an image's data, segment by segment, to a sink. Source
// file segments are read only when the file still has the identity it had at
// load time. Throws ImageDataError.
void readImageData(const ImageData& data, const SpoolFile* spool,
                   const std::function<void(const unsigned char*, std::size_t)>& sink);

// Rewrites every source-file segment of data into the spool, so that the data
// no longer depends on the file. Returns false when the file cannot be read.
bool copySourceSegmentsToSpool(ImageData& data, SpoolFile& spool);

}  // namespace pdfengine::image
