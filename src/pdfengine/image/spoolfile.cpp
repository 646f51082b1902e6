/*
 * Keeps image data in an unlinked temporary file and hands it back to a sink. SpoolWriter collects
 * bytes (Flate-compressed or not) in one chunk-sized buffer and appends each full or final buffer
 * to SpoolFile, recording the range as a Spool segment of the target ImageData. readImageData
 * later walks an ImageData's segments in order: spool ranges through pread, source-file ranges
 * from held bytes or a reopened file, both only while the file's identity still matches.
 * copySourceSegmentsToSpool combines the two so that data stops depending on its file. The spool's
 * descriptor is created on the first append and closed with the SpoolFile.
 */
#include "pdfengine/image/spoolfile.h"

#include "pdfengine/image/sourcefile.h"
#include "pdfengine/stop.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace pdfengine::image {

namespace {
constexpr std::size_t chunkSize = 256 * 1024;

std::string temporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    if (dir && *dir)
        return dir;
    return "/tmp";
}
}  // namespace

// Any value outside the three cases falls through to 1.
int componentCount(ColorFamily family)
{
    switch (family) {
    case ColorFamily::Gray: return 1;
    case ColorFamily::Rgb: return 3;
    case ColorFamily::Cmyk: return 4;
    }
    return 1;
}

std::uint64_t ImageData::totalLength() const
{
    std::uint64_t total = 0;
    for (const auto& s : segments)
        total += s.length;
    return total;
}

bool ImageData::usesSourceFile() const
{
    for (const auto& s : segments)
        if (s.origin == DataSegment::Origin::SourceFile)
            return true;
    return false;
}

// Zero-length ranges are dropped, and a range that starts where the last one of the same origin
// ends extends it: after {Spool, 0, 100}, append(Spool, 100, 50) gives {Spool, 0, 150}, while
// append(Spool, 200, 50) adds a second segment.
void ImageData::append(DataSegment::Origin origin, std::uint64_t offset, std::uint64_t length)
{
    if (length == 0)
        return;
    if (!segments.empty()) {
        auto& last = segments.back();
        if (last.origin == origin && last.offset + last.length == offset) {
            last.length += length;
            return;
        }
    }
    segments.push_back({origin, offset, length});
}

SpoolFile::~SpoolFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SpoolFile::create()
{
    const std::string dir = temporaryFolder();
    // An anonymous file never shows up in the folder and vanishes with the
    // descriptor, even when the program is killed.
    m_fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        // When O_TMPFILE fails, a named file is made and unlinked at once, so it is visible in the
        // folder only between these two calls.
        std::string name = dir + "/tamvero-spool-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(name.c_str());
    }
    if (m_fd < 0)
        throw ImageDataError(std::string("cannot create the image spool file: ") + std::strerror(errno));
}

