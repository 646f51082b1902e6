// TIFF pages. Data that a PDF filter reads as it is stays in the file:
// single-strip CCITT G3/G4, single-strip JPEG (tables merged in), LZW and
// Deflate single strips, PackBits and uncompressed strips. Everything else is
// decoded, by scanline where libtiff allows it and through RGBA bands
// otherwise, and Flate-compressed into the spool. Bilevel pages stay 1-bit,
// palettes stay indexed, the Orientation tag is kept for the placement.
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/jpegheader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/image/tiffreadercache.h"

#include <algorithm>
#include <cstring>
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
    bool tiled = false;
    std::uint32_t strips = 0;
    std::vector<std::uint8_t> icc;
    std::vector<std::uint8_t> jpegTables;
    std::vector<std::uint8_t> palette;  // RGB triples (8-bit)
};

bool readPage(TIFF* tif, const ImageLimits& limits, TiffPage& p, std::string& error)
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
    if (p.compression == COMPRESSION_JPEG && TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &data) && data &&
        count <= limits.maxMetadataBytes)
        p.jpegTables.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + count);
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (p.bitsPerSample > 8 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
            error = "TIFF palette image without a usable colour map";
            return false;
        }
        const std::size_t n = std::size_t(1) << p.bitsPerSample;
        // Colour maps are 16-bit; some writers put 8-bit values in them.
        bool eightBit = true;
        for (std::size_t i = 0; i < n; ++i)
            eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
        for (std::size_t i = 0; i < n; ++i)
            for (const uint16_t* c : {r, g, b})
                p.palette.push_back(static_cast<std::uint8_t>(eightBit ? c[i] : c[i] >> 8));
    }
    if (p.samplesPerPixel < 1 || p.samplesPerPixel > 16 || p.bitsPerSample < 1 || p.bitsPerSample > 16) {
        error = "unsupported TIFF sample layout";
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
    if (options.honorIccProfile && !p.icc.empty() && iccProfileFits(p.icc, colours)) {
        d.colorSpace.kind = ColorSpace::Kind::IccBased;
        d.colorSpace.iccProfile = p.icc;
    }
    if (p.photometric == PHOTOMETRIC_MINISWHITE)
        d.decode = {1, 0};
}

bool stripRange(TIFF* tif, const SourceFile& file, std::uint32_t strip, std::uint64_t& offset, std::uint64_t& length)
{
    offset = TIFFGetStrileOffset(tif, strip);
    length = TIFFGetStrileByteCount(tif, strip);
    return length > 0 && offset <= file.size() && length <= file.size() - offset;
}

// Decodes every row through libtiff without keeping any: the check that data
// passed through unchanged is readable.
bool scanlinesDecode(TIFF* tif, const TiffPage& p)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tif)));
    if (row.empty())
        return false;
    for (std::uint32_t y = 0; y < p.height; ++y)
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
            return false;
    return true;
}

bool tryCcitt(TIFF* tif, const SourceFile& file, const TiffPage& p, ImageDescription& d)
{
    const bool g4 = p.compression == COMPRESSION_CCITTFAX4;
    if (!(g4 || p.compression == COMPRESSION_CCITTFAX3) || p.tiled || p.strips != 1 || p.bitsPerSample != 1 ||
        p.samplesPerPixel != 1 || p.fillOrder != FILLORDER_MSB2LSB ||
        (p.photometric != PHOTOMETRIC_MINISWHITE && p.photometric != PHOTOMETRIC_MINISBLACK))
        return false;
    if (g4 ? (p.t6Options & GROUP4OPT_UNCOMPRESSED) : (p.t4Options & (GROUP3OPT_UNCOMPRESSED | GROUP3OPT_FILLBITS)))
        return false;
    std::uint64_t offset, length;
    if (!stripRange(tif, file, 0, offset, length))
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
             LoadEnvironment& environment, ImageDescription& d)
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
        header.width != p.width || header.height != p.height || header.components != colours)
        return false;
    LoadOptions noProfile = options;
    noProfile.honorIccProfile = false;
    std::string error;
    if (!describeJpegStream(header, noProfile, d, error))
        return false;
    TiffPage colourPage = p;
    if (ycbcr)
        colourPage.photometric = PHOTOMETRIC_RGB;
    const auto keepDecode = d.decode;
    setColourSpace(colourPage, options, d);
    if (d.decode.empty())
        d.decode = keepDecode;
    // The JPEG data of an RGB page is not in YCbCr.
    d.decodeParms.clear();
    if (colours == 3 && !ycbcr)
        d.decodeParms.emplace_back("ColorTransform", 0);
    d.data.source = file.identity();
    if (!p.jpegTables.empty()) {
        const auto& t = p.jpegTables;
        if (t.size() < 4 || t[0] != 0xFF || t[1] != 0xD8 || t[t.size() - 2] != 0xFF || t[t.size() - 1] != 0xD9)
            return false;
        // Tables without their EOI, then the strip without its SOI.
        const std::uint64_t at = environment.spool.append(t.data(), t.size() - 2);
        d.data.append(DataSegment::Origin::Spool, at, t.size() - 2);
        d.data.append(DataSegment::Origin::SourceFile, offset + 2, length - 2);
    } else {
        d.data.append(DataSegment::Origin::SourceFile, offset, length);
    }
    return true;
}

