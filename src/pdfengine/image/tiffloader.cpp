// TIFF pages. Data that a PDF filter reads as it is stays in the file:
// single-strip CCITT G3/G4, single-strip JPEG (tables merged in), LZW and
// Deflate single strips, PackBits and uncompressed strips, each coded one
// only once libtiff has decoded all of it without an error or a warning
// (readers differ on damaged data: one draws white what another draws
// black). Everything else, and damaged data, is decoded, by scanline where
// libtiff allows it and through RGBA bands otherwise, and Flate-compressed
// into the spool; what libtiff reported on the way is said in the load's
// warning. Bilevel pages stay 1-bit,
// palettes of up to 8 bits stay indexed (wider ones, which a PDF palette
// cannot hold, become RGB), Lab becomes sRGB as colour-managed viewers show
// it, the Orientation tag is kept for the placement.
#include "pdfengine/image/iccprofile.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/jpegheader.h"
#include "pdfengine/image/labcolour.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/image/tiffreadercache.h"
#include "pdfengine/image/tiffunreadable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tiffio.h>

namespace pdfengine::image {

namespace {

struct TiffPage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
    int photometric = -1;
    int compression = COMPRESSION_NONE;
    int planar = PLANARCONFIG_CONTIG;
    int fillOrder = FILLORDER_MSB2LSB;
    int sampleFormat = SAMPLEFORMAT_UINT;
    int predictor = 1;
    int inkSet = INKSET_CMYK;
    std::uint32_t rowsPerStrip = 0;
    std::uint32_t t4Options = 0;
    std::uint32_t t6Options = 0;
    int extraSamples = 0;
    int firstExtraType = EXTRASAMPLE_UNSPECIFIED;
    // One extra sample that no ExtraSamples tag declares, taken as alpha.
    bool undeclaredAlpha = false;
    bool tiled = false;
    std::uint32_t strips = 0;
    std::vector<std::uint8_t> icc;
    std::string iccFault;  // why the profile cannot map colours (iccprofile.h)
    std::vector<std::uint8_t> jpegTables;
    std::vector<std::uint8_t> palette;  // RGB triples (8-bit), palettes of up to 8 bits
    // Palettes of 9 to 16 bits: the colour map's RGB triples as stored, and
    // whether they hold 8-bit values (as some writers put them).
    std::vector<std::uint16_t> widePalette;
    bool widePaletteEightBit = false;
};

// Whether the current directory, as stored in the file, holds the tag.
// libtiff fills in some tags itself (ExtraSamples for samples beyond the
// colour model's), so only the stored entries tell what the writer said.
bool storedDirectoryHasTag(TIFF* tif, const SourceFile& file, std::uint16_t tag)
{
    const bool big = TIFFIsBigTIFF(tif) != 0;
    const bool bigEndian = TIFFIsBigEndian(tif) != 0;
    const auto number = [bigEndian](const std::uint8_t* at, int bytes) { return storedTiffNumber(at, bytes, bigEndian); };
    const std::uint64_t offset = TIFFCurrentDirOffset(tif);
    std::uint8_t head[8];
    const int countBytes = big ? 8 : 2;
    if (!file.readAt(offset, head, std::size_t(countBytes)))
        return false;
    const std::uint64_t entrySize = big ? 20 : 12;
    // Entries are sorted by tag in whole files; damaged ones are read to the
    // end (at most the file's size: the walk is linear in it).
    const std::uint64_t count = std::min(number(head, countBytes), (file.size() - offset) / entrySize);
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count * entrySize));
    if (!file.readAt(offset + std::uint64_t(countBytes), entries.data(), entries.size()))
        return false;
    for (std::uint64_t i = 0; i < count; ++i)
        if (number(entries.data() + i * entrySize, 2) == tag)
            return true;
    return false;
}

bool readPage(TIFF* tif, const SourceFile& file, const ImageLimits& limits, TiffPage& p, std::string& error)
{
    uint32_t w = 0, h = 0;
    uint16_t v16 = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    p.width = w;
    p.height = h;
    if (!pixelCountAllowed(w, h, limits)) {
        error = "TIFF image size out of range";
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &v16), p.bitsPerSample = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &v16), p.samplesPerPixel = v16;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &v16))
        p.photometric = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &v16), p.compression = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &v16), p.planar = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &v16), p.fillOrder = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &v16), p.sampleFormat = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &v16), p.inkSet = v16;
    if (TIFFGetField(tif, TIFFTAG_PREDICTOR, &v16))
        p.predictor = v16;
    uint32_t v32 = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &v32), p.rowsPerStrip = v32;
    if (p.compression == COMPRESSION_CCITTFAX3 && TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &v32))
        p.t4Options = v32;
    if (p.compression == COMPRESSION_CCITTFAX4 && TIFFGetField(tif, TIFFTAG_GROUP4OPTIONS, &v32))
        p.t6Options = v32;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 && extraTypes) {
        p.extraSamples = extraCount;
        p.firstExtraType = extraTypes[0];
    }
    p.tiled = TIFFIsTiled(tif) != 0;
    p.strips = TIFFNumberOfStrips(tif);
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) && data && count <= limits.maxMetadataBytes)
        p.icc.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + count);
    if (!p.icc.empty())
        p.iccFault = iccProfileFault(p.icc);
    if (p.compression == COMPRESSION_JPEG && TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &data) && data &&
        count <= limits.maxMetadataBytes)
        p.jpegTables.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + count);
    // Without the tag, libtiff reads one colour sample as grey and three as
    // RGB; so do the usual readers.
    if (p.photometric < 0 && p.samplesPerPixel - p.extraSamples == 1)
        p.photometric = PHOTOMETRIC_MINISBLACK;
    else if (p.photometric < 0 && p.samplesPerPixel - p.extraSamples == 3)
        p.photometric = PHOTOMETRIC_RGB;
    // Samples beyond the colour model's that no ExtraSamples tag declares are
    // read past, as libtiff does.
    const int modelSamples = p.photometric == PHOTOMETRIC_RGB ? 3
                             : (p.photometric == PHOTOMETRIC_MINISBLACK || p.photometric == PHOTOMETRIC_MINISWHITE) ? 1
                                                                                                                     : 0;
    if (modelSamples > 0 && p.samplesPerPixel > modelSamples + p.extraSamples) {
        if (p.extraSamples == 0)
            p.firstExtraType = EXTRASAMPLE_UNSPECIFIED;
        p.extraSamples = p.samplesPerPixel - modelSamples;
    }
    // One sample beyond grey or RGB that the writer left undeclared (libtiff
    // then declares it unspecified itself) is alpha to the usual decoders
    // (Pillow, ImageMagick): kept as such, unassociated.
    if (modelSamples > 0 && p.samplesPerPixel == modelSamples + 1 && p.firstExtraType == EXTRASAMPLE_UNSPECIFIED &&
        !storedDirectoryHasTag(tif, file, TIFFTAG_EXTRASAMPLES)) {
        p.firstExtraType = EXTRASAMPLE_UNASSALPHA;
        p.undeclaredAlpha = true;
    }
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (p.bitsPerSample > 16 || p.sampleFormat != SAMPLEFORMAT_UINT || !TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
            error = "TIFF palette image without a usable colour map";
            return false;
        }
        const std::size_t n = std::size_t(1) << p.bitsPerSample;
        // Colour maps are 16-bit; some writers put 8-bit values in them.
        bool eightBit = true;
        for (std::size_t i = 0; i < n; ++i)
            eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
        for (std::size_t i = 0; i < n; ++i) {
            for (const uint16_t* c : {r, g, b}) {
                if (p.bitsPerSample <= 8)
                    p.palette.push_back(static_cast<std::uint8_t>(eightBit ? c[i] : c[i] >> 8));
                else
                    p.widePalette.push_back(c[i]);
            }
        }
        p.widePaletteEightBit = eightBit;
    }
    // Integers of up to 16 bits, and of 24 and 32; floats of 16 (half), 32
    // and 64 bits.
    const bool integer = p.sampleFormat == SAMPLEFORMAT_UINT || p.sampleFormat == SAMPLEFORMAT_INT;
    const bool floating = p.sampleFormat == SAMPLEFORMAT_IEEEFP;
    const bool wideSamples = (integer && (p.bitsPerSample == 24 || p.bitsPerSample == 32)) ||
                             (floating && (p.bitsPerSample == 32 || p.bitsPerSample == 64));
    if (p.samplesPerPixel < 1 || p.samplesPerPixel > 16 || p.bitsPerSample < 1 ||
        (p.bitsPerSample > 16 && !wideSamples)) {
        error = "unsupported TIFF sample layout (" + std::to_string(p.bitsPerSample) + "-bit " +
                (floating ? "floating-point " : "") + "samples)";
        return false;
    }
    return true;
}