// Bytes go at the current end with pwrite, which retries on EINTR and continues after short
// writes. m_size grows only once all bytes are written, so a throw leaves the size unchanged, and
// the next append writes over any partial bytes.
std::uint64_t SpoolFile::append(const void* data, std::size_t length)
{
    if (m_fd < 0)
        create();
    const std::uint64_t offset = m_size;
    std::size_t done = 0;
    const auto* in = static_cast<const unsigned char*>(data);
    while (done < length) {
        const ssize_t n = ::pwrite(m_fd, in + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ImageDataError(std::string("cannot write the image spool file: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    m_size += length;
    return offset;
}

void SpoolFile::readAt(std::uint64_t offset, void* buffer, std::size_t length) const
{
    // Written as length > m_size - offset so that offset + length cannot overflow. A zero-length
    // read needs no descriptor, which lets an empty spool be read.
    if (offset > m_size || length > m_size - offset || (length && m_fd < 0))
        throw ImageDataError("image spool read out of range");
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ImageDataError("cannot read the image spool file");
        done += static_cast<std::size_t>(n);
    }
}

// If deflateInit fails, the stream is reset before the throw so that the destructor never calls
// deflateEnd on a stream that was not started.
SpoolWriter::SpoolWriter(SpoolFile& spool, ImageData& target, bool deflate, int level)
    : m_spool(spool), m_target(target), m_buffer(chunkSize)
{
    if (deflate) {
        m_zstream = std::make_unique<z_stream_s>();
        std::memset(m_zstream.get(), 0, sizeof(z_stream_s));
        if (deflateInit(m_zstream.get(), level) != Z_OK) {
            m_zstream.reset();
            throw ImageDataError("cannot start Flate compression");
        }
    }
}

SpoolWriter::~SpoolWriter()
{
    if (m_zstream)
        deflateEnd(m_zstream.get());
}

// Successive flushes land at adjacent spool offsets, so ImageData::append merges them into one
// segment unless another writer appended in between.
void SpoolWriter::flushBuffer()
{
    if (m_used == 0)
        return;
    const std::uint64_t offset = m_spool.append(m_buffer.data(), m_used);
    m_target.append(DataSegment::Origin::Spool, offset, m_used);
    m_used = 0;
}

// Each pass gives deflate the unused tail of the buffer as output room and first flushes the
// buffer when it is full. m_used is recomputed from avail_out. With Z_NO_FLUSH the loop stops once
// input is used up or deflate left output room. With Z_FINISH it goes on until Z_STREAM_END, so
// all pending output reaches the buffer. Z_BUF_ERROR only means no progress was possible.
void SpoolWriter::runDeflate(int flush)
{
    auto* z = m_zstream.get();
    for (;;) {
        if (m_used == m_buffer.size())
            flushBuffer();
        z->next_out = m_buffer.data() + m_used;
        z->avail_out = static_cast<uInt>(m_buffer.size() - m_used);
        const int rc = deflate(z, flush);
        m_used = m_buffer.size() - z->avail_out;
        if (rc == Z_STREAM_END)
            return;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw ImageDataError("Flate compression failed");
        if (flush == Z_NO_FLUSH && z->avail_in == 0)
            return;
        if (z->avail_out != 0 && flush == Z_NO_FLUSH)
            return;
    }
}

void SpoolWriter::write(const void* data, std::size_t length)
{
    // Every loader's decoded rows come here.
    pollStop();
    if (m_finished)
        throw ImageDataError("write after the end of an image stream");
    const auto* in = static_cast<const unsigned char*>(data);
    if (!m_zstream) {
        // Uncompressed bytes fill the buffer piecewise. With 200 KiB already held, a 100 KiB write
        // copies 56 KiB, flushes 256 KiB, then keeps 44 KiB.
        while (length > 0) {
            const std::size_t n = std::min(length, m_buffer.size() - m_used);
            std::memcpy(m_buffer.data() + m_used, in, n);
            m_used += n;
            in += n;
            length -= n;
            if (m_used == m_buffer.size())
                flushBuffer();
        }
        return;
    }
    while (length > 0) {
        // zlib counts in uInt; feed at most 1 GiB at a time.
        const std::size_t n = std::min<std::size_t>(length, 1u << 30);
        m_zstream->next_in = const_cast<Bytef*>(in);
        m_zstream->avail_in = static_cast<uInt>(n);
        while (m_zstream->avail_in > 0)
            runDeflate(Z_NO_FLUSH);
        in += n;
        length -= n;
    }
}

// Safe to call twice. Z_FINISH drains deflate's pending output, and the last flush writes the
// partly filled buffer. Later writes throw.
void SpoolWriter::finish()
{
    if (m_finished)
        return;
    if (m_zstream) {
        m_zstream->next_in = nullptr;
        m_zstream->avail_in = 0;
        runDeflate(Z_FINISH);
    }
    flushBuffer();
    m_finished = true;
}

void readImageData(const ImageData& data, const SpoolFile* spool,
                   const std::function<void(const unsigned char*, std::size_t)>& sink)
{
    std::unique_ptr<SourceFile> file;
    // Sized to the data when that is smaller than a chunk, and left
    // uninitialised: every byte is read into before it is passed on, and
    // zeroing a full chunk for each small image (a scanned page, a
    // thumbnail) costs more than reading it.
    std::uint64_t total = 0;
    for (const auto& segment : data.segments)
        total += segment.length;
    // The buffer is the total length capped at one chunk, and at least 1 byte. For example, 10,000
    // bytes in all gives a 10,000-byte buffer, 0 gives 1 byte, and 1 MiB gives 256 KiB.
    const std::size_t bufferSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, std::max<std::uint64_t>(total, 1)));
    std::unique_ptr<unsigned char[]> buffer;
    // The path's identity is checked once per call, before the first segment served from held
    // bytes.
    bool heldChecked = false;
    for (const auto& segment : data.segments) {
        if (segment.origin == DataSegment::Origin::SourceFile && data.held) {
            // The bytes read at load time go out as they are, while the file
            // is still the one they were read from: a file changed or gone
            // since fails the document as a read of it would.
            if (!heldChecked) {
                FileIdentity now;
                if (!SourceFile::identifyPath(data.source.path, now))
                    throw ImageDataError("image file '" + data.source.path + "' can no longer be read");
                if (!(now == data.source))
                    throw ImageDataError("image file '" + data.source.path + "' was changed after it was loaded");
                heldChecked = true;
            }
            const SourceBytes& held = *data.held;
            // An overflow-safe bounds check of the segment against the held bytes.
            if (segment.offset > held.size() || segment.length > held.size() - segment.offset)
                throw ImageDataError("image file '" + data.source.path + "' became shorter");
            sink(held.data() + segment.offset, static_cast<std::size_t>(segment.length));
            continue;
        }
        // The file is opened once, at the first source-file segment that held bytes do not serve,
        // and must have the identity recorded at load time.
        if (segment.origin == DataSegment::Origin::SourceFile && !file) {
            std::string error;
            file = SourceFile::open(data.source.path, error);
            if (!file)
                throw ImageDataError("image file '" + data.source.path + "' can no longer be read");
            if (!(file->identity() == data.source))
                throw ImageDataError("image file '" + data.source.path +
                                     "' was changed after it was loaded");
        }
        if (segment.origin == DataSegment::Origin::Spool && !spool)
            throw ImageDataError("image spool data without a spool");
        // The buffer is allocated only when a segment is read from disk, so data served wholly
        // from held bytes allocates nothing.
        if (!buffer)
            buffer = std::make_unique_for_overwrite<unsigned char[]>(bufferSize);
        std::uint64_t done = 0;
        while (done < segment.length) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(bufferSize, segment.length - done));
            if (segment.origin == DataSegment::Origin::Spool) {
                spool->readAt(segment.offset + done, buffer.get(), n);
            } else if (!file->readAt(segment.offset + done, buffer.get(), n)) {
                throw ImageDataError("image file '" + data.source.path + "' became shorter");
            }
            // Checked for each chunk, so a long read can be stopped between chunks.
            pollStop();
            sink(buffer.get(), n);
            done += n;
        }
    }
    if (file) {
        // A change during the read is caught as well.
        FileIdentity after;
        // fstat on the descriptor that was read, compared with the load-time identity once more.
        if (!SourceFile::identify(file->descriptor(), data.source.path, after) || !(after == data.source))
            throw ImageDataError("image file '" + data.source.path + "' changed while it was read");
    }
}

bool copySourceSegmentsToSpool(ImageData& data, SpoolFile& spool)
{
    // With no source-file segment there is nothing to copy, and data stays as it is.
    if (!data.usesSourceFile())
        return true;
    ImageData copy;
    copy.source = data.source;
    try {
        SpoolWriter writer(spool, copy, false);
        // Every segment passes through, including spool segments, which are read back and appended
        // to the spool again. The copy is therefore one run of new spool ranges.
        readImageData(data, &spool, [&](const unsigned char* bytes, std::size_t n) { writer.write(bytes, n); });
        writer.finish();
    } catch (const ImageDataError&) {
        // On any read or write failure the copy is discarded and data keeps its segments, although
        // bytes already appended stay in the spool.
        return false;
    }
    copy.source = FileIdentity{};
    // Only source was set on the copy, so the old segments and any held bytes go with the old
    // data.
    data = std::move(copy);
    return true;
}

}  // namespace pdfengine::image