bool tryStrips(TIFF* tif, const SourceFile& file, const TiffPage& p, const LoadOptions& options,
               LoadEnvironment& environment, ImageDescription& d)
{
    const int colours = colourSamples(p);
    const int bps = p.bitsPerSample;
    const bool packBits = p.compression == COMPRESSION_PACKBITS;
    const bool single = p.compression == COMPRESSION_LZW || p.compression == COMPRESSION_ADOBE_DEFLATE ||
                        p.compression == COMPRESSION_DEFLATE;
    if (colours == 0 || p.tiled || p.extraSamples != 0 || p.samplesPerPixel != colours ||
        p.fillOrder != FILLORDER_MSB2LSB || p.sampleFormat != SAMPLEFORMAT_UINT ||
        !(bps == 1 || bps == 2 || bps == 4 || bps == 8 || (bps == 16 && options.pdfVersion >= 15 && TIFFIsBigEndian(tif))) ||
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
    if (p.compression != COMPRESSION_NONE && !scanlinesDecode(tif, p))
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
                c = a ? std::min(255u, (c * 255u + a / 2) / a) : 0;
            if (!keepAlpha)
                c = (c * a + 255u * (255u - a) + 127u) / 255u;
            colourOut[k] = static_cast<std::uint8_t>(c);
        }
        alphaOut = static_cast<std::uint8_t>(a);
    }
};

void attachSoftMask(ImageDescription& d, ImageData alpha)
{
    d.softMask = std::make_unique<ImageDescription>();
    d.softMask->width = d.width;
    d.softMask->height = d.height;
    d.softMask->bitsPerComponent = 8;
    d.softMask->filter = Filter::Flate;
    d.softMask->data = std::move(alpha);
    d.minimumPdfVersion = std::max(d.minimumPdfVersion, 14);
}

bool decodeScanlines(TIFF* tif, const TiffPage& p, const LoadOptions& options, LoadEnvironment& environment,
                     ImageDescription& d)
{
    const int colours = colourSamples(p);
    const int bps = p.bitsPerSample;
    const bool alphaSample = p.extraSamples > 0 && (p.firstExtraType == EXTRASAMPLE_ASSOCALPHA ||
                                                    p.firstExtraType == EXTRASAMPLE_UNASSALPHA);
    if (colours == 0 || p.sampleFormat != SAMPLEFORMAT_UINT || p.compression == COMPRESSION_OJPEG ||
        (p.planar != PLANARCONFIG_CONTIG && p.samplesPerPixel > 1) || p.samplesPerPixel != colours + p.extraSamples ||
        !(bps == 1 || bps == 2 || bps == 4 || bps == 8 || bps == 16) ||
        (p.extraSamples > 0 && (bps != 8 || p.photometric == PHOTOMETRIC_PALETTE)))
        return false;
    const bool wide = bps == 16;
    const int outBits = wide && options.pdfVersion >= 15 ? 16 : (wide ? 8 : bps);
    const std::uint64_t scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif));
    const std::uint64_t expected = (std::uint64_t(p.width) * p.samplesPerPixel * bps + 7) / 8;
    if (scanline < expected || scanline > environment.limits.maxDecodedBytes)
        return false;
    d.bitsPerComponent = outBits;
    if (outBits == 16)
        d.minimumPdfVersion = 15;
    setColourSpace(p, options, d);
    d.filter = Filter::Flate;
    SpoolWriter out(environment.spool, d.data, true);
    ImageData alphaData;
    std::unique_ptr<SpoolWriter> alphaOut;
    AlphaSplitter splitter {colours, p.firstExtraType == EXTRASAMPLE_ASSOCALPHA, options.pdfVersion >= 14};
    if (alphaSample && splitter.keepAlpha)
        alphaOut = std::make_unique<SpoolWriter>(environment.spool, alphaData, true);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(scanline));
    std::vector<std::uint8_t> colourRow(static_cast<std::size_t>(std::uint64_t(p.width) * colours * 2 + 1));
    std::vector<std::uint8_t> alphaRow(p.width);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
            return false;
        if (p.extraSamples == 0 && !wide) {
            out.write(row.data(), static_cast<std::size_t>(expected));
        } else if (wide) {
            // libtiff hands out native-endian samples; PDF wants big-endian.
            const auto* samples = reinterpret_cast<const std::uint16_t*>(row.data());
            std::size_t n = 0;
            for (std::uint64_t i = 0; i < std::uint64_t(p.width) * colours; ++i) {
                const std::uint16_t v = samples[i];
                if (outBits == 16) {
                    colourRow[n++] = static_cast<std::uint8_t>(v >> 8);
                    colourRow[n++] = static_cast<std::uint8_t>(v & 0xFF);
                } else {
                    colourRow[n++] = static_cast<std::uint8_t>(v >> 8);
                }
            }
            out.write(colourRow.data(), n);
        } else {
            const int spp = p.samplesPerPixel;
            for (std::uint32_t x = 0; x < p.width; ++x) {
                const std::uint8_t* px = row.data() + std::size_t(x) * spp;
                if (alphaSample)
                    splitter.apply(px, colourRow.data() + std::size_t(x) * colours, alphaRow[x]);
                else
                    std::memcpy(colourRow.data() + std::size_t(x) * colours, px, std::size_t(colours));
            }
            out.write(colourRow.data(), std::size_t(p.width) * colours);
            if (alphaOut)
                alphaOut->write(alphaRow.data(), alphaRow.size());
        }
    }
    out.finish();
    if (alphaOut) {
        alphaOut->finish();
        attachSoftMask(d, std::move(alphaData));
    }
    return true;
}