// Colour components of the page's photometric interpretation, 0 when it is
// not one the PDF names directly.
int colourSamples(const TiffPage& p)
{
    switch (p.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
        return 1;
    case PHOTOMETRIC_RGB:
        return 3;
    case PHOTOMETRIC_SEPARATED:
        return p.inkSet == INKSET_CMYK && p.samplesPerPixel - p.extraSamples == 4 ? 4 : 0;
    default:
        return 0;
    }
}

// Grey samples of more than 8 bits that a page stores as min-is-white are
// inverted when decoded: poppler and MuPDF draw a /Decode [1 0] of 16-bit
// samples darker than the samples mean.
bool invertedWhenDecoded(const TiffPage& p)
{
    return p.photometric == PHOTOMETRIC_MINISWHITE && p.bitsPerSample > 8;
}

void setColourSpace(const TiffPage& p, const LoadOptions& options, ImageDescription& d)
{
    const int colours = colourSamples(p);
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
        d.colorSpace.kind = ColorSpace::Kind::Indexed;
        d.colorSpace.palette = p.palette;
        return;
    }
    d.colorSpace = ColorSpace::device(colours == 4 ? ColorFamily::Cmyk : colours == 3 ? ColorFamily::Rgb
                                                                                       : ColorFamily::Gray);
    if (options.honorIccProfile && !p.icc.empty() && iccProfileFits(p.icc, colours) && p.iccFault.empty()) {
        d.colorSpace.kind = ColorSpace::Kind::IccBased;
        d.colorSpace.iccProfile = p.icc;
    }
    if (p.photometric == PHOTOMETRIC_MINISWHITE && !invertedWhenDecoded(p))
        d.decode = {1, 0};
}

bool stripRange(TIFF* tif, const SourceFile& file, std::uint32_t strip, std::uint64_t& offset, std::uint64_t& length)
{
    offset = TIFFGetStrileOffset(tif, strip);
    length = TIFFGetStrileByteCount(tif, strip);
    return length > 0 && offset <= file.size() && length <= file.size() - offset;
}

// The check that coded data may pass through unchanged: libtiff decodes
// every row of it, keeping none, without an error or a warning (on another
// core ahead of the load, where tiffpagechecks.h did). What it reported
// otherwise is kept for the load's warning.
class PassThroughCheck {
public:
    // `maxAllocation`: the limit of one allocation the cache's handle has.
    PassThroughCheck(TiffReaderCache& cache, std::uint64_t maxAllocation) : m_cache(cache), m_maxAllocation(maxAllocation) {}

    bool decodesCleanly(TIFF* tif, const TiffPage& p)
    {
        if (std::optional<TiffDataVerdict> ahead = m_cache.takeCheckedAhead()) {
            if (!ahead->clean && m_damage.empty())
                m_damage = std::move(ahead->reports);
            return ahead->clean;
        }
        m_cache.takeReports();  // what came before is not this data's
        const bool read = readEveryRow(tif, p.height, m_maxAllocation);
        TiffReports reports = m_cache.takeReports();
        if (read && reports.empty())
            return true;
        if (!reports.empty() && m_damage.empty())
            m_damage = std::move(reports);
        return false;
    }
    // What libtiff reported on data that failed the check.
    const TiffReports& damage() const { return m_damage; }

private:
    TiffReaderCache& m_cache;
    const std::uint64_t m_maxAllocation;
    TiffReports m_damage;
};

bool tryCcitt(TIFF* tif, const SourceFile& file, const TiffPage& p, PassThroughCheck& check, ImageDescription& d)
{
    const bool g4 = p.compression == COMPRESSION_CCITTFAX4;
    if (!(g4 || p.compression == COMPRESSION_CCITTFAX3) || p.tiled || p.strips != 1 || p.bitsPerSample != 1 ||
        p.samplesPerPixel != 1 || p.fillOrder != FILLORDER_MSB2LSB ||
        (p.photometric != PHOTOMETRIC_MINISWHITE && p.photometric != PHOTOMETRIC_MINISBLACK))
        return false;
    if (g4 ? (p.t6Options & GROUP4OPT_UNCOMPRESSED) : (p.t4Options & (GROUP3OPT_UNCOMPRESSED | GROUP3OPT_FILLBITS)))
        return false;
    std::uint64_t offset, length;
    if (!stripRange(tif, file, 0, offset, length) || !check.decodesCleanly(tif, p))
        return false;
    d.bitsPerComponent = 1;
    d.colorSpace = ColorSpace::device(ColorFamily::Gray);
    d.filter = Filter::CcittFax;
    d.decodeParms = {{"K", g4 ? -1 : ((p.t4Options & GROUP3OPT_2DENCODING) ? 1 : 0)},
                     {"Columns", p.width},
                     {"Rows", p.height}};
    // Coded white runs decode to 1 bits in PDF; a black-is-zero page wants them
    // dark, which is what BlackIs1 says.
    if (p.photometric == PHOTOMETRIC_MINISBLACK)
        d.decodeParms.emplace_back("BlackIs1", 1);
    d.data.source = file.identity();
    d.data.append(DataSegment::Origin::SourceFile, offset, length);
    return true;
}

