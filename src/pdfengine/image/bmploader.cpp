// BMP files, read by our own parser: 1/4/8-bit palette images stay indexed at
// their depth, 16/24/32-bit images become RGB (with a soft mask when the
// header declares an alpha channel that is used, and ICC-based when a V5
// header embeds a colour profile), RLE4 and RLE8 are expanded.
#include "pdfengine/image/iccprofile.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"

#include <algorithm>
#include <bit>

namespace pdfengine::image {

namespace {

enum : std::uint32_t { biRgb = 0, biRle8 = 1, biRle4 = 2, biBitfields = 3, biAlphaBitfields = 6 };

struct BmpHeader {
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;     // negative: rows stored top-down
    int bitCount = 0;
    std::uint32_t compression = biRgb;
    std::int32_t xPerMetre = 0;
    std::int32_t yPerMetre = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    bool haveMasks = false;
    std::vector<std::uint8_t> palette;  // RGB triples
    // A colour profile embedded in a V5 header: where it lies in the file.
    std::uint64_t profileOffset = 0;
    std::uint32_t profileSize = 0;
    // What the file says that cannot be so, and what was read instead (the
    // pixel data not where the header puts it, a palette cut): the load's
    // warning.
    std::string warning;
    void warn(const std::string& text) { warning += (warning.empty() ? "" : "; ") + text; }
};

// bV5CSType of a header whose profile is stored in the file ('MBED'). A
// linked profile ('LINK') names a file elsewhere and is never opened.
constexpr std::uint32_t ProfileEmbedded = 0x4D424544;

// The header sizes of OS/2 2.x bitmaps: 16 to 64 bytes (the format lets a
// writer leave out any tail of the 64-byte header), other than those of
// Windows' headers of 40, 52 and 56 bytes.
bool isOs2v2Header(std::uint32_t size)
{
    return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
}

// Bytes of a row of uncompressed pixel data, padded to four bytes.
std::uint64_t rowStride(const BmpHeader& h)
{
    return (std::uint64_t(h.width) * std::uint64_t(h.bitCount) + 31) / 32 * 4;
}

// Checks the pixel-data offset against the header and palette it may not
// overlap. An offset that points into them (a writer that left the palette
// out of it, or counted it short) is a contradiction in the header; where
// the whole pixel data follows the palette, it is read from there, as Qt's
// decoder does (and Pillow where the offset is the palette's start), and
// said in a warning. Run-length data has no size to check against: an offset
// within the palette there, as for uncompressed data that only fits from the
// offset, means a palette shorter than announced, cut to what lies before
// the offset. An offset into the header that the file cannot be read past is
// refused. `entries` is the palette's announced size on entry, what is read
// of it on return.
bool placePixelData(std::uint64_t fileSize, std::uint64_t paletteStart, std::uint64_t entrySize,
                    std::uint64_t& entries, BmpHeader& h, std::string& error)
{
    const std::uint64_t paletteEnd = paletteStart + entries * entrySize;
    if (h.dataOffset >= paletteEnd)
        return true;
    const bool runLengths = h.compression == biRle8 || h.compression == biRle4;
    const std::uint64_t height = std::uint64_t(h.height < 0 ? -h.height : h.height);
    if (!runLengths && paletteEnd + rowStride(h) * height <= fileSize) {
        h.warn("BMP pixel data offset " + std::to_string(h.dataOffset) + " points into its " +
               (h.dataOffset < paletteStart ? "header" : "palette") + "; pixels read from the end of the palette, at " +
               std::to_string(paletteEnd));
        h.dataOffset = static_cast<std::uint32_t>(paletteEnd);
        return true;
    }
    if (entries > 0 && h.dataOffset >= paletteStart + entrySize) {
        const std::uint64_t announced = entries;
        entries = (h.dataOffset - paletteStart) / entrySize;
        h.warn("BMP palette of " + std::to_string(announced) + " colours runs into its pixel data; the " +
               std::to_string(entries) + " before it read");
        return true;
    }
    error = "BMP pixel data offset " + std::to_string(h.dataOffset) + " points into its header";
    return false;
}

bool readHeader(const SourceFile& file, BmpHeader& h, std::string& error)
{
    ByteReader in(file, 0);
    if (in.u8() != 'B' || in.u8() != 'M') {
        error = "not a BMP file";
        return false;
    }
    in.skip(8);
    h.dataOffset = in.u32le();
    h.infoSize = in.u32le();
    if (h.infoSize == 12) {
        h.width = in.u16le();
        h.height = in.u16le();
        in.skip(2);
        h.bitCount = in.u16le();
    } else if (isOs2v2Header(h.infoSize)) {
        // OS/2 2.x: the Windows layout of the first 40 bytes, cut anywhere
        // after the bit count; what is cut is 0. Its compression 3 is
        // Huffman 1D and 4 RLE24, which nothing here reads.
        std::uint8_t fields[60] = {};
        if (!in.bytes(fields, h.infoSize - 4)) {
            error = "truncated BMP header";
            return false;
        }
        const auto field32 = [&fields](int at) {
            return std::uint32_t(fields[at]) | (std::uint32_t(fields[at + 1]) << 8) |
                   (std::uint32_t(fields[at + 2]) << 16) | (std::uint32_t(fields[at + 3]) << 24);
        };
        h.width = static_cast<std::int32_t>(field32(0));
        h.height = static_cast<std::int32_t>(field32(4));
        h.bitCount = fields[10] | (fields[11] << 8);
        h.compression = field32(12);
        h.xPerMetre = static_cast<std::int32_t>(field32(20));
        h.yPerMetre = static_cast<std::int32_t>(field32(24));
        h.coloursUsed = field32(28);
        if (h.compression > biRle4) {
            error = "unsupported OS/2 BMP compression";  // Huffman 1D and RLE24
            return false;
        }
    } else if (h.infoSize >= 40 && h.infoSize <= 4096) {
        h.width = static_cast<std::int32_t>(in.u32le());
        h.height = static_cast<std::int32_t>(in.u32le());
        in.skip(2);
        h.bitCount = in.u16le();
        h.compression = in.u32le();
        in.skip(4);
        h.xPerMetre = static_cast<std::int32_t>(in.u32le());
        h.yPerMetre = static_cast<std::int32_t>(in.u32le());
        h.coloursUsed = in.u32le();
        in.skip(4);
        if (h.compression == biBitfields || h.compression == biAlphaBitfields) {
            // Masks follow a 40-byte header, or are part of a larger one.
            const int count = (h.compression == biAlphaBitfields || h.infoSize >= 56) ? 4 : 3;
            for (int i = 0; i < count; ++i)
                h.masks[i] = in.u32le();
            h.haveMasks = true;
        }
    } else {
        error = "unsupported BMP header size";
        return false;
    }
    if (h.infoSize >= 124) {
        in.seek(14 + 56);
        const std::uint32_t colourSpaceType = in.u32le();
        in.seek(14 + 112);
        const std::uint32_t profileData = in.u32le();  // from the start of the info header
        const std::uint32_t profileSize = in.u32le();
        if (colourSpaceType == ProfileEmbedded && profileSize > 0) {
            h.profileOffset = 14 + std::uint64_t(profileData);
            h.profileSize = profileSize;
        }
    }
    if (in.failed()) {
        error = "truncated BMP header";
        return false;
    }
    const bool validDepth = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 ||
                            h.bitCount == 24 || h.bitCount == 32;
    if (!validDepth || h.width <= 0 || h.height == 0 || h.compression == 4 || h.compression == 5 ||
        h.compression > biAlphaBitfields || (h.compression == biRle8 && h.bitCount != 8) ||
        (h.compression == biRle4 && h.bitCount != 4) ||
        (h.haveMasks && h.bitCount != 16 && h.bitCount != 32)) {
        error = "unsupported BMP format";
        return false;
    }
    const std::uint64_t entrySize = h.infoSize == 12 ? 3 : 4;
    std::uint64_t entries = 0;
    if (h.bitCount <= 8) {
        entries = h.coloursUsed ? h.coloursUsed : (1u << h.bitCount);
        // More colours than the pixels can index: the ones they index are
        // read (the rest, where the pixel data offset leaves room for them,
        // are skipped).
        if (entries > (1u << h.bitCount)) {
            h.warn("BMP colour count " + std::to_string(h.coloursUsed) + " beyond the " +
                   std::to_string(1u << h.bitCount) + " that " + std::to_string(h.bitCount) +
                   "-bit pixels index; the first " + std::to_string(1u << h.bitCount) + " read");
            entries = 1u << h.bitCount;
        }
    }
    const std::uint64_t paletteStart = 14 + std::uint64_t(h.infoSize) + (h.haveMasks && h.infoSize == 40 ? 12 : 0);
    if (!placePixelData(file.size(), paletteStart, entrySize, entries, h, error))
        return false;
    if (h.bitCount <= 8) {
        if (entries == 0) {
            error = "BMP without a palette";
            return false;
        }
        in.seek(paletteStart);
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint8_t b = in.u8(), g = in.u8(), r = in.u8();
            if (entrySize == 4)
                in.skip(1);
            h.palette.insert(h.palette.end(), {r, g, b});
        }
        if (in.failed()) {
            error = "truncated BMP palette";
            return false;
        }
    }
    return true;
}

struct MaskChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    std::uint8_t extract(std::uint32_t pixel) const
    {
        if (!max)
            return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((std::uint64_t(v) * 255 + max / 2) / max);
    }
    static MaskChannel of(std::uint32_t mask)
    {
        MaskChannel c;
        if (!mask)
            return c;
        c.mask = mask;
        c.shift = std::countr_zero(mask);
        const std::uint32_t shifted = mask >> c.shift;
        // Masks with holes are not used by any writer; take the low run.
        c.max = shifted & ~(shifted + 1) ? (shifted & ~(shifted + 1)) : shifted;
        c.mask = c.max << c.shift;
        return c;
    }
};

