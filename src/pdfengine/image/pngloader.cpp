// PNG files: the common case (not interlaced, no alpha channel, up to 8 bits,
// or 16 bits where the PDF version allows, no transparent colour that a
// reader would ignore) keeps the IDAT data as it is, as FlateDecode with PNG
// predictors. Everything else is decoded with libpng,
// row by row where possible, into the document's spool.
#include "pdfengine/image/iccprofile.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/stop.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <png.h>
#include <zlib.h>

namespace pdfengine::image {

namespace {

struct PngChunks {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colorType = -1;
    int interlace = 0;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> transparency;
    bool haveTransparency = false;
    std::vector<std::uint8_t> iccCompressed;
    double dpiX = 0;
    double dpiY = 0;
    std::vector<DataSegment> idat;
    // Ancillary chunks left out for a wrong checksum, in file order, each
    // type once.
    std::vector<std::string> droppedChunks;
    // The file ends inside the chunk named here (or inside the next chunk's
    // header: "next"), after image data: the picture may still be whole.
    std::string cutInChunk;
    // Lines of what the load read otherwise than the file says (a colour
    // profile left out, pixels indexing past the palette), in order.
    std::vector<std::string> notes;
};

// Bit 5 of a chunk type's first letter: set (lower case) for ancillary
// chunks, which a decoder may go without.
bool isAncillary(const char* type)
{
    return (static_cast<unsigned char>(type[0]) & 0x20) != 0;
}

bool validDepth(int colorType, int depth)
{
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// Walks every chunk up to IEND, checking CRCs, and keeps what the PDF needs.
bool readChunks(const SourceFile& file, const ImageLimits& limits, PngChunks& png, std::string& error)
{
    ByteReader in(file, 8);
    bool first = true;
    bool ended = false;
    bool idatDone = false;
    std::vector<std::uint8_t> data;
    // A file that ends inside a chunk after image data is read as far as it
    // goes (whether its picture is whole is for the image data to tell);
    // anywhere else it is refused.
    const auto cutShort = [&](const std::string& chunk) {
        if (png.idat.empty()) {
            error = "truncated PNG chunk";
            return false;
        }
        png.cutInChunk = chunk;
        return true;
    };
    for (int count = 0; count < 1000000 && !ended; ++count) {
        const std::uint32_t length = in.u32be();
        char type[4];
        in.bytes(type, 4);
        if (in.failed() || (length <= 0x7FFFFFFFu && length > in.remaining())) {
            if (!cutShort(in.failed() ? "next" : std::string(type, 4)))
                return false;
            break;
        }
        if (length > 0x7FFFFFFFu) {
            error = "damaged PNG chunk length";
            return false;
        }
        const std::uint64_t start = in.position();
        const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
        const bool keep = !isIdat && (std::memcmp(type, "IHDR", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0 ||
                                      std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "pHYs", 4) == 0 ||
                                      std::memcmp(type, "iCCP", 4) == 0);
        // The CRC covers type and data; IDAT is streamed, others are small.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        if (keep || length <= 65536) {
            if (!in.bytes(data, length, limits.maxMetadataBytes)) {
                error = "PNG chunk too large";
                return false;
            }
            crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        } else {
            std::vector<std::uint8_t> buffer(65536);
            std::uint64_t left = length;
            while (left > 0) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
                if (!in.bytes(buffer.data(), n)) {
                    error = "truncated PNG chunk";
                    return false;
                }
                crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
                left -= n;
            }
        }
        const std::uint32_t stored = in.u32be();
        if (in.failed()) {
            // The chunk's data is there, its checksum is not: image data
            // goes no further than what was read before it.
            if (!cutShort(std::string(type, 4)))
                return false;
            break;
        }
        if (stored != crc) {
            // As libpng does by default: a damaged ancillary chunk is left
            // out (and said), a damaged critical chunk refuses the file.
            const std::string name(type, 4);
            if (!isAncillary(type) || first) {
                error = "PNG chunk checksum mismatch (" + name + ")";
                return false;
            }
            if (std::find(png.droppedChunks.begin(), png.droppedChunks.end(), name) == png.droppedChunks.end())
                png.droppedChunks.push_back(name);
            if (!png.idat.empty())
                idatDone = true;
            continue;
        }
        if (first && std::memcmp(type, "IHDR", 4) != 0) {
            error = "PNG without a header chunk";
            return false;
        }
        first = false;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13 || png.colorType >= 0) {
                error = "damaged PNG header";
                return false;
            }
            png.width = (std::uint32_t(data[0]) << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
            png.height = (std::uint32_t(data[4]) << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
            png.bitDepth = data[8];
            png.colorType = data[9];
            png.interlace = data[12];
            if (!validDepth(png.colorType, png.bitDepth) || data[10] != 0 || data[11] != 0 || data[12] > 1) {
                error = "unsupported PNG header values";
                return false;
            }
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (length == 0 || length % 3 != 0 || length > 768) {
                error = "damaged PNG palette";
                return false;
            }
            png.palette = data;
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            png.transparency = data;
            png.haveTransparency = true;
        } else if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && data[8] == 1) {
            const std::uint32_t x = (std::uint32_t(data[0]) << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
            const std::uint32_t y = (std::uint32_t(data[4]) << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
            png.dpiX = dotsPerInch(x, 3);
            png.dpiY = dotsPerInch(y, 3);
        } else if (std::memcmp(type, "iCCP", 4) == 0) {
            png.iccCompressed = data;
        } else if (isIdat) {
            if (idatDone) {
                error = "PNG image data is not contiguous";
                return false;
            }
            if (length)
                png.idat.push_back({DataSegment::Origin::SourceFile, start, length});
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        if (!isIdat && !png.idat.empty())
            idatDone = true;
    }
    if ((!ended && png.cutInChunk.empty()) || png.idat.empty() || png.colorType < 0 ||
        (png.colorType == 3 && png.palette.empty())) {
        error = "incomplete PNG file";
        return false;
    }
    return true;
}

// The profile of an iCCP chunk: name, method 0, zlib data.
bool inflateProfile(const std::vector<std::uint8_t>& chunk, std::uint64_t limit, std::vector<std::uint8_t>& out)
{
    const auto nul = std::find(chunk.begin(), chunk.end(), 0);
    if (nul == chunk.end() || nul - chunk.begin() > 79 || chunk.end() - nul < 3 || nul[1] != 0)
        return false;
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(&*(nul + 2));
    z.avail_in = static_cast<uInt>(chunk.end() - (nul + 2));
    std::vector<std::uint8_t> buffer(65536);
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        if (out.size() > limit || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0))
            rc = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Whether every mainstream reader honours this colour key (/Mask [min max
// ...]) on the samples as stored. At 16 bits poppler and Ghostscript match
// the key against samples cut to 8 bits (a transparent area shows its colour,
// or a key of 0 takes in its neighbours) and MuPDF has drawn such images
// blank; on palette indices below 8 bits MuPDF ignores any key but entry 0. Images whose key fails are decoded, the key made a soft mask.
bool colourKeyDrawnByEveryReader(const std::vector<int>& key, int bitDepth, bool palette)
{
    if (bitDepth == 16)
        return false;
    return !palette || bitDepth == 8 || key.front() == 0;
}

std::uint64_t rowBytes(std::uint32_t width, int channels, int depth)
{
    return (std::uint64_t(width) * std::uint64_t(channels) * std::uint64_t(depth) + 7) / 8;
}

int channelsOf(int colorType)
{
    switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    default: return 4;
    }
}

// One pass of the image data: its rows' bytes with the filter byte, its
// rows and its pixels a row.
struct ImagePass {
    std::uint64_t stride = 0;
    std::uint64_t rows = 0;
    std::uint32_t width = 0;
};

// The passes of the image data: one, or the seven of Adam7 interlacing (an
// empty pass has no rows and is left out).
std::vector<ImagePass> imagePasses(const PngChunks& png)
{
    const int channels = channelsOf(png.colorType);
    if (png.interlace == 0)
        return {{rowBytes(png.width, channels, png.bitDepth) + 1, png.height, png.width}};
    static constexpr std::uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr std::uint32_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<ImagePass> passes;
    for (int p = 0; p < 7; ++p) {
        const std::uint32_t w = png.width > x0[p] ? (png.width - x0[p] + dx[p] - 1) / dx[p] : 0;
        const std::uint32_t h = png.height > y0[p] ? (png.height - y0[p] + dy[p] - 1) / dy[p] : 0;
        if (w > 0 && h > 0)
            passes.push_back({rowBytes(w, channels, png.bitDepth) + 1, h, w});
    }
    return passes;
}

// Where the rows of the image data start, each with its filter byte.
class RowStarts {
public:
    explicit RowStarts(const PngChunks& png) : m_passes(imagePasses(png))
    {
        for (const ImagePass& pass : m_passes)
            m_total += pass.stride * pass.rows;
    }

    // The bytes of the whole image data.
    std::uint64_t total() const { return m_total; }

    // Whether the byte at `at` starts a row; asked of every byte in order.
    bool startsRow(std::uint64_t at)
    {
        if (m_pass >= m_passes.size() || at != m_next)
            return false;
        m_next += m_passes[m_pass].stride;
        if (++m_row == m_passes[m_pass].rows) {
            ++m_pass;
            m_row = 0;
        }
        return true;
    }

private:
    std::vector<ImagePass> m_passes;
    std::uint64_t m_total = 0;
    std::size_t m_pass = 0;
    std::uint64_t m_row = 0;
    std::uint64_t m_next = 0;
};

// The highest palette index of a palette image's pixels, from the image data
// as it comes out of the inflater: each row's filter undone (palette rows
// are filtered a byte at a time), then its indices read. Bytes past the last
// row are not the picture's.
class PaletteIndexScan {
public:
    explicit PaletteIndexScan(const PngChunks& png) : m_passes(imagePasses(png)), m_depth(png.bitDepth) { startPass(); }

    void feed(const std::uint8_t* bytes, std::size_t count)
    {
        while (count > 0 && m_pass < m_passes.size()) {
            if (!m_haveFilter) {
                m_filter = *bytes++;
                --count;
                m_haveFilter = true;
                continue;
            }
            const std::size_t n = std::min(count, m_current.size() - m_filled);
            std::memcpy(m_current.data() + m_filled, bytes, n);
            m_filled += n;
            bytes += n;
            count -= n;
            if (m_filled == m_current.size())
                endRow();
        }
    }
    int highest() const { return m_highest; }

private:
    static std::uint8_t paeth(int a, int b, int c)
    {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
    }
    void startPass()
    {
        if (m_pass >= m_passes.size())
            return;
        const auto stride = static_cast<std::size_t>(m_passes[m_pass].stride - 1);
        m_current.assign(stride, 0);
        m_previous.assign(stride, 0);
    }
    // Undoes the row's filter (one byte a pixel: the left neighbour is the
    // byte before), in place.
    void unfilter()
    {
        std::uint8_t* row = m_current.data();
        const std::uint8_t* up = m_previous.data();
        const std::size_t n = m_current.size();
        switch (m_filter) {
        case 1:
            for (std::size_t i = 1; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + ((i > 0 ? row[i - 1] : 0) + up[i]) / 2);
            break;
        case 4:
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + (i > 0 ? paeth(row[i - 1], up[i], up[i - 1]) : up[i]));
            break;
        default:
            break;
        }
    }
    void endRow()
    {
        unfilter();
        const std::uint32_t width = m_passes[m_pass].width;
        if (m_depth == 8) {
            m_highest = std::max<int>(m_highest, *std::max_element(m_current.begin(), m_current.begin() + width));
        } else {
            const unsigned mask = (1u << m_depth) - 1;
            for (std::uint64_t x = 0; x < width; ++x) {
                const std::uint64_t bit = x * std::uint64_t(m_depth);
                const int index = int((m_current[static_cast<std::size_t>(bit / 8)] >> (8 - m_depth - int(bit % 8))) & mask);
                m_highest = std::max(m_highest, index);
            }
        }
        std::swap(m_current, m_previous);
        m_filled = 0;
        m_haveFilter = false;
        if (++m_row == m_passes[m_pass].rows) {
            ++m_pass;
            m_row = 0;
            startPass();
        }
    }

    std::vector<ImagePass> m_passes;
    int m_depth;
    std::size_t m_pass = 0;
    std::uint64_t m_row = 0;
    bool m_haveFilter = false;
    std::uint8_t m_filter = 0;
    std::size_t m_filled = 0;  // of the row's bytes after its filter byte
    std::vector<std::uint8_t> m_current, m_previous;
    int m_highest = 0;
};

// Inflates the IDAT stream without keeping it, to be sure that it decodes to
// a whole image with valid row filters: before data goes into the PDF
// unchanged, and before a file cut short after it is decoded. The data
// passes through `scan` on the way, where one is given.
bool verifyImageData(const SourceFile& file, const PngChunks& png, PaletteIndexScan* scan = nullptr)
{
    RowStarts rowStarts(png);
    const std::uint64_t expected = rowStarts.total();
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<std::uint8_t> input(65536), output(65536);
    std::uint64_t produced = 0;
    int rc = Z_OK;
    bool ok = true;
    for (const auto& segment : png.idat) {
        std::uint64_t done = 0;
        while (done < segment.length && rc == Z_OK && ok) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), segment.length - done));
            if (!file.readAt(segment.offset + done, input.data(), n)) {
                ok = false;
                break;
            }
            done += n;
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(n);
            while (z.avail_in > 0 && rc == Z_OK && ok) {
                pollStop();
                z.next_out = output.data();
                z.avail_out = static_cast<uInt>(output.size());
                rc = inflate(&z, Z_NO_FLUSH);
                const std::size_t got = output.size() - z.avail_out;
                for (std::size_t i = 0; i < got; ++i)
                    if (rowStarts.startsRow(produced + i) && output[i] > 4)
                        ok = false;
                if (scan)
                    scan->feed(output.data(), got);
                produced += got;
                if (rc == Z_BUF_ERROR)
                    rc = Z_OK;
            }
        }
    }
    inflateEnd(&z);
    return ok && (rc == Z_STREAM_END || rc == Z_OK) && produced >= expected;
}