bool tryJpeg(TIFF* tif, const SourceFile& file, const TiffPage& p, const LoadOptions& options,
             LoadEnvironment& environment, PassThroughCheck& check, ImageDescription& d)
{
    if (p.compression != COMPRESSION_JPEG || p.tiled || p.strips != 1 || p.bitsPerSample != 8 ||
        p.extraSamples != 0 || (p.planar != PLANARCONFIG_CONTIG && p.samplesPerPixel > 1))
        return false;
    const bool ycbcr = p.photometric == PHOTOMETRIC_YCBCR;
    const int colours = ycbcr ? 3 : colourSamples(p);
    if (colours == 0 || p.photometric == PHOTOMETRIC_PALETTE || colours != p.samplesPerPixel)
        return false;
    std::uint64_t offset, length;
    if (!stripRange(tif, file, 0, offset, length))
        return false;
    JpegHeader header;
    if (!readJpegHeader(file, offset, offset + length, environment.limits.maxMetadataBytes, header) ||
        header.width != p.width || header.height != p.height || header.components != colours ||
        header.hasStrayBytes())
        return false;
    // libtiff reads subsampled YCbCr by scanline only when it converts it.
    if (ycbcr && !TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        return false;
    if (!check.decodesCleanly(tif, p))
        return false;
    LoadOptions noProfile = options;
    noProfile.honorIccProfile = false;
    std::string error, noProfileLine;
    if (!describeJpegStream(header, noProfile, d, error, noProfileLine))
        return false;
    TiffPage colourPage = p;
    if (ycbcr)
        colourPage.photometric = PHOTOMETRIC_RGB;
    const auto keepDecode = d.decode;
    setColourSpace(colourPage, options, d);
    if (d.decode.empty())
        d.decode = keepDecode;
    // The JPEG data of an RGB page is not in YCbCr. Ghostscript goes by the
    // stream's own Adobe marker rather than /ColorTransform, so a stream
    // without one gets one that says so.
    d.decodeParms.clear();
    const bool rgbWithoutMarker = colours == 3 && !ycbcr && !header.adobe;
    if (colours == 3 && !ycbcr)
        d.decodeParms.emplace_back("ColorTransform", 0);
    d.data.source = file.identity();
    // SOI, and an APP14 "Adobe" segment: version 100, no flags, transform 0.
    static const std::uint8_t startWithUntransformedMarker[] = {0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b',
                                                                'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::vector<std::uint8_t> start(2 + (rgbWithoutMarker ? sizeof startWithUntransformedMarker - 2 : 0));
    std::copy_n(startWithUntransformedMarker, start.size(), start.begin());
    if (!p.jpegTables.empty()) {
        const auto& t = p.jpegTables;
        if (t.size() < 4 || t[0] != 0xFF || t[1] != 0xD8 || t[t.size() - 2] != 0xFF || t[t.size() - 1] != 0xD9)
            return false;
        // The start, the tables without their SOI and EOI, then the strip
        // without its SOI.
        start.insert(start.end(), t.begin() + 2, t.end() - 2);
    }
    const std::uint64_t at = environment.spool.append(start.data(), start.size());
    d.data.append(DataSegment::Origin::Spool, at, start.size());
    d.data.append(DataSegment::Origin::SourceFile, offset + 2, length - 2);
    return true;
}

bool tryStrips(TIFF* tif, const SourceFile& file, const TiffPage& p, const LoadOptions& options,
               LoadEnvironment& environment, PassThroughCheck& check, ImageDescription& d)
{
    const int colours = colourSamples(p);
    const int bps = p.bitsPerSample;
    const bool packBits = p.compression == COMPRESSION_PACKBITS;
    const bool single = p.compression == COMPRESSION_LZW || p.compression == COMPRESSION_ADOBE_DEFLATE ||
                        p.compression == COMPRESSION_DEFLATE;
    // A palette keeps its indices only where a PDF palette can hold it (up
    // to 8 bits); wider ones are looked up into RGB by decodeSamples.
    const bool widePalette = p.photometric == PHOTOMETRIC_PALETTE && bps > 8;
    // A PDF stream holds its samples interleaved: separate planes are decoded.
    if (colours == 0 || widePalette || p.tiled || p.extraSamples != 0 || p.samplesPerPixel != colours ||
        (p.planar == PLANARCONFIG_SEPARATE && p.samplesPerPixel > 1) ||
        p.fillOrder != FILLORDER_MSB2LSB || p.sampleFormat != SAMPLEFORMAT_UINT ||
        !(bps == 1 || bps == 2 || bps == 4 || bps == 8 ||
          (bps == 16 && options.pdfVersion >= 15 && TIFFIsBigEndian(tif) && !invertedWhenDecoded(p))) ||
        !(p.compression == COMPRESSION_NONE || packBits || single) || (single && p.strips != 1) ||
        !(p.predictor == 1 || (p.predictor == 2 && bps == 8 && p.compression != COMPRESSION_NONE && !packBits)) ||
        p.strips == 0 || p.rowsPerStrip == 0)
        return false;
    const std::uint64_t rowBytes = (std::uint64_t(p.width) * colours * bps + 7) / 8;
    d.data.source = file.identity();
    for (std::uint32_t s = 0; s < p.strips; ++s) {
        std::uint64_t offset, length;
        if (!stripRange(tif, file, s, offset, length))
            return false;
        if (p.compression == COMPRESSION_NONE) {
            const std::uint64_t firstRow = std::uint64_t(s) * p.rowsPerStrip;
            if (firstRow >= p.height)
                break;
            const std::uint64_t rows = std::min<std::uint64_t>(p.rowsPerStrip, p.height - firstRow);
            if (length < rows * rowBytes)
                return false;
            length = rows * rowBytes;
        }
        d.data.append(DataSegment::Origin::SourceFile, offset, length);
    }
    if (p.compression == COMPRESSION_LZW) {
        // Only the LZW of TIFF 6 (MSB-first codes, starting with a clear code)
        // is what LZWDecode reads.
        std::uint8_t first = 0;
        if (!file.readAt(d.data.segments.front().offset, &first, 1) || first != 0x80)
            return false;
    }
    if (p.compression != COMPRESSION_NONE && !check.decodesCleanly(tif, p))
        return false;
    if (packBits) {
        static const std::uint8_t endOfData = 0x80;
        const std::uint64_t at = environment.spool.append(&endOfData, 1);
        d.data.append(DataSegment::Origin::Spool, at, 1);
    }
    d.bitsPerComponent = bps;
    if (bps == 16)
        d.minimumPdfVersion = 15;
    setColourSpace(p, options, d);
    switch (p.compression) {
    case COMPRESSION_NONE: d.filter = Filter::None; break;
    case COMPRESSION_PACKBITS: d.filter = Filter::RunLength; break;
    case COMPRESSION_LZW: d.filter = Filter::Lzw; break;
    default: d.filter = Filter::Flate; break;
    }
    if (p.predictor == 2)
        d.decodeParms = {{"Predictor", 2}, {"Colors", colours}, {"BitsPerComponent", bps}, {"Columns", p.width}};
    return true;
}

// Splits interleaved 8-bit samples into colour and alpha; associated
// (premultiplied) colour is divided back out, and below PDF 1.4 the pixel is
// put onto white instead.
struct AlphaSplitter {
    int colours = 3;
    bool premultiplied = false;
    bool keepAlpha = true;
    void apply(const std::uint8_t* px, std::uint8_t* colourOut, std::uint8_t& alphaOut) const
    {
        const unsigned a = px[colours];
        for (int k = 0; k < colours; ++k) {
            unsigned c = px[k];
            if (premultiplied)
                c = static_cast<unsigned>(unpremultiplied(c, a, 255));
            if (!keepAlpha)
                c = (c * a + 255u * (255u - a) + 127u) / 255u;
            colourOut[k] = static_cast<std::uint8_t>(c);
        }
        alphaOut = static_cast<std::uint8_t>(a);
    }
};

// The stored rows of a page, one at a time in increasing order, as one row
// buffer per stored plane (one for contiguous samples, one per sample for
// separate planes). Contiguous strips are read by scanline; separate strips
// (by scanline too, plane by plane) and tiles a band of rows at a time, a
// band being held for every plane. Strips and tiles the file cannot give
// are blank (samples of 0), never asked of libtiff.
class StoredRows {
public:
    StoredRows(TIFF* tif, const TiffPage& p, std::uint64_t planeRowBytes, const UnreadableStriles& unreadable)
        : m_tif(tif), m_page(p), m_planeRowBytes(planeRowBytes),
          m_planes(p.planar == PLANARCONFIG_SEPARATE ? p.samplesPerPixel : 1), m_unreadable(unreadable)
    {
    }

    // Sets up the buffers; false (with a reason) when they would pass the cap.
    bool begin(std::uint64_t maxBytes, std::string& error)
    {
        if (m_page.tiled) {
            uint32_t tileWidth = 0, tileLength = 0;
            TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &tileWidth);
            TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &tileLength);
            const int planeSamples = m_planes > 1 ? 1 : m_page.samplesPerPixel;
            m_tileWidth = tileWidth;
            m_bandRows = tileLength;
            m_tileBytes = TIFFTileSize64(m_tif);
            m_tileRowBytes = TIFFTileRowSize64(m_tif);
            // Tiles start on whole bytes of a row only when their width does.
            if (tileWidth == 0 || tileLength == 0 || m_tileBytes == 0 ||
                (std::uint64_t(tileWidth) * std::uint64_t(planeSamples) * std::uint64_t(m_page.bitsPerSample)) % 8 != 0 ||
                m_tileRowBytes > m_tileBytes / tileLength) {
                error = "damaged TIFF tile layout";
                return false;
            }
        } else if (m_planes > 1) {
            m_bandRows = std::max<std::uint32_t>(1, std::min(m_page.rowsPerStrip, m_page.height));
        } else {
            m_bandRows = 1;
        }
        if (m_tileBytes > maxBytes || m_planeRowBytes > (maxBytes - m_tileBytes) / std::uint64_t(m_planes) / m_bandRows) {
            error = "TIFF image too large to decode";
            return false;
        }
        m_band.resize(static_cast<std::size_t>(std::uint64_t(m_bandRows) * m_planeRowBytes * std::uint64_t(m_planes)));
        m_tile.resize(static_cast<std::size_t>(m_tileBytes));
        return true;
    }

    // The row buffer of stored plane `index` for the row that read() answered
    // true for last.
    const std::uint8_t* plane(int index) const
    {
        return m_band.data() + (std::uint64_t(index) * m_bandRows + m_rowInBand) * m_planeRowBytes;
    }

    bool read(std::uint32_t y)
    {
        if (!m_page.tiled && m_planes == 1) {
            m_rowInBand = 0;
            if (m_unreadable.contains(TIFFComputeStrip(m_tif, y, 0))) {
                std::fill_n(m_band.data(), static_cast<std::size_t>(m_planeRowBytes), std::uint8_t(0));
                return true;
            }
            return TIFFReadScanline(m_tif, m_band.data(), y, 0) >= 0;
        }
        if (!m_haveBand || y >= m_bandFirst + m_bandRows) {
            m_bandFirst = y - y % m_bandRows;
            m_haveBand = true;
            const std::uint32_t rows = std::min(m_bandRows, m_page.height - m_bandFirst);
            for (int s = 0; s < m_planes; ++s)
                if (!(m_page.tiled ? readTileBand(s, rows) : readStripBand(s, rows)))
                    return false;
        }
        m_rowInBand = y - m_bandFirst;
        return true;
    }

private:
    std::uint8_t* bandPlane(int s) { return m_band.data() + std::uint64_t(s) * m_bandRows * m_planeRowBytes; }

    // A band of separate strips is read row by row, each plane's rows in
    // order, so that a strip holding fewer bytes than its rows take is read
    // as far as its data goes, as libtiff's scanline reader reads it (its
    // whole-strip read of uncompressed data from a file it does not map
    // takes the bytes after the strip, another strip's, for the rest).
    // The rows from one libtiff cannot read to the end of the band stay
    // blank; libtiff's report is the damage's line.
    bool readStripBand(int s, std::uint32_t rows)
    {
        std::uint8_t* plane = bandPlane(s);
        std::fill(plane, plane + std::uint64_t(rows) * m_planeRowBytes, std::uint8_t(0));
        if (m_unreadable.contains(TIFFComputeStrip(m_tif, m_bandFirst, static_cast<uint16_t>(s))))
            return true;
        for (std::uint32_t r = 0; r < rows; ++r)
            if (TIFFReadScanline(m_tif, plane + std::uint64_t(r) * m_planeRowBytes, m_bandFirst + r, static_cast<uint16_t>(s)) < 0)
                break;
        return true;
    }

    bool readTileBand(int s, std::uint32_t rows)
    {
        const int planeSamples = m_planes > 1 ? 1 : m_page.samplesPerPixel;
        for (std::uint32_t x = 0; x < m_page.width; x += m_tileWidth) {
            const std::uint32_t tile = TIFFComputeTile(m_tif, x, m_bandFirst, 0, static_cast<uint16_t>(s));
            const bool blank = m_unreadable.contains(tile);
            if (!blank && TIFFReadEncodedTile(m_tif, tile, m_tile.data(), static_cast<tmsize_t>(m_tileBytes)) < 0)
                return false;
            const std::uint64_t at = std::uint64_t(x) * planeSamples * m_page.bitsPerSample / 8;
            const std::uint64_t count = std::min(m_tileRowBytes, m_planeRowBytes - at);
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::uint8_t* to = bandPlane(s) + std::uint64_t(r) * m_planeRowBytes + at;
                if (blank)
                    std::fill_n(to, static_cast<std::size_t>(count), std::uint8_t(0));
                else
                    std::memcpy(to, m_tile.data() + std::uint64_t(r) * m_tileRowBytes, static_cast<std::size_t>(count));
            }
        }
        return true;
    }

    TIFF* m_tif;
    const TiffPage& m_page;
    std::uint64_t m_planeRowBytes;
    int m_planes;
    std::uint32_t m_bandRows = 1;
    std::uint32_t m_tileWidth = 0;
    std::uint64_t m_tileBytes = 0;
    std::uint64_t m_tileRowBytes = 0;
    std::uint32_t m_bandFirst = 0;
    std::uint32_t m_rowInBand = 0;
    bool m_haveBand = false;
    std::vector<std::uint8_t> m_band;
    std::vector<std::uint8_t> m_tile;
    const UnreadableStriles& m_unreadable;
};