// Reads stored rows in display (top-down) order, a block of rows at a time.
class RowSource {
public:
    RowSource(const SourceFile& file, const BmpHeader& h, std::uint64_t stride)
        : m_file(file), m_stride(stride), m_height(std::uint64_t(h.height < 0 ? -h.height : h.height)),
          m_topDown(h.height < 0), m_offset(h.dataOffset)
    {
        m_rowsPerBlock = std::max<std::uint64_t>(1, (1u << 20) / stride);
        m_rowsPerBlock = std::min(m_rowsPerBlock, m_height);
        m_block.resize(static_cast<std::size_t>(m_rowsPerBlock * stride));
    }
    // Row y from the top; rows are requested in increasing order.
    const std::uint8_t* row(std::uint64_t y)
    {
        if (!(y >= m_first && y < m_first + m_count)) {
            m_first = y;
            m_count = std::min(m_rowsPerBlock, m_height - y);
            // Stored index of the block's rows: top-down y..y+count-1, or
            // bottom-up height-1-y down to height-y-count.
            const std::uint64_t storedFirst = m_topDown ? y : m_height - y - m_count;
            if (!m_file.readAt(m_offset + storedFirst * m_stride, m_block.data(),
                               static_cast<std::size_t>(m_count * m_stride)))
                return nullptr;
        }
        const std::uint64_t inBlock = m_topDown ? y - m_first : (m_count - 1 - (y - m_first));
        return m_block.data() + inBlock * m_stride;
    }

private:
    const SourceFile& m_file;
    std::uint64_t m_stride;
    std::uint64_t m_height;
    bool m_topDown;
    std::uint64_t m_offset;
    std::uint64_t m_rowsPerBlock = 1;
    std::uint64_t m_first = 0;
    std::uint64_t m_count = 0;
    std::vector<std::uint8_t> m_block;
};