bool decodeRgba(TIFF* tif, const TiffPage& p, const LoadOptions& options, LoadEnvironment& environment,
                ImageDescription& d, std::string& error)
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
        if (options.honorIccProfile && p.photometric == PHOTOMETRIC_RGB && iccProfileFits(p.icc, 3)) {
            d.colorSpace.kind = ColorSpace::Kind::IccBased;
            d.colorSpace.iccProfile = p.icc;
        }
        d.filter = Filter::Flate;
        SpoolWriter out(environment.spool, d.data, true);
        ImageData alphaData;
        std::unique_ptr<SpoolWriter> alphaOut;
        // libtiff's RGBA output is premultiplied for both kinds of alpha.
        AlphaSplitter splitter {3, true, options.pdfVersion >= 14};
        if (alpha && splitter.keepAlpha)
            alphaOut = std::make_unique<SpoolWriter>(environment.spool, alphaData, true);
        std::vector<std::uint8_t> rgb(std::size_t(p.width) * 3), a(p.width);
        for (std::uint32_t y = 0; y < p.height && ok; y += rowsPerBand) {
            const std::uint32_t rows = std::min(rowsPerBand, p.height - y);
            img.row_offset = static_cast<int>(y);
            img.col_offset = 0;
            if (!TIFFRGBAImageGet(&img, raster.data(), p.width, rows)) {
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
                out.write(rgb.data(), rgb.size());
                if (alphaOut)
                    alphaOut->write(a.data(), a.size());
            }
        }
        if (ok) {
            out.finish();
            if (alphaOut) {
                alphaOut->finish();
                attachSoftMask(d, std::move(alphaData));
            }
        }
    } catch (...) {
        TIFFRGBAImageEnd(&img);
        throw;
    }
    TIFFRGBAImageEnd(&img);
    if (!ok)
        error = "damaged TIFF image data";
    return ok;
}

}  // namespace

LoadResult loadTiff(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    std::string error;
    TIFF* tif = environment.tiffCache.directory(file, options.page - 1, environment.limits.maxDecodedBytes, error);
    if (!tif)
        return loadFailure(error);
    TiffPage page;
    if (!readPage(tif, environment.limits, page, error))
        return loadFailure(error);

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
        ImageDescription candidate;
        candidate.width = d.width;
        candidate.height = d.height;
        candidate.dpiX = d.dpiX;
        candidate.dpiY = d.dpiY;
        candidate.orientation = d.orientation;
        if (!path(candidate))
            return false;
        d = std::move(candidate);
        return true;
    };
    // libtiff's state after a failed pass-through check is reset by reading
    // the directory again before decoding.
    const auto reread = [&] {
        const tdir_t current = TIFFCurrentDirectory(tif);
        return TIFFSetDirectory(tif, current) != 0;
    };
    bool done = attempt([&](ImageDescription& c) { return tryCcitt(tif, file, page, c); }) ||
                attempt([&](ImageDescription& c) { return tryJpeg(tif, file, page, options, environment, c); });
    if (!done) {
        done = attempt([&](ImageDescription& c) { return tryStrips(tif, file, page, options, environment, c); });
        if (!done && page.compression != COMPRESSION_NONE && !reread())
            return loadFailure("damaged TIFF directory");
    }
    if (!done)
        done = attempt([&](ImageDescription& c) { return decodeScanlines(tif, page, options, environment, c); });
    if (!done) {
        if (!reread())
            return loadFailure("damaged TIFF directory");
        done = attempt([&](ImageDescription& c) { return decodeRgba(tif, page, options, environment, c, error); });
    }
    if (!done) {
        const std::string detail = environment.tiffCache.takeError();
        return loadFailure(error.empty() ? (detail.empty() ? "damaged TIFF image data" : detail) : error);
    }
    LoadResult r;
    r.image = std::move(d);
    return r;
}

}  // namespace pdfengine::image