// How one stored sample becomes an output sample: integers are read at their
// depth and either kept (depths a PDF takes, and palette indices) or scaled to
// the output depth, signed ones first moved up by half their range (so that
// the most negative value is black, as the usual decoders show them); floats
// are mapped from their sample range (SMinSampleValue to SMaxSampleValue,
// else 0 to 1) with clipping. Samples of 16, 24, 32 and 64 bits are in the
// machine's byte order, as libtiff hands them out.
class SampleScaler {
public:
    SampleScaler(const TiffPage& p, int outBits, bool keep, double floatMin, double floatMax)
        : m_bits(p.bitsPerSample), m_float(p.sampleFormat == SAMPLEFORMAT_IEEEFP),
          m_signBit(p.sampleFormat == SAMPLEFORMAT_INT ? std::uint32_t(1) << (m_bits - 1) : 0), m_keep(keep),
          m_inMax(m_bits >= 32 ? 0xFFFFFFFFull : (1ull << m_bits) - 1),
          m_outMax(outBits >= 32 ? 0xFFFFFFFFu : (1u << outBits) - 1),
          m_floatMin(floatMin), m_floatRange(floatMax - floatMin)
    {
    }

    std::uint32_t operator()(const std::uint8_t* row, std::uint64_t index) const
    {
        if (m_float) {
            double v;
            if (m_bits == 64) {
                std::memcpy(&v, row + index * 8, 8);
            } else if (m_bits == 16) {
                std::uint16_t h;
                std::memcpy(&h, row + index * 2, 2);
                v = halfToDouble(h);
            } else {
                float f;
                std::memcpy(&f, row + index * 4, 4);
                v = f;
            }
            const double t = (v - m_floatMin) / m_floatRange;
            if (!(t > 0))  // also NaN
                return 0;
            return t >= 1 ? m_outMax : static_cast<std::uint32_t>(t * m_outMax + 0.5);
        }
        std::uint32_t v;
        if (m_bits == 8) {
            v = row[index];
        } else if (m_bits == 16) {
            std::uint16_t w;
            std::memcpy(&w, row + index * 2, 2);
            v = w;
        } else if (m_bits == 32) {
            std::memcpy(&v, row + index * 4, 4);
        } else if (m_bits == 24) {
            const std::uint8_t* at = row + index * 3;
            v = std::endian::native == std::endian::little
                    ? std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16)
                    : (std::uint32_t(at[0]) << 16) | (std::uint32_t(at[1]) << 8) | std::uint32_t(at[2]);
        } else {
            // Packed, most significant bit first, at most 16 bits over three bytes.
            const std::uint64_t bit = index * std::uint64_t(m_bits);
            const std::uint8_t* at = row + bit / 8;
            const unsigned shift = unsigned(24 - m_bits - int(bit % 8));
            const std::uint32_t bytes = (std::uint32_t(at[0]) << 16) |
                                        (bit % 8 + std::uint64_t(m_bits) > 8 ? std::uint32_t(at[1]) << 8 : 0) |
                                        (bit % 8 + std::uint64_t(m_bits) > 16 ? std::uint32_t(at[2]) : 0);
            v = (bytes >> shift) & std::uint32_t(m_inMax);
        }
        v ^= m_signBit;
        if (m_keep)
            return v;
        return static_cast<std::uint32_t>((std::uint64_t(v) * m_outMax * 2 + m_inMax) / (2 * m_inMax));
    }