// Expands RLE4/RLE8 data into one index per pixel, rows in display order.
// The format defines run-length data bottom-up only, yet some writers store it
// top-down with a negative height, which the usual decoders follow: rows then
// advance downwards. Pixels skipped by deltas or left out stay index 0.
// Pixels that a run or a delta puts past the end of their row or below the
// last row are left out, as the usual decoders do; `strayPixels` counts them.
bool expandRle(const SourceFile& file, const BmpHeader& h, std::uint32_t width, std::uint32_t height,
               std::vector<std::uint8_t>& pixels, std::uint64_t& strayPixels)
{
    strayPixels = 0;
    pixels.assign(std::size_t(width) * height, 0);
    ByteReader in(file, h.dataOffset);
    const bool four = h.compression == biRle4;
    const bool topDown = h.height < 0;
    std::uint64_t x = 0, y = 0;  // y counted in storage order
    auto put = [&](std::uint8_t index) {
        if (x < width && y < height)
            pixels[std::size_t(topDown ? y : height - 1 - y) * width + std::size_t(x)] = index;
        else
            ++strayPixels;
        ++x;
    };
    for (;;) {
        const std::uint8_t count = in.u8();
        const std::uint8_t value = in.u8();
        if (in.failed())
            return false;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                put(four ? static_cast<std::uint8_t>(i % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            x += in.u8();
            y += in.u8();
        } else {
            const unsigned bytes = four ? (value + 1u) / 2u : value;
            std::uint8_t run[256];
            if (!in.bytes(run, bytes))
                return false;
            for (unsigned i = 0; i < value; ++i)
                put(four ? static_cast<std::uint8_t>(i % 2 ? run[i / 2] & 0x0F : run[i / 2] >> 4) : run[i]);
            if (bytes % 2)
                in.skip(1);
        }
        if (in.failed())
            return false;
        if (y >= height)
            return true;  // past the last row: nothing more can be drawn
    }
}

}  // namespace