// ---- decoding with libpng ----------------------------------------------

struct PngDecode {
    const SourceFile* file = nullptr;
    std::uint64_t position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SpoolFile* spool = nullptr;
    std::vector<std::uint8_t> rows;   // whole image (interlaced) or one row
    std::vector<png_bytep> rowPointers;
    std::vector<std::uint8_t> colour;
    std::vector<std::uint8_t> alpha;
    std::unique_ptr<SpoolWriter> colourOut;
    std::unique_ptr<SpoolWriter> alphaOut;
    ImageDescription* image = nullptr;
    int channels = 0;        // after transformations
    int depth = 8;
    bool hasAlpha = false;
    bool keepAlpha = true;   // false: flatten onto white
    std::uint64_t maxDecoded = 0;
    bool cutShort = false;   // the file ends after its image data
    const char* failure = nullptr;

    PngDecode() = default;
    PngDecode(const PngDecode&) = delete;
    PngDecode& operator=(const PngDecode&) = delete;
    // The decoder goes with the state, also where a stop leaves the decode
    // by an exception from the spool's writes.
    ~PngDecode()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void readCallback(png_structp png, png_bytep out, png_size_t length)
{
    auto* state = static_cast<PngDecode*>(png_get_io_ptr(png));
    if (!state->file->readAt(state->position, out, length))
        png_error(png, "truncated PNG file");
    state->position += length;
}

void errorCallback(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warningCallback(png_structp, png_const_charp) {}

// Splits one decoded row into colour and alpha (or flattens it) and spools it.
void emitRow(PngDecode& s, const std::uint8_t* row)
{
    const std::uint32_t width = s.image->width;
    if (!s.hasAlpha) {
        s.colourOut->write(row, static_cast<std::size_t>(rowBytes(width, s.channels, s.depth)));
        return;
    }
    const int colours = s.channels - 1;
    const int sampleBytes = s.depth / 8;
    std::uint8_t* c = s.colour.data();
    std::uint8_t* a = s.alpha.data();
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* px = row + std::size_t(x) * s.channels * sampleBytes;
        const std::uint8_t* alphaSample = px + colours * sampleBytes;
        if (s.keepAlpha) {
            std::memcpy(c, px, std::size_t(colours) * sampleBytes);
            std::memcpy(a, alphaSample, sampleBytes);
            c += colours * sampleBytes;
            a += sampleBytes;
        } else {
            // Only 8-bit data reaches here (no 16 bits below PDF 1.5).
            const unsigned alphaValue = alphaSample[0];
            for (int k = 0; k < colours; ++k)
                *c++ = static_cast<std::uint8_t>((px[k] * alphaValue + 255u * (255u - alphaValue) + 127u) / 255u);
        }
    }
    s.colourOut->write(s.colour.data(), static_cast<std::size_t>(c - s.colour.data()));
    if (s.keepAlpha)
        s.alphaOut->write(s.alpha.data(), static_cast<std::size_t>(a - s.alpha.data()));
}

// Everything libpng may leave by longjmp lives in the state, so that no
// destructor is skipped. Returns false on a libpng error.
bool runDecode(PngDecode& s, const LoadOptions& options, const ImageLimits& limits)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_user_limits(s.png, limits.maxDimension, limits.maxDimension);
    png_set_chunk_malloc_max(s.png, static_cast<png_alloc_size_t>(limits.maxMetadataBytes));
    png_set_read_fn(s.png, &s, readCallback);
    png_read_info(s.png, s.info);
    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    const int colorType = png_get_color_type(s.png, s.info);
    const int bitDepth = png_get_bit_depth(s.png, s.info);
    if (!pixelCountAllowed(width, height, limits)) {
        s.failure = "PNG image size out of range";
        return false;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(s.png);
    if (bitDepth == 16 && options.pdfVersion < 15)
        png_set_strip_16(s.png);
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    s.depth = png_get_bit_depth(s.png, s.info);
    s.hasAlpha = s.channels == 2 || s.channels == 4;
    s.keepAlpha = options.pdfVersion >= 14;
    if (s.depth == 16 && !s.keepAlpha && s.hasAlpha)
        png_error(s.png, "16-bit alpha below PDF 1.4");

    const std::uint64_t stride = png_get_rowbytes(s.png, s.info);
    if (stride == 0 || stride != rowBytes(width, s.channels, s.depth))
        png_error(s.png, "unexpected row size");
    s.colour.resize(static_cast<std::size_t>(stride));
    s.alpha.resize(static_cast<std::size_t>(stride));
    ImageDescription& d = *s.image;
    d.width = width;
    d.height = height;
    d.bitsPerComponent = s.depth;
    d.colorSpace.family = s.channels >= 3 ? ColorFamily::Rgb : ColorFamily::Gray;
    if (s.depth == 16)
        d.minimumPdfVersion = 15;
    if (s.hasAlpha && s.keepAlpha) {
        d.minimumPdfVersion = std::max(d.minimumPdfVersion, 14);
        d.softMask = std::make_unique<ImageDescription>();
        d.softMask->width = width;
        d.softMask->height = height;
        d.softMask->bitsPerComponent = s.depth;
        d.softMask->filter = Filter::Flate;
        s.alphaOut = std::make_unique<SpoolWriter>(*s.spool, d.softMask->data, true);
    }
    if (passes > 1) {
        if (stride * height > s.maxDecoded) {
            s.failure = "interlaced PNG too large to decode";
            return false;
        }
        s.rows.resize(static_cast<std::size_t>(stride * height));
        s.rowPointers.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            s.rowPointers[y] = s.rows.data() + std::size_t(y) * stride;
        png_read_image(s.png, s.rowPointers.data());
        for (png_uint_32 y = 0; y < height; ++y)
            emitRow(s, s.rows.data() + std::size_t(y) * stride);
    } else {
        s.rows.resize(static_cast<std::size_t>(stride));
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(s.png, s.rows.data(), nullptr);
            emitRow(s, s.rows.data());
        }
    }
    // A file cut short after its image data has no end to read.
    if (!s.cutShort)
        png_read_end(s.png, nullptr);
    return true;
}