private:
    // An IEEE 754 half-precision value.
    static double halfToDouble(std::uint16_t h)
    {
        const int exponent = (h >> 10) & 0x1F;
        const double mantissa = h & 0x3FF;
        double magnitude;
        if (exponent == 0)
            magnitude = std::ldexp(mantissa, -24);  // subnormal
        else if (exponent == 31)
            magnitude = mantissa ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        else
            magnitude = std::ldexp(mantissa + 1024, exponent - 25);
        return (h & 0x8000) ? -magnitude : magnitude;
    }

    int m_bits;
    bool m_float;
    std::uint32_t m_signBit;
    bool m_keep;
    std::uint64_t m_inMax;
    std::uint32_t m_outMax;
    double m_floatMin;
    double m_floatRange;
};

// Lab pages this loader converts itself (libtiff's RGBA reader shows CIELab
// white as cream): CIELab of 8 or 16 bits and ICCLab of 8 bits.
bool convertibleLab(const TiffPage& p)
{
    const bool depth = p.sampleFormat == SAMPLEFORMAT_UINT && (p.bitsPerSample == 8 || p.bitsPerSample == 16);
    return depth && (p.photometric == PHOTOMETRIC_CIELAB || (p.photometric == PHOTOMETRIC_ICCLAB && p.bitsPerSample == 8));
}

// Stored Lab samples to sRGB samples of an output depth. CIELab stores L*
// from 0 to 100 over the unsigned range and a*, b* as signed numbers (in
// 1/256 at 16 bits); ICCLab stores a* and b* moved up by 128.
class LabSamples {
public:
    LabSamples(const TiffPage& p, int outBits)
        : m_bits(p.bitsPerSample), m_signed(p.photometric == PHOTOMETRIC_CIELAB), m_outMax((1u << outBits) - 1)
    {
    }