LoadResult loadBmp(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    BmpHeader h;
    std::string error;
    if (!readHeader(file, h, error))
        return loadFailure(error);
    const std::uint64_t width = std::uint64_t(h.width);
    const std::uint64_t height = std::uint64_t(h.height < 0 ? -h.height : h.height);
    if (!pixelCountAllowed(width, height, environment.limits))
        return loadFailure("BMP image size out of range");

    ImageDescription d;
    d.width = static_cast<std::uint32_t>(width);
    d.height = static_cast<std::uint32_t>(height);
    d.dpiX = h.xPerMetre > 0 ? dotsPerInch(h.xPerMetre, 3) : 0;
    d.dpiY = h.yPerMetre > 0 ? dotsPerInch(h.yPerMetre, 3) : 0;
    d.filter = Filter::Flate;

    if (h.compression == biRle8 || h.compression == biRle4) {
        if (width * height > environment.limits.maxDecodedBytes)
            return loadFailure("BMP image too large to decode");
        std::vector<std::uint8_t> pixels;
        std::uint64_t strayPixels = 0;
        if (!expandRle(file, h, d.width, d.height, pixels, strayPixels))
            return loadFailure("damaged BMP run-length data");
        if (strayPixels > 0)
            h.warn("BMP run-length data runs past the end of its rows; " + std::to_string(strayPixels) +
                   (strayPixels == 1 ? " pixel" : " pixels") + " beyond them left out");
        d.bitsPerComponent = 8;
        d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
        d.colorSpace.kind = ColorSpace::Kind::Indexed;
        d.colorSpace.palette = h.palette;
        const int highest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
        if (const std::string line = padPalette(d.colorSpace.palette, highest, "BMP"); !line.empty())
            h.warn(line);
        SpoolWriter out(environment.spool, d.data, true);
        out.write(pixels.data(), pixels.size());
        out.finish();
        LoadResult r;
        r.image = std::move(d);
        r.warning = h.warning;
        return r;
    }

    const std::uint64_t stride = rowStride(h);
    if (h.dataOffset > file.size() || stride * height > file.size() - h.dataOffset)
        return loadFailure("truncated BMP pixel data");
    RowSource rows(file, h, stride);
    SpoolWriter out(environment.spool, d.data, true);

    if (h.bitCount <= 8) {
        d.bitsPerComponent = h.bitCount;
        d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
        d.colorSpace.kind = ColorSpace::Kind::Indexed;
        d.colorSpace.palette = h.palette;
        const std::size_t used = static_cast<std::size_t>((width * std::uint64_t(h.bitCount) + 7) / 8);
        // Indices past the palette are looked for only where there can be
        // some; pixels past the width (the last byte's padding) are not.
        const bool shortPalette = h.palette.size() / 3 < (std::size_t(1) << h.bitCount);
        const unsigned mask = (1u << h.bitCount) - 1;
        int highest = 0;
        for (std::uint64_t y = 0; y < height; ++y) {
            const std::uint8_t* row = rows.row(y);
            if (!row)
                return loadFailure("truncated BMP pixel data");
            for (std::uint64_t x = 0; shortPalette && x < width; ++x) {
                const std::uint64_t bit = x * std::uint64_t(h.bitCount);
                highest = std::max(highest, int((row[bit / 8] >> (8 - h.bitCount - int(bit % 8))) & mask));
            }
            out.write(row, used);
        }
        if (const std::string line = padPalette(d.colorSpace.palette, highest, "BMP"); !line.empty())
            h.warn(line);
        out.finish();
        LoadResult r;
        r.image = std::move(d);
        r.warning = h.warning;
        return r;
    }

    d.bitsPerComponent = 8;
    d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
    // An embedded profile describes the RGB samples (palette images keep
    // their device palette, as PNG palettes do).
    if (h.profileSize > 0 && options.honorIccProfile) {
        std::vector<std::uint8_t> profile;
        ByteReader in(file, h.profileOffset);
        if (!in.bytes(profile, h.profileSize, environment.limits.maxMetadataBytes))
            return loadFailure(iccProfileRefusal(h.profileSize > environment.limits.maxMetadataBytes
                                                     ? "it is larger than " + std::to_string(environment.limits.maxMetadataBytes) + " bytes"
                                                     : std::string("it is cut short by the end of the file")));
        if (const std::string misfit = iccProfileMisfit(profile, 3); !misfit.empty())
            return loadFailure(iccProfileRefusal(misfit));
        if (const std::string line = useIccProfile(d, std::move(profile), "BMP"); !line.empty())
            h.warn(line);
    }
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (h.haveMasks) {
        std::copy(std::begin(h.masks), std::end(h.masks), masks);
    } else if (h.bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
    const MaskChannel red = MaskChannel::of(masks[0]), green = MaskChannel::of(masks[1]),
                      blue = MaskChannel::of(masks[2]), alpha = MaskChannel::of(masks[3]);
    const bool withAlpha = h.bitCount != 24 && alpha.max != 0;
    const bool keepAlpha = withAlpha && options.pdfVersion >= 14;
    ImageData alphaData;
    std::unique_ptr<SpoolWriter> alphaOut;
    if (keepAlpha)
        alphaOut = std::make_unique<SpoolWriter>(environment.spool, alphaData, true);
    bool alphaAllOpaque = true;
    bool alphaAllZero = true;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3), a(static_cast<std::size_t>(width));
    for (std::uint64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.row(y);
        if (!row)
            return loadFailure("truncated BMP pixel data");
        for (std::uint64_t x = 0; x < width; ++x) {
            std::uint8_t r, g, b, av = 255;
            if (h.bitCount == 24) {
                b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            } else {
                const std::uint32_t pixel = h.bitCount == 16
                    ? std::uint32_t(row[x * 2] | (row[x * 2 + 1] << 8))
                    : std::uint32_t(row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16) |
                                    (std::uint32_t(row[x * 4 + 3]) << 24));
                r = red.extract(pixel), g = green.extract(pixel), b = blue.extract(pixel);
                if (withAlpha)
                    av = alpha.extract(pixel);
            }
            alphaAllOpaque = alphaAllOpaque && av == 255;
            alphaAllZero = alphaAllZero && av == 0;
            if (withAlpha && !keepAlpha) {
                // Below PDF 1.4 there are no soft masks: flatten onto white.
                r = static_cast<std::uint8_t>((r * av + 255u * (255u - av) + 127u) / 255u);
                g = static_cast<std::uint8_t>((g * av + 255u * (255u - av) + 127u) / 255u);
                b = static_cast<std::uint8_t>((b * av + 255u * (255u - av) + 127u) / 255u);
            }
            rgb[x * 3] = r, rgb[x * 3 + 1] = g, rgb[x * 3 + 2] = b;
            a[x] = av;
        }
        out.write(rgb.data(), rgb.size());
        if (alphaOut)
            alphaOut->write(a.data(), a.size());
    }
    out.finish();
    // An alpha channel that is all 0 is a writer's unused byte, not a fully
    // transparent picture; one that is all 255 needs no mask.
    if (alphaOut && !alphaAllOpaque && !alphaAllZero) {
        alphaOut->finish();
        d.softMask = std::make_unique<ImageDescription>();
        d.softMask->width = d.width;
        d.softMask->height = d.height;
        d.softMask->bitsPerComponent = 8;
        d.softMask->filter = Filter::Flate;
        d.softMask->data = std::move(alphaData);
        d.minimumPdfVersion = 14;
    }
    LoadResult r;
    r.image = std::move(d);
    r.warning = h.warning;
    return r;
}

}  // namespace pdfengine::image