// The load's result, with a warning line naming the chunks left out.
LoadResult pngLoadResult(ImageDescription d, const PngChunks& png)
{
    LoadResult r;
    r.image = std::move(d);
    for (const std::string& name : png.droppedChunks)
        r.warning += (r.warning.empty() ? "PNG chunks with a wrong checksum left out: " : ", ") + name;
    if (!png.cutInChunk.empty())
        r.warning += std::string(r.warning.empty() ? "" : "; ") + "PNG file cut short after its image data, in its " +
                     png.cutInChunk + " chunk";
    for (const std::string& note : png.notes)
        r.warning += (r.warning.empty() ? "" : "; ") + note;
    return r;
}

}  // namespace

LoadResult loadPng(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    PngChunks png;
    std::string error;
    if (!readChunks(file, environment.limits, png, error))
        return loadFailure(error);
    if (!pixelCountAllowed(png.width, png.height, environment.limits))
        return loadFailure("PNG image size out of range");
    const bool cutShort = !png.cutInChunk.empty();
    // A palette of fewer entries than its depth indexes: the highest index
    // its pixels use is read along with the check of the image data.
    const std::size_t paletteEntries = png.palette.size() / 3;
    std::optional<PaletteIndexScan> scan;
    if (png.colorType == 3 && paletteEntries < (std::size_t(1) << png.bitDepth))
        scan.emplace(png);
    bool scanned = false;
    const auto verify = [&] {
        scanned = scanned || scan.has_value();
        return verifyImageData(file, png, scan ? &*scan : nullptr);
    };
    if (cutShort && !verify())
        return loadFailure("truncated PNG image data");

    ImageDescription d;
    d.dpiX = png.dpiX;
    d.dpiY = png.dpiY;
    const int colours = (png.colorType == 2 || png.colorType == 6) ? 3 : 1;
    if (!png.iccCompressed.empty() && options.honorIccProfile && png.colorType != 3) {
        std::vector<std::uint8_t> profile;
        if (!inflateProfile(png.iccCompressed, environment.limits.maxMetadataBytes, profile))
            return loadFailure(iccProfileRefusal("its compressed data is damaged or inflates past " +
                                                 std::to_string(environment.limits.maxMetadataBytes) + " bytes"));
        if (const std::string misfit = iccProfileMisfit(profile, colours); !misfit.empty())
            return loadFailure(iccProfileRefusal(misfit));
        if (std::string line = useIccProfile(d, std::move(profile), "PNG"); !line.empty())
            png.notes.push_back(std::move(line));
    }

    // Can the IDAT data be kept?
    bool passThrough = png.interlace == 0 && (png.colorType == 0 || png.colorType == 2 || png.colorType == 3) &&
                       (png.bitDepth <= 8 || options.pdfVersion >= 15);
    std::vector<int> colourKey;
    if (passThrough && png.haveTransparency) {
        const auto& t = png.transparency;
        if (png.colorType == 3) {
            int transparentIndex = -1;
            for (std::size_t i = 0; i < t.size() && passThrough; ++i) {
                if (t[i] == 255)
                    continue;
                if (t[i] == 0 && transparentIndex < 0)
                    transparentIndex = int(i);
                else
                    passThrough = false;  // partial alpha needs a soft mask
            }
            if (transparentIndex >= 0)
                colourKey = {transparentIndex, transparentIndex};
        } else if (t.size() == std::size_t(2 * colours)) {
            const int maxValue = (1 << png.bitDepth) - 1;
            for (int k = 0; k < colours; ++k) {
                const int v = ((t[2 * k] << 8) | t[2 * k + 1]) & maxValue;
                colourKey.push_back(v);
                colourKey.push_back(v);
            }
        }
    }
    if (!colourKey.empty() && !colourKeyDrawnByEveryReader(colourKey, png.bitDepth, png.colorType == 3))
        passThrough = false;
    if (passThrough && (cutShort || verify())) {
        d.width = png.width;
        d.height = png.height;
        d.bitsPerComponent = png.bitDepth;
        if (png.bitDepth == 16)
            d.minimumPdfVersion = 15;
        if (png.colorType == 3) {
            d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
            d.colorSpace.kind = ColorSpace::Kind::Indexed;
            d.colorSpace.palette = png.palette;
            // Indices past the palette are black to libpng: the palette
            // holds them so, where a PDF palette would hold none.
            if (scan)
                if (std::string line = padPalette(d.colorSpace.palette, scan->highest(), "PNG"); !line.empty())
                    png.notes.push_back(std::move(line));
        } else {
            d.colorSpace.family = colours == 3 ? ColorFamily::Rgb : ColorFamily::Gray;
        }
        d.colorKeyMask = colourKey;
        d.filter = Filter::Flate;
        d.decodeParms = {{"Predictor", 15}, {"Colors", png.colorType == 2 ? 3 : 1},
                         {"BitsPerComponent", png.bitDepth}, {"Columns", png.width}};
        d.data.source = file.identity();
        for (const auto& segment : png.idat)
            d.data.append(DataSegment::Origin::SourceFile, segment.offset, segment.length);
        return pngLoadResult(std::move(d), png);
    }

    // Decode. libpng expands indices past the palette to black itself; they
    // are only said.
    if (scan) {
        if (!scanned)
            verify();
        if (std::string line = paletteOverrunLine(paletteEntries, scan->highest(), "PNG"); !line.empty())
            png.notes.push_back(std::move(line));
    }
    PngDecode state;
    state.file = &file;
    state.spool = &environment.spool;
    state.image = &d;
    state.maxDecoded = environment.limits.maxDecodedBytes;
    state.cutShort = cutShort;
    d.filter = Filter::Flate;
    state.colourOut = std::make_unique<SpoolWriter>(environment.spool, d.data, true);
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorCallback, warningCallback);
    if (!state.png)
        return loadFailure("cannot start the PNG decoder");
    state.info = png_create_info_struct(state.png);
    const bool ok = state.info && runDecode(state, options, environment.limits);
    if (!ok)
        return loadFailure(state.failure ? state.failure : "damaged PNG image data");
    state.colourOut->finish();
    if (state.alphaOut)
        state.alphaOut->finish();
    return pngLoadResult(std::move(d), png);
}

}  // namespace pdfengine::image