    // The three stored samples of `pixel` become its sRGB samples.
    void toRgb(std::uint32_t* pixel) const
    {
        const double lMax = m_bits == 16 ? 65535.0 : 255.0;
        const auto chroma = [this](std::uint32_t v) {
            if (!m_signed)
                return double(v) - 128.0;
            return m_bits == 16 ? double(std::int16_t(std::uint16_t(v))) / 256.0 : double(std::int8_t(std::uint8_t(v)));
        };
        const auto rgb = m_convert(pixel[0] * 100.0 / lMax, chroma(pixel[1]), chroma(pixel[2]));
        for (int k = 0; k < 3; ++k)
            pixel[k] = static_cast<std::uint32_t>(rgb[std::size_t(k)] * m_outMax + 0.5);
    }

private:
    int m_bits;
    bool m_signed;
    std::uint32_t m_outMax;
    LabToSrgb m_convert;
};

// The sample range of float samples: SMinSampleValue and SMaxSampleValue when
// they give one, else 0 to 1.
std::pair<double, double> floatRange(TIFF* tif)
{
    double low = 0, high = 0;
    if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &low) && TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &high) &&
        std::isfinite(low) && std::isfinite(high) && high > low)
        return {low, high};
    return {0.0, 1.0};
}

// Decodes the samples of a page whose colour model a PDF names directly, at
// any unsigned depth up to 16 bits, 8, 16, 24 and 32-bit signed and 24 and
// 32-bit unsigned integers, 16-, 32- or 64-bit floats, in strips or tiles,
// with contiguous or separate planes. Depths a PDF takes (1, 2, 4, 8, 16)
// stay; others are scaled to 8 bits (below 8) or 16 bits (above; 8 below
// PDF 1.5). An alpha sample becomes a soft mask. Palettes of more than 8
// bits are looked up into RGB, Lab samples converted to sRGB.
bool decodeSamples(TIFF* tif, const TiffPage& p, const UnreadableStriles& unreadable, const LoadOptions& options,
                   LoadEnvironment& environment, ImageDescription& d, std::string& error)
{
    const bool lab = convertibleLab(p);
    const int colours = lab ? 3 : colourSamples(p);
    const int bps = p.bitsPerSample;
    const bool palette = p.photometric == PHOTOMETRIC_PALETTE;
    const bool widePalette = palette && bps > 8;
    const int outColours = widePalette || lab ? 3 : colours;
    const bool alphaSample = p.extraSamples > 0 && (p.firstExtraType == EXTRASAMPLE_ASSOCALPHA ||
                                                    p.firstExtraType == EXTRASAMPLE_UNASSALPHA);
    const bool integer = (p.sampleFormat == SAMPLEFORMAT_UINT && (bps <= 16 || bps == 24 || bps == 32)) ||
                         (p.sampleFormat == SAMPLEFORMAT_INT && !palette && (bps == 8 || bps == 16 || bps == 24 || bps == 32));
    const bool floating = p.sampleFormat == SAMPLEFORMAT_IEEEFP && (bps == 16 || bps == 32 || bps == 64) && !palette;
    if (colours == 0 || !(integer || floating) || p.compression == COMPRESSION_OJPEG ||
        (p.planar != PLANARCONFIG_CONTIG && p.planar != PLANARCONFIG_SEPARATE) ||
        p.samplesPerPixel != colours + p.extraSamples || (p.extraSamples > 0 && palette) ||
        (widePalette && p.widePalette.size() != (std::size_t(3) << bps)))
        return false;
    const bool pdfDepth = integer && (bps == 1 || bps == 2 || bps == 4 || bps == 8 || bps == 16);
    int outBits;
    if (widePalette)
        outBits = p.widePaletteEightBit ? 8 : 16;
    else if (palette)
        outBits = pdfDepth ? bps : 8;  // indices keep their values
    else if (pdfDepth && !(alphaSample && bps < 8))
        outBits = bps;
    else
        outBits = bps < 8 ? 8 : 16;
    if (outBits == 16 && options.pdfVersion < 15)
        outBits = 8;
    const bool keep = palette || (pdfDepth && outBits == bps);
    const auto [floatMin, floatMax] = floating ? floatRange(tif) : std::pair<double, double>(0.0, 1.0);
    const SampleScaler scale(p, outBits, keep, floatMin, floatMax);
    // Lab's colour samples are read as stored and converted to sRGB.
    const SampleScaler stored(p, bps, true, floatMin, floatMax);
    const LabSamples labSamples(p, outBits);
    // A wide palette's entry at the output depth.
    const auto paletteSample = [&](std::uint32_t index, int k) -> std::uint32_t {
        const std::uint32_t c = p.widePalette[std::size_t(index) * 3 + std::size_t(k)];
        if (p.widePaletteEightBit)
            return c;
        return outBits == 16 ? c : c >> 8;
    };

    const bool separate = p.planar == PLANARCONFIG_SEPARATE && p.samplesPerPixel > 1;
    const int planeSamples = separate ? 1 : p.samplesPerPixel;
    const std::uint64_t planeRowBytes = TIFFScanlineSize64(tif);
    const std::uint64_t expected = (std::uint64_t(p.width) * planeSamples * bps + 7) / 8;
    if (planeRowBytes < expected || planeRowBytes > environment.limits.maxDecodedBytes)
        return false;
    StoredRows rows(tif, p, planeRowBytes, unreadable);
    if (!rows.begin(environment.limits.maxDecodedBytes, error))
        return false;

    d.bitsPerComponent = outBits;
    if (outBits == 16)
        d.minimumPdfVersion = 15;
    if (widePalette || lab)
        d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
    else
        setColourSpace(p, options, d);
    d.filter = Filter::Flate;
    const bool premultiplied = p.firstExtraType == EXTRASAMPLE_ASSOCALPHA;
    const bool keepAlpha = options.pdfVersion >= 14;
    const bool invert = invertedWhenDecoded(p);
    DecodedRowSpool out(environment.spool, d, alphaSample && keepAlpha);
    const std::uint32_t outMax = (1u << outBits) - 1;
    const std::size_t colourRowBytes = static_cast<std::size_t>((std::uint64_t(p.width) * outColours * outBits + 7) / 8);
    std::vector<std::uint8_t> colourRow(colourRowBytes);
    std::vector<std::uint8_t> alphaRow(static_cast<std::size_t>(std::uint64_t(p.width) * outBits / 8));
    // Rows that are already what the PDF reads go out as they are: samples
    // of up to 8 bits (wider ones come in the machine's byte order) kept at
    // their depth (palette indices of 3, 5, 6 or 7 bits are widened).
    const bool verbatim = keep && outBits == bps && bps <= 8 && !separate && p.extraSamples == 0 &&
                          p.sampleFormat == SAMPLEFORMAT_UINT && !lab;
    std::uint32_t pixel[17];
    for (std::uint32_t y = 0; y < p.height; ++y) {
        if (!rows.read(y))
            return false;
        if (verbatim) {
            out.writeRow(rows.plane(0), colourRowBytes, nullptr, 0);
            continue;
        }
        if (outBits < 8)
            std::fill(colourRow.begin(), colourRow.end(), 0);
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const int used = colours + (alphaSample ? 1 : 0);
            for (int k = 0; k < used; ++k) {
                const SampleScaler& read = lab && k < colours ? stored : scale;
                pixel[k] = separate ? read(rows.plane(k), x) : read(rows.plane(0), std::uint64_t(x) * p.samplesPerPixel + k);
            }
            if (lab)
                labSamples.toRgb(pixel);
            if (alphaSample) {
                const std::uint64_t a = pixel[colours];
                for (int k = 0; k < colours; ++k) {
                    std::uint64_t c = pixel[k];
                    if (premultiplied)
                        c = unpremultiplied(c, a, outMax);
                    if (invert)
                        c = outMax - c;
                    if (!keepAlpha)
                        c = (c * a + std::uint64_t(outMax) * (outMax - a) + outMax / 2) / outMax;
                    pixel[k] = static_cast<std::uint32_t>(c);
                }
                putSample(alphaRow.data(), x, outBits, pixel[colours]);
            } else if (invert) {
                pixel[0] = outMax - pixel[0];
            }
            if (widePalette) {
                const std::uint32_t index = pixel[0];
                for (int k = 0; k < 3; ++k)
                    pixel[k] = paletteSample(index, k);
            }
            for (int k = 0; k < outColours; ++k)
                putSample(colourRow.data(), std::uint64_t(x) * outColours + k, outBits, pixel[k]);
        }
        out.writeRow(colourRow.data(), colourRow.size(), alphaRow.data(), alphaRow.size());
    }
    out.finish(outBits);
    return true;
}

// Reads a band of rows through libtiff's RGBA reader into `raster` (the
// band's rows, `width` pixels apart), asking it only for the runs of
// columns whose strips (tiles) the file can give; the rest stays blank (0).
// A band lies within one strip (tile row) where any is unreadable.
class RgbaBandReader {
public:
    RgbaBandReader(TIFF* tif, const TiffPage& p, const UnreadableStriles& unreadable)
        : m_tif(tif), m_page(p), m_unreadable(unreadable),
          m_planes(p.planar == PLANARCONFIG_SEPARATE ? p.samplesPerPixel : 1)
    {
        std::uint32_t tileWidth = 0, tileLength = 0;
        if (p.tiled && TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) && TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength)) {
            m_columnStep = std::max<std::uint32_t>(1, tileWidth);
            m_stripe = std::max<std::uint32_t>(1, tileLength);
        } else {
            m_columnStep = std::max<std::uint32_t>(1, p.width);
            m_stripe = std::max<std::uint32_t>(1, std::min(p.rowsPerStrip, p.height));
        }
    }

    // The rows of the band that starts at `y`, at most `most`.
    std::uint32_t bandRows(std::uint32_t y, std::uint32_t most) const
    {
        const std::uint32_t rows = std::min(most, m_page.height - y);
        return m_unreadable.any() ? std::min(rows, m_stripe - y % m_stripe) : rows;
    }

    bool read(TIFFRGBAImage& img, std::uint32_t y, std::uint32_t rows, std::vector<std::uint32_t>& raster)
    {
        const std::uint32_t width = m_page.width;
        img.row_offset = static_cast<int>(y);
        img.col_offset = 0;
        if (!m_unreadable.any())
            return TIFFRGBAImageGet(&img, raster.data(), width, rows) != 0;
        std::fill_n(raster.begin(), std::size_t(width) * rows, 0u);
        m_run.resize(raster.size());
        for (std::uint32_t x = 0; x < width;) {
            const bool readable = readableAt(x, y);
            std::uint32_t end = nextColumn(x);
            while (end < width && readableAt(end, y) == readable)
                end = nextColumn(end);
            if (readable) {
                const std::uint32_t runWidth = end - x;
                img.col_offset = static_cast<int>(x);
                if (!TIFFRGBAImageGet(&img, m_run.data(), runWidth, rows))
                    return false;
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::copy_n(m_run.begin() + std::ptrdiff_t(std::size_t(r) * runWidth), runWidth,
                                raster.begin() + std::ptrdiff_t(std::size_t(r) * width + x));
            }
            x = end;
        }
        return true;
    }

private:
    std::uint32_t nextColumn(std::uint32_t x) const
    {
        return std::min(m_page.width, x - x % m_columnStep + m_columnStep);
    }
    // Whether every plane's strip (tile) holding pixel (x, y) can be read.
    bool readableAt(std::uint32_t x, std::uint32_t y) const
    {
        for (int s = 0; s < m_planes; ++s) {
            const auto plane = static_cast<uint16_t>(s);
            if (m_unreadable.contains(m_page.tiled ? TIFFComputeTile(m_tif, x, y, 0, plane) : TIFFComputeStrip(m_tif, y, plane)))
                return false;
        }
        return true;
    }

    TIFF* m_tif;
    const TiffPage& m_page;
    const UnreadableStriles& m_unreadable;
    int m_planes;
    std::uint32_t m_columnStep = 1;  // from one tile column to the next
    std::uint32_t m_stripe = 1;      // rows of a strip or a tile row
    std::vector<std::uint32_t> m_run;
};

bool decodeRgba(TIFF* tif, const TiffPage& p, const UnreadableStriles& unreadable, const LoadOptions& options,
                LoadEnvironment& environment, ImageDescription& d, std::string& error)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        error = std::string("unsupported TIFF image: ") + message;
        return false;
    }
    TIFFRGBAImage img {};
    if (!TIFFRGBAImageBegin(&img, tif, 0, message)) {
        error = std::string("unsupported TIFF image: ") + message;
        return false;
    }
    // Rows as stored; the orientation is applied when the image is placed.
    img.req_orientation = img.orientation;
    const bool alpha = img.alpha != 0;
    const std::uint32_t rowsPerBand = std::max<std::uint32_t>(1, std::uint32_t((4u << 20) / (std::uint64_t(p.width) * 4)));
    std::vector<std::uint32_t> raster;
    bool ok = true;
    try {
        raster.resize(std::size_t(p.width) * rowsPerBand);
        d.bitsPerComponent = 8;
        d.colorSpace = ColorSpace::device(ColorFamily::Rgb);
        if (options.honorIccProfile && p.photometric == PHOTOMETRIC_RGB && iccProfileFits(p.icc, 3) && p.iccFault.empty()) {
            d.colorSpace.kind = ColorSpace::Kind::IccBased;
            d.colorSpace.iccProfile = p.icc;
        }
        d.filter = Filter::Flate;
        // libtiff's RGBA output is premultiplied for both kinds of alpha.
        AlphaSplitter splitter {3, true, options.pdfVersion >= 14};
        DecodedRowSpool out(environment.spool, d, alpha && splitter.keepAlpha);
        std::vector<std::uint8_t> rgb(std::size_t(p.width) * 3), a(p.width);
        RgbaBandReader bands(tif, p, unreadable);
        for (std::uint32_t y = 0, rows = 0; y < p.height && ok; y += rows) {
            rows = bands.bandRows(y, rowsPerBand);
            if (!bands.read(img, y, rows, raster)) {
                ok = false;
                break;
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint32_t* src = raster.data() + std::size_t(r) * p.width;
                for (std::uint32_t x = 0; x < p.width; ++x) {
                    const std::uint32_t px = src[x];
                    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(TIFFGetR(px)),
                                                   static_cast<std::uint8_t>(TIFFGetG(px)),
                                                   static_cast<std::uint8_t>(TIFFGetB(px)),
                                                   static_cast<std::uint8_t>(TIFFGetA(px))};
                    if (alpha)
                        splitter.apply(pixel, rgb.data() + std::size_t(x) * 3, a[x]);
                    else
                        std::memcpy(rgb.data() + std::size_t(x) * 3, pixel, 3);
                }
                out.writeRow(rgb.data(), rgb.size(), a.data(), a.size());
            }
        }
        if (ok)
            out.finish(8);
    } catch (...) {
        TIFFRGBAImageEnd(&img);
        throw;
    }
    TIFFRGBAImageEnd(&img);
    if (!ok)
        error = "damaged TIFF image data";
    return ok;
}

// The line of a page written in device colour whose embedded profile was
// left out: one not of the image's colour space, or one that cannot map
// colours. Palettes keep device colours and Lab becomes sRGB: a profile has
// no part in either.
std::string profileLine(const TiffPage& p, const LoadOptions& options, const ImageDescription& d)
{
    if (!options.honorIccProfile || p.icc.empty() || d.colorSpace.kind != ColorSpace::Kind::Device ||
        p.photometric == PHOTOMETRIC_PALETTE || convertibleLab(p))
        return {};
    if (const std::string misfit = iccProfileMisfit(p.icc, componentCount(d.colorSpace.family)); !misfit.empty())
        return iccProfileLeftOutLine("TIFF", misfit);
    return p.iccFault.empty() ? std::string() : iccProfileLeftOutLine("TIFF", p.iccFault);
}

// The load's warning: damage libtiff reported in the page's directory and in
// its data, strips (tiles) the file cannot give, an extra sample taken as alpha that no tag declares, and a
// colour profile left out.
std::string loadWarning(const TiffReports& directory, const TiffReports& data, const UnreadableStriles& unreadable,
                        const TiffPage& p, const std::string& profile)
{
    std::string warning;
    const auto add = [&warning](const std::string& part) {
        warning += (warning.empty() ? "" : "; ") + part;
    };
    if (!directory.empty())
        add("TIFF directory with faults, read as libtiff reads it (" + tiffReportsText(directory) + ")");
    if (p.undeclaredAlpha)
        add("TIFF extra sample without an ExtraSamples tag, taken as alpha");
    if (!data.empty())
        add("damaged TIFF image data, drawn as libtiff decodes it (" + tiffReportsText(data) + ")");
    if (unreadable.any())
        add(unreadable.line());
    if (!profile.empty())
        add(profile);
    return warning;
}

}  // namespace

LoadResult loadTiff(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    std::string error;
    TiffReaderCache& cache = environment.tiffCache;
    cache.takeReports();  // of earlier pages
    TIFF* tif = cache.directory(file, options.page - 1, environment.limits.maxDecodedBytes, error);
    if (!tif)
        return loadFailure(error);
    // Reading the page's directory (and the thumbnails before it).
    const TiffReports directoryReports = cache.takeReports();
    TiffPage page;
    if (!readPage(tif, file, environment.limits, page, error))
        return loadFailure(error);
    const UnreadableStriles unreadable(tif, file);
    if (unreadable.all())
        return loadFailure(unreadable.refusal());

    ImageDescription d;
    d.width = page.width;
    d.height = page.height;
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres)) {
        const int dpiUnit = unit == RESUNIT_INCH ? 1 : unit == RESUNIT_CENTIMETER ? 2 : 0;
        d.dpiX = dotsPerInch(xres, dpiUnit);
        d.dpiY = dotsPerInch(yres, dpiUnit);
    }
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8)
        d.orientation = orientation;

    const auto attempt = [&](auto&& path) {
        ImageDescription candidate = d.geometryOnly();
        if (!path(candidate))
            return false;
        d = std::move(candidate);
        return true;
    };
    // libtiff's state after a failed pass-through check is reset by reading
    // the directory again before decoding; what that read reports again was
    // said with the directory.
    const auto reread = [&] {
        const tdir_t current = TIFFCurrentDirectory(tif);
        const bool read = TIFFSetDirectory(tif, current) != 0;
        cache.takeReports();
        return read;
    };
    PassThroughCheck check(cache, environment.limits.maxDecodedBytes);
    bool done = attempt([&](ImageDescription& c) { return tryCcitt(tif, file, page, check, c); }) ||
                attempt([&](ImageDescription& c) { return tryJpeg(tif, file, page, options, environment, check, c); });
    if (!done) {
        done = attempt([&](ImageDescription& c) { return tryStrips(tif, file, page, options, environment, check, c); });
        if (!done && page.compression != COMPRESSION_NONE && !reread())
            return loadFailure("damaged TIFF directory");
    }
    // The decoders below go on past damage as libtiff lets them; what
    // libtiff reported on the way is the damage (or the check's, which read
    // the same data first).
    TiffReports dataReports;
    if (!done) {
        done = attempt([&](ImageDescription& c) { return decodeSamples(tif, page, unreadable, options, environment, c, error); });
        dataReports = cache.takeReports();
    }
    if (!done && error.empty()) {
        if (!reread())
            return loadFailure("damaged TIFF directory");
        done = attempt([&](ImageDescription& c) { return decodeRgba(tif, page, unreadable, options, environment, c, error); });
        TiffReports rgbaReports = cache.takeReports();
        if (dataReports.empty())
            dataReports = std::move(rgbaReports);
    }
    if (!done) {
        const std::string& detail = dataReports.firstError;
        return loadFailure(error.empty() ? (detail.empty() ? "damaged TIFF image data" : detail) : error);
    }
    if (!check.damage().empty())
        dataReports = check.damage();
    LoadResult r;
    r.warning = loadWarning(directoryReports, dataReports, unreadable, page, profileLine(page, options, d));
    r.image = std::move(d);
    return r;
}

}  // namespace pdfengine::image
