// Every kind of image the loaders accept, drawn: each fixture is loaded as a
// build loads it (the type its name gives), placed on a page of its own size,
// drawn by each mainstream reader (poppler, MuPDF, Ghostscript) and compared
// pixel by pixel with the picture that the format's own library decodes from
// the same file: libtiff's RGBA reader, libpng, giflib, libjpeg, openjpeg
// (and openjpeg's own tool, opj_decompress, for the JPEG 2000 files its
// encoder makes: its picture is what the readers must show where they would
// differ). A reader puts alpha (soft masks, colour keys) over the white
// page; the reference pictures put the decoded alpha over white the same way.
//
// Where no library here decodes a kind, the row says whose picture stands
// in: BMP (no BMP decoder among the codec libraries) and TIFF samples that
// libtiff's RGBA reader refuses (floats, 24 and 32 bits, depths other than
// 1, 2, 4, 8 and 16) or reads as unsigned (signed samples, which viewers move
// up by half their range) use the values the fixture wrote; palettes of more
// than 8 bits libtiff's samples looked up in libtiff's colour map; GIFs with
// a minimum code size above 8 (giflib reads none) the indices the fixture
// wrote. CMYK has no one RGB picture: the library's CMYK samples are drawn
// by each reader as a plain DeviceCMYK image, so that both go through that
// reader's conversion.
//
// Tolerances: the page is drawn at 4 device pixels an image pixel and the
// centre of each 4 x 4 block is taken, so resampling adds nothing. What is
// left: 0 where the reader draws 8-bit samples as they are (palettes, 8-bit
// grey and RGB, CMYK drawn the same way); 1 for 16-bit samples, which the
// reader cuts to 8 bits where libpng and libtiff round, and where other
// depths are scaled (JPEG 2000 precisions, TIFF floats and odd depths), so
// that a rounding may fall either way; 1 for alpha, which the reader blends
// in integer steps (and libtiff hands out premultiplied), 2 where 16-bit
// colour meets 16-bit alpha (each cut on its own), 3 for 16-bit RGB with
// 16-bit alpha, which MuPDF cuts and blends in steps of its own; 2 for
// YCbCr turned into RGB (each conversion rounds on its own) and 3 for
// CIELab, which opj_decompress turns into sRGB through Little CMS and the
// loader by its own arithmetic. DCT data is decoded by libjpeg in the
// readers and here, with the same defaults: 0.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <tiffio.h>

#include "imagefixtures.h"
#include "image_testsupport.h"
#include "pdffixtures.h"
#include "text_testsupport.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/image/tiffreadercache.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// A value put over the white page with its alpha (both 0 to 255).
std::uint8_t overWhite(unsigned value, unsigned alpha)
{
    return std::uint8_t((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// A plain DeviceCMYK image of these samples (8 bits, rows top-down) on a
// page of its size, written with qpdf.
void writeCmykPage(const std::string& pdfPath, int width, int height, const std::vector<std::uint8_t>& cmyk)
{
    QPDF pdf;
    pdf.emptyPDF();
    auto image = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, std::string(cmyk.begin(), cmyk.end())));
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceCMYK"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    const std::string size = std::to_string(width) + " 0 0 " + std::to_string(height);
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) + "] >>"));
    page.replaceKey("/Contents", pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, "q " + size + " 0 0 cm /Im0 Do Q")));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFWriter writer(pdf, pdfPath.c_str());
    writer.write();
}

// CMYK samples as each reader draws them (the page of writeCmykPage), with
// an opacity (8 bits a pixel, or none) put over white.
ExpectedPicture cmykAsDrawn(const std::string& pdfPath, int width, int height, const std::vector<std::uint8_t>& cmyk,
                            const std::vector<std::uint8_t>& alpha = {})
{
    writeCmykPage(pdfPath, width, height, cmyk);
    return ExpectedPicture([pdfPath, alpha](Reader reader) {
        RgbImage image = renderFirstPage(pdfPath, reader);
        for (std::size_t i = 0; i < alpha.size() && !image.pixels.empty(); ++i)
            for (std::size_t k = 0; k < 3; ++k)
                image.pixels[i * 3 + k] = overWhite(image.pixels[i * 3 + k], alpha[i]);
        return image;
    });
}

// --- libtiff ------------------------------------------------------------

struct TiffFile {
    // Not mapped, as the loader reads (a mapped file fills a strip that
    // cannot be read otherwise).
    explicit TiffFile(const std::string& path) : tif(TIFFOpen(path.c_str(), "rm")) {}
    ~TiffFile()
    {
        if (tif)
            TIFFClose(tif);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    std::uint32_t width() const { std::uint32_t v = 0; TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &v); return v; }
    std::uint32_t height() const { std::uint32_t v = 0; TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &v); return v; }
    TIFF* tif;
};

// libtiff's picture through its RGBA reader, rows top-down, its alpha put
// over white. The reader hands out colour premultiplied by alpha, except grey
// with unassociated alpha, whose grey it leaves as stored.
RgbImage decodeWithLibtiff(const std::string& path)
{
    TiffFile file(path);
    std::uint16_t photometric = 0, extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetField(file.tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool premultiplied = !(photometric <= PHOTOMETRIC_MINISBLACK &&
                                 TIFFGetField(file.tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) &&
                                 extraCount > 0 && extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    char message[1024] = {};
    if (!file.tif || !TIFFRGBAImageOK(file.tif, message)) {
        ADD_FAILURE() << "libtiff's RGBA reader refuses the fixture: " << message;
        return {};
    }
    RgbImage image = blankImage(int(file.width()), int(file.height()));
    std::vector<std::uint32_t> raster(std::size_t(image.width) * std::size_t(image.height));
    if (!TIFFReadRGBAImageOriented(file.tif, file.width(), file.height(), raster.data(), ORIENTATION_TOPLEFT, 0)) {
        ADD_FAILURE() << "libtiff's RGBA reader fails on the fixture";
        return {};
    }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t px = raster[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            const unsigned alpha = TIFFGetA(px);
            const unsigned rgb[3] = {TIFFGetR(px), TIFFGetG(px), TIFFGetB(px)};
            for (int k = 0; k < 3; ++k)
                image.at(x, y)[k] = premultiplied ? std::uint8_t(std::min(255u, rgb[k] + 255u - alpha)) : overWhite(rgb[k], alpha);
        }
    return image;
}

// libtiff's samples of a one-plane strip page at `bits` a sample (packed
// most significant bit first below 16, machine order at 16), rows top-down.
std::vector<std::uint32_t> samplesWithLibtiff(TiffFile& file, int samplesPerPixel, int bits)
{
    std::vector<std::uint32_t> samples;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(file.tif)));
    const std::size_t perRow = std::size_t(file.width()) * std::size_t(samplesPerPixel);
    for (std::uint32_t y = 0; y < file.height(); ++y) {
        if (TIFFReadScanline(file.tif, row.data(), y, 0) < 0) {
            ADD_FAILURE() << "libtiff cannot read row " << y;
            return {};
        }
        for (std::size_t i = 0; i < perRow; ++i) {
            if (bits == 16) {
                std::uint16_t v;
                std::memcpy(&v, row.data() + i * 2, 2);
                samples.push_back(v);
                continue;
            }
            std::uint32_t v = 0;
            for (int b = 0; b < bits; ++b) {
                const std::size_t bit = i * std::size_t(bits) + std::size_t(b);
                v = (v << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
            }
            samples.push_back(v);
        }
    }
    return samples;
}

// An 8-bit RGB page of separate planes as libtiff's scanline reader reads
// it: each plane's rows in order, those from the first it cannot read to
// the end of their strip (as libtiff counts strips) left black.
RgbImage separatePlanesWithLibtiffScanlines(const std::string& path)
{
    TiffFile file(path);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(file.tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const std::uint32_t stripRows = std::max<std::uint32_t>(1, std::min(rowsPerStrip, file.height()));
    RgbImage image = blankImage(int(file.width()), int(file.height()));
    std::fill(image.pixels.begin(), image.pixels.end(), 0);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(file.tif)));
    for (std::uint16_t plane = 0; plane < 3; ++plane) {
        bool failed = false;
        for (std::uint32_t y = 0; y < file.height(); ++y) {
            failed = failed && y % stripRows != 0;
            if (failed || TIFFReadScanline(file.tif, row.data(), y, plane) < 0) {
                failed = true;
                continue;
            }
            for (std::uint32_t x = 0; x < file.width(); ++x)
                image.at(int(x), int(y))[plane] = row[x];
        }
    }
    return image;
}

// A palette page as libtiff reads it: its indices looked up in its colour
// map (the RGBA reader takes no palette of more than 8 bits).
RgbImage paletteWithLibtiff(const std::string& path)
{
    TiffFile file(path);
    std::uint16_t bits = 0;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    TIFFGetField(file.tif, TIFFTAG_BITSPERSAMPLE, &bits);
    if (!TIFFGetField(file.tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        ADD_FAILURE() << "no colour map";
        return {};
    }
    const std::vector<std::uint32_t> indices = samplesWithLibtiff(file, 1, bits);
    RgbImage image = blankImage(int(file.width()), int(file.height()));
    for (std::size_t i = 0; i < indices.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const std::uint16_t* map = k == 0 ? red : k == 1 ? green : blue;
            image.pixels[i * 3 + std::size_t(k)] = std::uint8_t((unsigned(map[indices[i]]) * 255 + 32767) / 65535);
        }
    return image;
}

// A CMYK page's 8-bit samples as libtiff reads them, drawn by the reader,
// with an unassociated alpha sample put over white.
ExpectedPicture cmykWithLibtiff(const std::string& path)
{
    TiffFile file(path);
    std::uint16_t samplesPerPixel = 4;
    TIFFGetField(file.tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    const std::vector<std::uint32_t> samples = samplesWithLibtiff(file, samplesPerPixel, 8);
    std::vector<std::uint8_t> cmyk, alpha;
    for (std::size_t i = 0; i < samples.size(); ++i)
        (i % samplesPerPixel < 4 ? cmyk : alpha).push_back(std::uint8_t(samples[i]));
    return cmykAsDrawn(path + ".reference.pdf", int(file.width()), int(file.height()), cmyk, alpha);
}

// Lab colours as a TIFF stores them at 8 bits (L* over 0 to 255, a* and b*
// signed) and the sRGB that littleCMS gives them (D50 Lab to its sRGB
// profile, relative colorimetric, computed in doubles and rounded): the
// picture colour-managed viewers show. All lie within sRGB.
struct LabColour {
    int lightness, a, b;
    std::uint8_t srgb[3];
};
constexpr LabColour kLabColours[] = {
    {255, 0, 0, {255, 255, 255}},  {0, 0, 0, {0, 0, 0}},          {128, 0, 0, {119, 119, 119}},
    {153, 20, -30, {160, 133, 198}}, {178, -20, 40, {153, 180, 95}}, {102, 30, 20, {144, 73, 63}},
    {217, 5, 10, {228, 209, 194}},  {77, -10, -25, {11, 77, 110}},
};

// A Lab TIFF of the colours above, each a column 4 pixels wide, 3 rows: CIELab
// of 8 or 16 bits (a* and b* in 1/256), or ICCLab of 8 bits (a* and b* moved
// up by 128); with a white point tag of D65 where asked (the values stay
// relative to it). Answers the picture it shows.
RgbImage writeLabTiff(const std::string& path, int photometric, int bits, bool whitePointD65)
{
    constexpr int ColumnWidth = 4, Height = 3;
    const int width = int(std::size(kLabColours)) * ColumnWidth;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, Height);
    if (whitePointD65) {
        float white[2] = {0.3127f, 0.3290f};
        TIFFSetField(tif, TIFFTAG_WHITEPOINT, white);
    }
    RgbImage picture = blankImage(width, Height);
    std::vector<std::uint8_t> row(std::size_t(width) * 3 * std::size_t(bits / 8));
    for (int x = 0; x < width; ++x) {
        const LabColour& c = kLabColours[x / ColumnWidth];
        const int stored[3] = {c.lightness, photometric == PHOTOMETRIC_ICCLAB ? c.a + 128 : c.a,
                               photometric == PHOTOMETRIC_ICCLAB ? c.b + 128 : c.b};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t at = std::size_t(x) * 3 + k;
            if (bits == 8) {
                row[at] = std::uint8_t(stored[k]);
            } else {
                const auto wide = std::uint16_t(k == 0 ? stored[k] * 257 : stored[k] * 256);
                std::memcpy(row.data() + at * 2, &wide, 2);
            }
        }
        for (int y = 0; y < Height; ++y)
            std::copy_n(c.srgb, 3, picture.at(x, y));
    }
    for (int y = 0; y < Height; ++y)
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    TIFFClose(tif);
    return picture;
}

// --- libpng, giflib, libjpeg --------------------------------------------

// libpng's picture, expanded to 8-bit RGBA (16-bit samples rounded, tRNS
// made alpha) and put over white. libpng's own handling of damage stands:
// ancillary chunks with a wrong checksum are left out.
RgbImage decodeWithLibpng(const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    RgbImage image;
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        ADD_FAILURE() << "libpng refuses the fixture";
        return {};
    }
    png_init_io(png, in);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const auto width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    rgba.resize(std::size_t(width) * height * 4);
    for (png_uint_32 y = 0; y < height; ++y)
        rows.push_back(rgba.data() + std::size_t(y) * width * 4);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    image = blankImage(int(width), int(height));
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            image.pixels[i * 3 + k] = overWhite(rgba[i * 4 + k], rgba[i * 4 + 3]);
    return image;
}

// giflib's picture of the first frame (which fills its screen in these
// fixtures), its transparent entry showing white.
RgbImage decodeWithGiflib(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    RgbImage image;
    if (!gif || DGifSlurp(gif) == GIF_ERROR || gif->ImageCount < 1) {
        ADD_FAILURE() << "giflib refuses the fixture: " << GifErrorString(gif ? gif->Error : error);
    } else {
        const SavedImage& frame = gif->SavedImages[0];
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control {};
        const int transparent = DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK ? control.TransparentColor : -1;
        image = blankImage(frame.ImageDesc.Width, frame.ImageDesc.Height);
        for (std::size_t i = 0; i < std::size_t(image.width) * std::size_t(image.height); ++i) {
            const int index = frame.RasterBits[i];
            const GifColorType c = map->Colors[index];
            const std::uint8_t rgb[3] = {c.Red, c.Green, c.Blue};
            for (std::size_t k = 0; k < 3; ++k)
                image.pixels[i * 3 + k] = index == transparent ? 255 : rgb[k];
        }
    }
    if (gif)
        DGifCloseFile(gif, &error);
    return image;
}

// libjpeg's CMYK samples, drawn by the reader. Adobe's CMYK JPEGs (libjpeg
// writes the Adobe marker unless told not to) store inverted values, as every
// viewer reads them.
ExpectedPicture cmykWithLibjpeg(const std::string& path, bool adobeMarker)
{
    int width = 0, height = 0;
    std::string message;
    std::vector<std::uint8_t> samples = decodeLibjpeg(readFile(path), JCS_CMYK, width, height, message);
    if (samples.empty()) {
        ADD_FAILURE() << "libjpeg refuses the fixture: " << message;
        return RgbImage {};
    }
    for (auto& v : samples)
        v = adobeMarker ? std::uint8_t(255 - v) : v;
    return cmykAsDrawn(path + ".reference.pdf", width, height, samples);
}

// --- The rows -----------------------------------------------------------

// Writes the fixture to the path and answers the picture the page must show.
using Make = std::function<ExpectedPicture(const std::string& path)>;

Make tiffRow(TiffPageFixture f, std::function<ExpectedPicture(const std::string&)> reference = decodeWithLibtiff)
{
    return [f, reference](const std::string& path) { writeTiff(path, {f}); return reference(path); };
}
Make tiffBeyondRgbaReader(TiffPageFixture f)
{
    return [f](const std::string& path) { writeTiff(path, {f}); return tiffFixturePicture(f); };
}
Make pngRow(PngFixture f, std::function<std::string(std::string)> change = {})
{
    return [f, change](const std::string& path) {
        writePng(path, f);
        if (change)
            writeFile(path, change(readFile(path)));
        return decodeWithLibpng(path);
    };
}
// The PNG fixture as libpng decodes it whole, its file then cut by `bytes`
// at its end (in or before its end chunk).
Make pngCutAtTheEnd(PngFixture f, std::size_t bytes)
{
    return [f, bytes](const std::string& path) {
        writePng(path, f);
        RgbImage picture = decodeWithLibpng(path);
        const std::string whole = readFile(path);
        writeFile(path, whole.substr(0, whole.size() - bytes));
        return ExpectedPicture(picture);
    };
}
Make gifRow(GifFixture f)
{
    return [f](const std::string& path) { writeGif(path, f); return decodeWithGiflib(path); };
}
Make gifBeyondGiflib(GifFixture f)
{
    return [f](const std::string& path) { writeGif(path, f); return gifFixturePicture(f, gifFixtureColour); };
}
Make jpegRow(JpegFixture f)
{
    return [f](const std::string& path) {
        writeJpeg(path, f);
        if (f.components == 4)
            return cmykWithLibjpeg(path, f.adobeMarker != 0);
        std::string message;
        RgbImage picture = decodeWithLibjpeg(readFile(path), message);
        EXPECT_FALSE(picture.pixels.empty()) << "libjpeg refuses the fixture: " << message;
        return ExpectedPicture(picture);
    };
}
// The fixture's bytes changed, against libjpeg's picture of the changed file
// or, where libjpeg stops reading it at an error after its last scan, of the
// file before the change.
Make jpegChanged(JpegFixture f, std::function<std::string(const std::string&)> change, bool pictureBeforeChange = false)
{
    return [f, change, pictureBeforeChange](const std::string& path) {
        const std::string bytes = jpegBytes(f);
        writeFile(path, change(bytes));
        std::string message;
        RgbImage picture = decodeWithLibjpeg(pictureBeforeChange ? bytes : readFile(path), message);
        EXPECT_FALSE(picture.pixels.empty()) << "libjpeg refuses the fixture: " << message;
        return ExpectedPicture(picture);
    };
}
Make jp2Row(Jp2Fixture f)
{
    return [f](const std::string& path) {
        writeJp2(path, f);
        RgbImage picture = decodeWithOpenjpeg(path, f.codestreamOnly);
        EXPECT_FALSE(picture.pixels.empty()) << "openjpeg refuses the fixture";
        return ExpectedPicture(picture);
    };
}
// openjpeg's own tool's picture of a JPEG 2000 file: opj_decompress writes
// it as a PNG (alpha and 16 bits kept), which libpng reads. It writes
// components subsampled alike at their own size: they are widened to the
// grid, as the PDF holds them.
RgbImage decodeWithOpjDecompress(const std::string& path, int gridWidth, int gridHeight)
{
    const std::string png = path + ".png";
    int status = -1;
    runProgram({"opj_decompress", "-i", path, "-o", png}, &status);
    EXPECT_EQ(status, 0) << "opj_decompress refuses the fixture";
    if (status != 0)
        return {};
    RgbImage own = decodeWithLibpng(png);
    std::remove(png.c_str());
    if (own.pixels.empty() || (own.width == gridWidth && own.height == gridHeight))
        return own;
    RgbImage wide = blankImage(gridWidth, gridHeight);
    const int dx = (gridWidth + own.width - 1) / own.width, dy = (gridHeight + own.height - 1) / own.height;
    for (int y = 0; y < gridHeight; ++y)
        for (int x = 0; x < gridWidth; ++x)
            std::memcpy(wide.at(x, y), own.at(x / dx, y / dy), 3);
    return wide;
}
// A file opj_compress makes, against the picture opj_decompress shows of it
// (or of `drawnAs` where it refuses the file itself). A bare codestream is
// named .j2k for opj_decompress, whatever the row's name.
Make opjRow(OpjFixture f, std::optional<OpjFixture> drawnAs = std::nullopt)
{
    return [f, drawnAs](const std::string& path) {
        writeWithOpjCompress(path, f);
        const OpjFixture& shown = drawnAs ? *drawnAs : f;
        const std::string reference = path + (shown.codestream ? ".reference.j2k" : ".reference.jp2");
        writeWithOpjCompress(reference, shown);
        return ExpectedPicture(decodeWithOpjDecompress(reference, f.width, f.height));
    };
}
// Colour boxes holding the first 127 and 128 bytes of a whole profile (too
// short to be a profile's header: an empty colour box; a header cut short).
std::string profileBytes(const std::vector<std::uint8_t>& profile) { return std::string(profile.begin(), profile.end()); }
void profileOf127Bytes(std::vector<OpjBox>& boxes) { replaceBox(boxes, colourBoxWithProfile(profileBytes(rgbIccProfile()).substr(0, 127))); }
void profileOf128Bytes(std::vector<OpjBox>& boxes) { replaceBox(boxes, colourBoxWithProfile(profileBytes(rgbIccProfile()).substr(0, 128))); }
// Header boxes of the rows: CIELab named by number, channels defined in the
// order G, B, R or in their own order, an opacity channel defined for a
// component that is not there (and for the one that is).
void namesLab(std::vector<OpjBox>& boxes) { replaceBox(boxes, colourBoxEnumerated(14)); }
void channelsGbr(std::vector<OpjBox>& boxes) { replaceBox(boxes, channelDefinitionBox({{0, 0, 2}, {1, 0, 3}, {2, 0, 1}})); }
void channelsInOrder(std::vector<OpjBox>& boxes) { replaceBox(boxes, channelDefinitionBox({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}})); }
void opacityNamedOutOfRange(std::vector<OpjBox>& boxes)
{
    replaceBox(boxes, channelDefinitionBox({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {7, 1, 0}}));
}
void opacityDefined(std::vector<OpjBox>& boxes)
{
    replaceBox(boxes, channelDefinitionBox({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}));
}
Make bmpRow(BmpFixture f)
{
    return [f](const std::string& path) {
        writeBmp(path, f);
        RgbImage picture = blankImage(f.width, f.height);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const auto colour = bmpFixtureColour(f, x, y);
                for (int k = 0; k < 3; ++k)
                    picture.at(x, y)[k] = overWhite(colour[std::size_t(k)], colour[3]);
            }
        return picture;
    };
}

// The BMP fixture with its pixel-data offset moved back by `bytes`, into
// its palette or header: the pixels still follow the palette, where they are
// read from, with a warning line.
Make bmpOffsetMovedBack(BmpFixture f, std::uint32_t bytes)
{
    return [f, bytes](const std::string& path) {
        ExpectedPicture picture = bmpRow(f)(path);
        std::string b = readFile(path);
        std::uint32_t offset = 0;
        for (int i = 3; i >= 0; --i)
            offset = (offset << 8) | std::uint8_t(b[std::size_t(10 + i)]);
        offset -= bytes;
        for (int i = 0; i < 4; ++i)
            b[std::size_t(10 + i)] = char((offset >> (8 * i)) & 0xFF);
        writeFile(path, b);
        return picture;
    };
}
// --- Damaged TIFF and BMP files, made from whole ones -------------------

// The entries of a directory of a classic little-endian TIFF, as the
// fixtures write them: where each entry lies in the file.
std::vector<std::size_t> tiffEntries(const std::string& b, int directory = 0)
{
    const auto u16 = [&b](std::size_t at) { return unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | std::size_t(u16(at + 2)) << 16; };
    std::size_t ifd = u32(4);
    for (int i = 0; i < directory; ++i)
        ifd = u32(ifd + 2 + std::size_t(u16(ifd)) * 12);
    std::vector<std::size_t> entries;
    for (unsigned i = 0; i < u16(ifd); ++i)
        entries.push_back(ifd + 2 + std::size_t(i) * 12);
    return entries;
}
unsigned tiffEntryTag(const std::string& b, std::size_t entry)
{
    return unsigned(std::uint8_t(b[entry])) | unsigned(std::uint8_t(b[entry + 1])) << 8;
}
void putLe(std::string& b, std::size_t at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}
std::uint32_t getLe32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}
// Value `index` of a SHORT or LONG tag: where it lies (inline or out of
// line) and its size.
struct TiffValue {
    std::size_t at;
    int bytes;
};
TiffValue tiffValue(const std::string& b, unsigned tag, std::size_t index, int directory = 0)
{
    for (const std::size_t e : tiffEntries(b, directory))
        if (tiffEntryTag(b, e) == tag) {
            const int bytes = b[e + 2] == TIFF_SHORT ? 2 : 4;
            const std::size_t size = getLe32(b, e + 4) * std::size_t(bytes);
            return {(size <= 4 ? e + 8 : getLe32(b, e + 8)) + index * std::size_t(bytes), bytes};
        }
    throw std::runtime_error("no such tag");
}
std::uint32_t getValue(const std::string& b, TiffValue v)
{
    return v.bytes == 2 ? getLe32(b, v.at) & 0xFFFF : getLe32(b, v.at);
}

// The fixture written, then changed in its bytes; the picture is what
// libtiff's RGBA reader (which goes on past damage) decodes of the result.
Make damagedTiff(TiffPageFixture f, std::function<void(std::string&)> damage)
{
    return [f, damage](const std::string& path) {
        writeTiff(path, {f});
        std::string bytes = readFile(path);
        damage(bytes);
        writeFile(path, bytes);
        return ExpectedPicture(decodeWithLibtiff(path));
    };
}
// The first strip's byte count halved: its coded data ends early.
void cutFirstStrip(std::string& b, int directory = 0)
{
    const TiffValue count = tiffValue(b, TIFFTAG_STRIPBYTECOUNTS, 0, directory);
    putLe(b, count.at, getValue(b, count) / 2, count.bytes);
}
// Bytes in the middle of the first strip scrambled.
void scrambleFirstStrip(std::string& b)
{
    const std::size_t start = getValue(b, tiffValue(b, TIFFTAG_STRIPOFFSETS, 0));
    const std::size_t length = getValue(b, tiffValue(b, TIFFTAG_STRIPBYTECOUNTS, 0));
    for (std::size_t i = length / 3; i < length / 3 + 12 && i < length; ++i)
        b[start + i] = char(std::uint8_t(b[start + i]) ^ 0x5A);
}
// The fixture with one strip (tile) the file cannot give: its data moved
// past the file's end, or its byte count made 0. The picture is libtiff's
// of the whole file with that strip's (tile's) pixels blank, as stored
// samples of 0 draw them: black, or in separate planes that plane's colour
// left out. libtiff's RGBA reader would draw the strip it read before there.
enum class StrileLoss { PastTheEnd, NoBytes };
Make tiffStrileLost(TiffPageFixture f, std::uint32_t strile, StrileLoss loss = StrileLoss::PastTheEnd)
{
    return [f, strile, loss](const std::string& path) {
        writeTiff(path, {f});
        RgbImage picture = decodeWithLibtiff(path);
        std::string b = readFile(path);
        const bool past = loss == StrileLoss::PastTheEnd;
        const TiffValue value = tiffValue(b, f.tiled ? (past ? TIFFTAG_TILEOFFSETS : TIFFTAG_TILEBYTECOUNTS)
                                                    : (past ? TIFFTAG_STRIPOFFSETS : TIFFTAG_STRIPBYTECOUNTS),
                                          strile);
        putLe(b, value.at, past ? b.size() + 4096 : 0, value.bytes);
        writeFile(path, b);
        int x0 = 0, x1 = f.width, y0 = 0, y1 = f.height, plane = -1;
        if (f.tiled) {
            const int across = (f.width + 15) / 16;
            x0 = int(strile) % across * 16, x1 = std::min(x0 + 16, f.width);
            y0 = int(strile) / across * 16, y1 = std::min(y0 + 16, f.height);
        } else {
            const int rows = f.rowsPerStrip ? f.rowsPerStrip : f.height;
            const int perPlane = (f.height + rows - 1) / rows;
            plane = f.separatePlanes ? int(strile) / perPlane : -1;
            y0 = int(strile) % perPlane * rows, y1 = std::min(y0 + rows, f.height);
        }
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int k = 0; k < 3; ++k)
                    if (plane < 0 || plane == k)
                        picture.at(x, y)[k] = 0;
        return ExpectedPicture(picture);
    };
}
// The first two directory entries swapped, and the orientation's tag number
// made one that no TIFF reader knows.
void unsortedUnknownTags(std::string& b)
{
    const std::vector<std::size_t> e = tiffEntries(b);
    const std::string first = b.substr(e[0], 12);
    b.replace(e[0], 12, b.substr(e[1], 12));
    b.replace(e[1], 12, first);
    for (const std::size_t entry : e)
        if (tiffEntryTag(b, entry) == TIFFTAG_ORIENTATION)
            putLe(b, entry, 40000, 2);
}

// The separate-planes fixture with its RowsPerStrip past any image (2^31 +
// 1): libtiff counts one strip a plane and takes the first strips, of the
// first plane, for the three planes, each short of the image's rows.
Make separatePlanesRowsPerStripPastTheImage(TiffPageFixture f)
{
    return [f](const std::string& path) {
        writeTiff(path, {f});
        std::string b = readFile(path);
        // The entry made a LONG (its one value inline either way).
        for (const std::size_t entry : tiffEntries(b))
            if (tiffEntryTag(b, entry) == TIFFTAG_ROWSPERSTRIP) {
                putLe(b, entry + 2, TIFF_LONG, 2);
                putLe(b, entry + 8, (1ull << 31) + 1, 4);
            }
        writeFile(path, b);
        return ExpectedPicture(separatePlanesWithLibtiffScanlines(path));
    };
}

// An 8-bit BMP fixture whose header announces 300 colours, with room for
// them before the pixels: the 256 the pixels index are the fixture's.
Make bmpWith300Colours(BmpFixture f)
{
    return [f](const std::string& path) {
        ExpectedPicture picture = bmpRow(f)(path);
        std::string b = readFile(path);
        const std::uint32_t offset = getLe32(b, 10);
        b.insert(offset, std::string(44 * 4, '\0'));
        putLe(b, 2, b.size(), 4);
        putLe(b, 10, offset + 44 * 4, 4);
        putLe(b, 46, 300, 4);
        writeFile(path, b);
        return picture;
    };
}
// An RLE8 BMP fixture whose first stored row ends in a run 3 pixels longer
// than the row: the usual decoders leave them out.
Make bmpRunPastItsRow(BmpFixture f)
{
    return [f](const std::string& path) {
        ExpectedPicture picture = bmpRow(f)(path);
        std::string b = readFile(path);
        // The row: an absolute run of 5 (padded), then runs of one pixel.
        const std::size_t lastRun = getLe32(b, 10) + 2 + 5 + 1 + 2 * std::size_t(f.width - 6);
        if (b[lastRun] != 1)
            throw std::runtime_error("not the fixture's run-length layout");
        b[lastRun] = 4;
        writeFile(path, b);
        return picture;
    };
}

Make labRow(int photometric, int bits, bool whitePointD65 = false)
{
    return [=](const std::string& path) { return ExpectedPicture(writeLabTiff(path, photometric, bits, whitePointD65)); };
}

// PNG bytes with two ancillary chunks of HDR metadata whose checksums are
// wrong, as some writers leave them.
std::string withDamagedHdrChunks(std::string png)
{
    png = pngWithChunk(pngWithChunk(std::move(png), "cLLI", std::string(8, '\x01')), "mDCV", std::string(24, '\x02'));
    return pngWithWrongChecksum(pngWithWrongChecksum(std::move(png), "cLLI"), "mDCV");
}

struct RenderCase {
    const char* name;
    const char* file;           // its extension names the type the build asks for
    Make make;
    int tolerance;              // per channel, see the top of the file
    const char* warning = "";   // a part of the warning the load gives; "" none
};

// Rows print as their name (in test lists and failure output).
void PrintTo(const RenderCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr int Lzw = COMPRESSION_LZW, Deflate = COMPRESSION_ADOBE_DEFLATE, PackBits = COMPRESSION_PACKBITS,
              JpegCompressed = COMPRESSION_JPEG;
constexpr int MinIsWhite = PHOTOMETRIC_MINISWHITE, Rgb = PHOTOMETRIC_RGB, Palette = PHOTOMETRIC_PALETTE,
              Separated = PHOTOMETRIC_SEPARATED, YCbCr = PHOTOMETRIC_YCBCR, CieLab = PHOTOMETRIC_CIELAB;
constexpr int Unassociated = EXTRASAMPLE_UNASSALPHA + 1, Associated = EXTRASAMPLE_ASSOCALPHA + 1;
constexpr int Signed = SAMPLEFORMAT_INT, Float = SAMPLEFORMAT_IEEEFP;

const std::vector<RenderCase>& renderCases()
{
    static const std::vector<RenderCase> table = {
        // TIFF: bilevel, grey, RGB, alpha, palettes, CMYK, YCbCr, CIELab.
        {"TiffBilevelG4", "a.tif", tiffRow({.bits = 1, .photometric = MinIsWhite, .compression = COMPRESSION_CCITTFAX4}), 0},
        {"TiffBilevelG4BlackIsZero", "a.tif", tiffRow({.bits = 1, .compression = COMPRESSION_CCITTFAX4}), 0},
        {"TiffBilevelG3", "a.tif", tiffRow({.bits = 1, .photometric = MinIsWhite, .compression = COMPRESSION_CCITTFAX3}), 0},
        {"TiffBilevelLzwStrips", "a.tif", tiffRow({.bits = 1, .compression = Lzw, .rowsPerStrip = 5}), 0},
        {"TiffBilevelPackBits", "a.tif", tiffRow({.bits = 1, .compression = PackBits}), 0},
        {"TiffGray2", "a.tif", tiffRow({.bits = 2}), 0},
        {"TiffGray4Deflate", "a.tif", tiffRow({.bits = 4, .compression = Deflate}), 0},
        {"TiffGray8", "a.tif", tiffRow({}), 0},
        {"TiffGray8DeflatePredictor", "a.tif", tiffRow({.compression = Deflate, .predictor = 2}), 0},
        {"TiffGray8PackBitsStrips", "a.tif", tiffRow({.compression = PackBits, .rowsPerStrip = 7}), 0},
        {"TiffMinIsWhite8", "a.tif", tiffRow({.photometric = MinIsWhite}), 0},
        {"TiffGray16LittleEndian", "a.tif", tiffRow({.bits = 16}), 1},
        {"TiffGray16BigEndian", "a.tif", tiffRow({.bits = 16, .bigEndian = true}), 1},
        {"TiffRgb8", "a.tif", tiffRow({.samples = 3, .photometric = Rgb}), 0},
        {"TiffRgb8LzwPredictor", "a.tif", tiffRow({.samples = 3, .photometric = Rgb, .compression = Lzw, .predictor = 2}), 0},
        {"TiffRgb8DeflateTiles", "a.tif", tiffRow({.samples = 3, .photometric = Rgb, .compression = Deflate, .tiled = true}), 0},
        {"TiffRgb8SeparatePlanes", "a.tif", tiffRow({.samples = 3, .photometric = Rgb, .rowsPerStrip = 9, .separatePlanes = true}), 0},
        {"TiffRgb16BigEndian", "a.tif", tiffRow({.samples = 3, .bits = 16, .photometric = Rgb, .bigEndian = true}), 1},
        {"TiffRgbJpeg", "a.tif", tiffRow({.width = 48, .height = 32, .samples = 3, .photometric = Rgb, .compression = JpegCompressed}), 0},
        {"TiffRgbJpegStrips", "a.tif", tiffRow({.width = 48, .height = 32, .samples = 3, .photometric = Rgb,
                                              .compression = JpegCompressed, .rowsPerStrip = 16}), 0},
        {"TiffYCbCrJpeg", "a.tif", tiffRow({.width = 48, .height = 32, .samples = 3, .photometric = YCbCr, .compression = JpegCompressed}), 0},
        {"TiffYCbCrUncompressed", "a.tif", tiffRow({.samples = 3, .photometric = YCbCr}), 1},
        {"TiffYCbCr2x2OddSize", "a.tif", tiffRow({.width = 49, .height = 39, .samples = 3, .photometric = YCbCr,
                                               .ycbcrSubsamplingX = 2, .ycbcrSubsamplingY = 2}), 0},
        {"TiffYCbCr2x1", "a.tif", tiffRow({.samples = 3, .photometric = YCbCr, .ycbcrSubsamplingX = 2}), 0},
        {"TiffYCbCr1x2Lzw", "a.tif", tiffRow({.samples = 3, .photometric = YCbCr, .compression = Lzw,
                                           .ycbcrSubsamplingY = 2}), 0},
        {"TiffYCbCr4x2Strips", "a.tif", tiffRow({.samples = 3, .photometric = YCbCr, .rowsPerStrip = 8,
                                              .ycbcrSubsamplingX = 4, .ycbcrSubsamplingY = 2}), 0},
        {"TiffYCbCr4x4", "a.tif", tiffRow({.width = 45, .height = 42, .samples = 3, .photometric = YCbCr,
                                        .ycbcrSubsamplingX = 4, .ycbcrSubsamplingY = 4}), 0},
        // Lab: white is white, colours as colour-managed viewers show them.
        {"TiffCieLab8", "a.tif", labRow(CieLab, 8), 1},
        {"TiffCieLab16", "a.tif", labRow(CieLab, 16), 1},
        {"TiffCieLab8WhitePointD65", "a.tif", labRow(CieLab, 8, true), 1},
        {"TiffIccLab8", "a.tif", labRow(PHOTOMETRIC_ICCLAB, 8), 1},
        {"TiffRgbaUnassociated", "a.tif", tiffRow({.samples = 3, .photometric = Rgb, .extraAlpha = Unassociated}), 1},
        {"TiffRgbaAssociated", "a.tif", tiffRow({.samples = 3, .photometric = Rgb, .extraAlpha = Associated}), 1},
        {"TiffGrayAlpha8", "a.tif", tiffRow({.extraAlpha = Unassociated}), 1},
        {"TiffRgba16Tiles", "a.tif", tiffRow({.samples = 3, .bits = 16, .photometric = Rgb, .compression = Deflate, .tiled = true,
                                           .extraAlpha = Unassociated}), 2},
        {"TiffPalette1", "a.tif", tiffRow({.bits = 1, .photometric = Palette}), 0},
        {"TiffPalette2", "a.tif", tiffRow({.bits = 2, .photometric = Palette}), 0},
        {"TiffPalette4", "a.tif", tiffRow({.bits = 4, .photometric = Palette}), 0},
        {"TiffPalette8Lzw", "a.tif", tiffRow({.photometric = Palette, .compression = Lzw}), 0},
        {"TiffPalette6", "a.tif", tiffRow({.bits = 6, .photometric = Palette}, paletteWithLibtiff), 0},
        {"TiffPalette12Lzw", "a.tif", tiffRow({.bits = 12, .photometric = Palette, .compression = Lzw}, paletteWithLibtiff), 1},
        {"TiffPalette16LittleEndian", "a.tif", tiffRow({.bits = 16, .photometric = Palette}, paletteWithLibtiff), 1},
        {"TiffPalette16BigEndian", "a.tif", tiffRow({.bits = 16, .photometric = Palette, .bigEndian = true}, paletteWithLibtiff), 1},
        {"TiffCmyk8", "a.tif", tiffRow({.samples = 4, .photometric = Separated}, cmykWithLibtiff), 0},
        {"TiffCmyk8Lzw", "a.tif", tiffRow({.samples = 4, .photometric = Separated, .compression = Lzw, .rowsPerStrip = 8},
                                       cmykWithLibtiff), 0},
        {"TiffCmykJpeg", "a.tif", tiffRow({.width = 48, .height = 32, .samples = 4, .photometric = Separated,
                                        .compression = JpegCompressed}, cmykWithLibtiff), 0},
        {"TiffCmykAlpha", "a.tif", tiffRow({.samples = 4, .photometric = Separated, .extraAlpha = Unassociated}, cmykWithLibtiff), 1},
        {"TiffGray6", "a.tif", tiffBeyondRgbaReader({.bits = 6}), 1},
        {"TiffGray12", "a.tif", tiffBeyondRgbaReader({.bits = 12}), 1},
        {"TiffRgb24", "a.tif", tiffBeyondRgbaReader({.samples = 3, .bits = 24, .photometric = Rgb}), 1},
        {"TiffGray32", "a.tif", tiffBeyondRgbaReader({.bits = 32, .compression = Lzw}), 1},
        {"TiffSigned8Rgb", "a.tif", tiffBeyondRgbaReader({.samples = 3, .photometric = Rgb, .sampleFormat = Signed}), 1},
        {"TiffSigned16Gray", "a.tif", tiffBeyondRgbaReader({.bits = 16, .sampleFormat = Signed}), 1},
        {"TiffHalfFloatGray", "a.tif", tiffBeyondRgbaReader({.bits = 16, .sampleFormat = Float}), 1},
        {"TiffFloat32Rgb", "a.tif", tiffBeyondRgbaReader({.samples = 3, .bits = 32, .photometric = Rgb, .sampleFormat = Float}), 1},
        {"TiffFloat64Gray", "a.tif", tiffBeyondRgbaReader({.bits = 64, .sampleFormat = Float}), 1},
        // Min-is-white grey wider than 8 bits: inverted samples, which every
        // reader draws alike (poppler and MuPDF draw a /Decode [1 0] of
        // 16-bit samples darker than they are).
        {"TiffMinIsWhite10", "a.tif", tiffBeyondRgbaReader({.bits = 10, .photometric = MinIsWhite}), 1},
        {"TiffMinIsWhite12Lzw", "a.tif", tiffBeyondRgbaReader({.bits = 12, .photometric = MinIsWhite, .compression = Lzw}), 1},
        {"TiffMinIsWhite14", "a.tif", tiffBeyondRgbaReader({.bits = 14, .photometric = MinIsWhite}), 1},
        {"TiffMinIsWhite16", "a.tif", tiffRow({.bits = 16, .photometric = MinIsWhite}), 1},
        {"TiffMinIsWhite16BigEndian", "a.tif", tiffRow({.bits = 16, .photometric = MinIsWhite, .bigEndian = true}), 1},
        {"TiffMinIsWhite12Alpha", "a.tif", tiffBeyondRgbaReader({.bits = 12, .photometric = MinIsWhite,
                                                                 .extraAlpha = Unassociated}), 1},
        // An extra sample no ExtraSamples tag declares is alpha, as Pillow
        // and ImageMagick take it (libtiff's RGBA reader leaves it out).
        {"TiffRgbaUndeclared", "a.tif", tiffBeyondRgbaReader({.samples = 3, .photometric = Rgb, .extraAlpha = Unassociated,
                                                              .alphaUndeclared = true}), 1,
         "TIFF extra sample without an ExtraSamples tag, taken as alpha"},
        {"TiffGrayAlphaUndeclared16", "a.tif", tiffBeyondRgbaReader({.bits = 16, .extraAlpha = Unassociated,
                                                                     .alphaUndeclared = true}), 2, "taken as alpha"},
        // Damaged coded data is decoded, never passed through for readers to
        // draw each their own way; libtiff's first report is named.
        {"TiffG4CutShort", "a.tif", damagedTiff({.width = 96, .height = 64, .bits = 1, .photometric = MinIsWhite,
                                                 .compression = COMPRESSION_CCITTFAX4}, [](auto& b) { cutFirstStrip(b); }), 0,
         "damaged TIFF image data, drawn as libtiff decodes it (libtiff: Fax4Decode: Premature EO"},
        {"TiffG4Scrambled", "a.tif", damagedTiff({.width = 96, .height = 64, .bits = 1, .photometric = MinIsWhite,
                                                  .compression = COMPRESSION_CCITTFAX4}, scrambleFirstStrip), 0,
         "damaged TIFF image data, drawn as libtiff decodes it (libtiff: Fax4Decode: "},
        {"TiffG3CutShort", "a.tif", damagedTiff({.width = 96, .height = 64, .bits = 1, .photometric = MinIsWhite,
                                                 .compression = COMPRESSION_CCITTFAX3}, [](auto& b) { cutFirstStrip(b); }), 0,
         "(libtiff: Fax3Decode"},
        {"TiffLzwCutShort", "a.tif", damagedTiff({.width = 96, .height = 64, .samples = 3, .photometric = Rgb,
                                                  .compression = Lzw}, [](auto& b) { cutFirstStrip(b); }), 0,
         "(libtiff: LZWDecode: "},
        {"TiffRgbJpegCutShort", "a.tif", damagedTiff({.width = 48, .height = 32, .samples = 3, .photometric = Rgb,
                                                      .compression = JpegCompressed}, [](auto& b) { cutFirstStrip(b); }), 0,
         "damaged TIFF image data, drawn as libtiff decodes it (libtiff: "},
        // Strips and tiles the file cannot give are drawn blank, never as
        // the rows of another strip; the line names them. A page none of
        // whose strips can be read is refused (image_damage_test.cpp).
        {"TiffStripWithoutData", "a.tif", tiffStrileLost({.rowsPerStrip = 8}, 2, StrileLoss::NoBytes), 0,
         "TIFF strip 3 of 5 cannot be read (its byte count is 0): its rows drawn blank"},
        {"TiffStripPastTheFileEnd", "a.tif", tiffStrileLost({.rowsPerStrip = 8}, 1), 0,
         "TIFF strip 2 of 5 cannot be read (its data begins past the file's end): its rows drawn blank"},
        {"TiffRgbLzwFirstStripPastTheFileEnd", "a.tif",
         tiffStrileLost({.samples = 3, .photometric = Rgb, .compression = Lzw, .rowsPerStrip = 8}, 0), 0,
         "TIFF strip 1 of 5 cannot be read (its data begins past the file's end): its rows drawn blank"},
        {"TiffRgbTilePastTheFileEnd", "a.tif",
         tiffStrileLost({.samples = 3, .photometric = Rgb, .compression = Deflate, .tiled = true}, 5), 0,
         "TIFF tile 6 of 12 cannot be read (its data begins past the file's end): its pixels drawn blank"},
        {"TiffSeparatePlaneStripPastTheFileEnd", "a.tif",
         tiffStrileLost({.samples = 3, .photometric = Rgb, .rowsPerStrip = 9, .separatePlanes = true}, 6), 0,
         "TIFF strip 7 of 15 cannot be read (its data begins past the file's end): its rows drawn blank"},
        // Kinds libtiff's RGBA reader decodes: asked only for what can be read.
        {"TiffYCbCrStripPastTheFileEnd", "a.tif",
         tiffStrileLost({.samples = 3, .photometric = YCbCr, .rowsPerStrip = 8, .ycbcrSubsamplingX = 2,
                         .ycbcrSubsamplingY = 2}, 2), 0,
         "TIFF strip 3 of 5 cannot be read (its data begins past the file's end): its rows drawn blank"},
        {"TiffYCbCrJpegTilePastTheFileEnd", "a.tif",
         tiffStrileLost({.width = 48, .height = 32, .samples = 3, .photometric = YCbCr, .compression = JpegCompressed,
                         .tiled = true}, 4), 0,
         "TIFF tile 5 of 6 cannot be read (its data begins past the file's end): its pixels drawn blank"},
        // Strips holding fewer rows than libtiff counts in them are read as
        // far as their data goes, never on into the next strip.
        {"TiffSeparatePlanesRowsPerStripPastTheImage", "a.tif",
         separatePlanesRowsPerStripPastTheImage({.width = 40, .height = 64, .samples = 3, .photometric = Rgb,
                                                  .rowsPerStrip = 29, .separatePlanes = true}), 0,
         "damaged TIFF image data, drawn as libtiff decodes it (libtiff: DumpModeDecode: Not enough data for scanline 29"},
        {"TiffSeparatePlanesLzwCutShort", "a.tif",
         damagedTiff({.width = 40, .height = 32, .samples = 3, .photometric = Rgb, .compression = Lzw, .rowsPerStrip = 8,
                      .separatePlanes = true}, [](auto& b) { cutFirstStrip(b); }), 0, "(libtiff: LZWDecode: "},
        // A PDF image's samples are interleaved: separate planes are decoded
        // whatever their coding.
        {"TiffRgb8SeparatePlanesPackBits", "a.tif", tiffRow({.samples = 3, .photometric = Rgb, .compression = PackBits,
                                                             .rowsPerStrip = 9, .separatePlanes = true}), 0},
        {"TiffUnsortedAndUnknownTags", "a.tif", damagedTiff({}, unsortedUnknownTags), 0,
         "TIFF directory with faults, read as libtiff reads it (libtiff: TIFFReadDirectoryCheckOrder: Invalid TIFF "
         "directory; tags are not sorted in ascending order, and 1 more report)"},

        // PNG: every colour type at every depth, interlaced, transparency.
        {"PngGray1", "a.png", pngRow({.colorType = 0, .bitDepth = 1}), 0},
        {"PngGray2", "a.png", pngRow({.colorType = 0, .bitDepth = 2}), 0},
        {"PngGray4", "a.png", pngRow({.colorType = 0, .bitDepth = 4}), 0},
        {"PngGray8", "a.png", pngRow({.colorType = 0}), 0},
        {"PngGray16", "a.png", pngRow({.colorType = 0, .bitDepth = 16}), 1},
        {"PngRgb8", "a.png", pngRow({}), 0},
        {"PngRgb16", "a.png", pngRow({.bitDepth = 16}), 1},
        {"PngPalette1", "a.png", pngRow({.colorType = 3, .bitDepth = 1}), 0},
        {"PngPalette2", "a.png", pngRow({.colorType = 3, .bitDepth = 2}), 0},
        {"PngPalette4", "a.png", pngRow({.colorType = 3, .bitDepth = 4}), 0},
        {"PngPalette8", "a.png", pngRow({.colorType = 3}), 0},
        {"PngGrayAlpha8", "a.png", pngRow({.colorType = 4}), 1},
        {"PngGrayAlpha16", "a.png", pngRow({.colorType = 4, .bitDepth = 16}), 2},
        {"PngRgba8", "a.png", pngRow({.colorType = 6}), 1},
        {"PngRgba16", "a.png", pngRow({.colorType = 6, .bitDepth = 16}), 3},
        {"PngRgb8Interlaced", "a.png", pngRow({.interlace = true}), 0},
        {"PngPalette4Interlaced", "a.png", pngRow({.colorType = 3, .bitDepth = 4, .interlace = true}), 0},
        {"PngGray16Interlaced", "a.png", pngRow({.colorType = 0, .bitDepth = 16, .interlace = true}), 1},
        {"PngRgba8Interlaced", "a.png", pngRow({.colorType = 6, .interlace = true}), 1},
        {"PngGrayColourKey", "a.png", pngRow({.colorType = 0, .transparentColour = true}), 0},
        {"PngRgbColourKey", "a.png", pngRow({.transparentColour = true}), 0},
        {"PngPaletteTransparentIndex", "a.png", pngRow({.colorType = 3, .bitDepth = 4, .transparentColour = true}), 0},
        // Colour keys that some reader ignores on the stored samples.
        {"PngGray16ColourKey", "a.png", pngRow({.colorType = 0, .bitDepth = 16, .transparentColour = true}), 1},
        {"PngRgb16ColourKey", "a.png", pngRow({.bitDepth = 16, .transparentColour = true}), 1},
        {"PngPalette4TransparentEntry7", "a.png", pngRow({.colorType = 3, .bitDepth = 4, .transparentColour = true,
                                                          .transparentIndex = 7}), 0},
        {"PngPalette1TransparentEntry1", "a.png", pngRow({.colorType = 3, .bitDepth = 1, .transparentColour = true,
                                                          .transparentIndex = 1}), 0},
        {"PngPalettePartialAlpha", "a.png", pngRow({.colorType = 3, .partialPaletteAlpha = true}), 1},
        {"PngDamagedAncillaryChunks", "a.png", pngRow({}, withDamagedHdrChunks), 0,
         "PNG chunks with a wrong checksum left out: cLLI, mDCV"},
        {"PngDamagedAncillaryChunksDecoded", "a.png", pngRow({.colorType = 6}, withDamagedHdrChunks), 1, "cLLI, mDCV"},
        // Files cut short after their image data: the picture is whole.
        {"PngCutInItsEndChunk", "a.png", pngCutAtTheEnd({}, 4), 0,
         "PNG file cut short after its image data, in its IEND chunk"},
        {"PngWithoutItsEndChunk", "a.png", pngCutAtTheEnd({.colorType = 3, .bitDepth = 4}, 12), 0, "in its next chunk"},
        {"PngRgbaInterlacedCutInItsEndChunk", "a.png", pngCutAtTheEnd({.colorType = 6, .interlace = true}, 2), 1,
         "in its IEND chunk"},
        // Pixels indexing past the palette are black, as libpng decodes
        // them; the palette written holds them so.
        {"PngPaletteOf17ColoursIndexedTo255", "a.png", pngRow({.colorType = 3, .paletteEntries = 17}), 0,
         "PNG pixels index past its palette of 17 colours (up to index 255); those pixels drawn black"},
        {"PngPalette4InterlacedOf5Colours", "a.png", pngRow({.colorType = 3, .bitDepth = 4, .interlace = true, .paletteEntries = 5}), 0,
         "PNG pixels index past its palette of 5 colours (up to index 15)"},
        {"PngDamagedTransparency", "a.png", pngRow({.colorType = 3, .bitDepth = 4, .transparentColour = true},
                                                [](std::string b) { return pngWithWrongChecksum(std::move(b), "tRNS"); }), 0,
         "left out: tRNS"},

        // GIF: palettes of every depth, interlaced, transparent, local
        // tables, data of every minimum code size a palette needs and beyond.
        {"GifTwoColours", "a.gif", gifRow({.colours = 2}), 0},
        {"GifFourColours", "a.gif", gifRow({.colours = 4}), 0},
        {"GifSixteenColours", "a.gif", gifRow({}), 0},
        {"GifSixteenColoursTransparentEntry5", "a.gif", gifRow({.transparentIndex = 5}), 0},
        {"GifTwoColoursTransparentEntry1", "a.gif", gifRow({.colours = 2, .transparentIndex = 1}), 0},
        {"Gif256ColoursInterlacedTransparent", "a.gif", gifRow({.colours = 256, .transparentIndex = 3, .interlace = true}), 0},
        {"GifLocalTableOnly", "a.gif", gifRow({.table = GifFixture::ColourTable::LocalOnly}), 0},
        {"GifCodeSize2WrittenHere", "a.gif", gifRow({.width = 64, .height = 48, .colours = 4, .minimumCodeSize = 2}), 0},
        {"GifCodeSize8WrittenHere", "a.gif", gifRow({.width = 256, .height = 128, .colours = 256, .minimumCodeSize = 8}), 0},
        {"GifCodeSize9InterlacedTransparentLocal", "a.gif",
         gifBeyondGiflib({.colours = 32, .transparentIndex = 5, .interlace = true, .table = GifFixture::ColourTable::LocalOnly,
                          .minimumCodeSize = 9}), 0},
        {"GifCodeSize11", "a.gif", gifBeyondGiflib({.width = 256, .height = 128, .colours = 256, .minimumCodeSize = 11}), 0},
        // Indices past the colour table show its entry 0, as ImageMagick
        // draws them, whatever the background or the transparent entry.
        {"GifIndicesPastItsColourTable", "a.gif",
         gifBeyondGiflib({.width = 64, .height = 40, .colours = 4, .minimumCodeSize = 8, .indices = 90}), 0,
         "GIF pixels index past its global colour table of 4 colours (up to index 89); those pixels drawn as entry 0 "
         "of that table"},
        {"GifIndicesPastItsLocalTableUnderAnotherBackground", "a.gif",
         gifBeyondGiflib({.width = 64, .height = 40, .colours = 4, .table = GifFixture::ColourTable::LocalOnly,
                          .backgroundIndex = 3, .minimumCodeSize = 8, .indices = 90}), 0,
         "GIF pixels index past its local colour table of 4 colours (up to index 89); those pixels drawn as entry 0 "
         "of that table"},
        {"GifIndicesPastItsGlobalTableUnderAnotherBackground", "a.gif",
         gifBeyondGiflib({.width = 64, .height = 40, .colours = 8, .backgroundIndex = 5, .minimumCodeSize = 8,
                          .indices = 20}), 0,
         "GIF pixels index past its global colour table of 8 colours (up to index 19); those pixels drawn as entry 0 "
         "of that table"},
        {"GifIndicesPastItsColourTableBesideATransparentEntry", "a.gif",
         gifBeyondGiflib({.width = 64, .height = 40, .colours = 8, .transparentIndex = 2, .minimumCodeSize = 8,
                          .indices = 20}), 0,
         "GIF pixels index past its global colour table of 8 colours (up to index 19); those pixels drawn as entry 0 "
         "of that table"},
        {"GifIndicesPastItsColourTableWhoseEntry0IsTransparent", "a.gif",
         gifBeyondGiflib({.width = 64, .height = 40, .colours = 8, .transparentIndex = 0, .minimumCodeSize = 8,
                          .indices = 20}), 0,
         "GIF pixels index past its global colour table of 8 colours (up to index 19); those pixels drawn as entry 0 "
         "of that table, which is transparent"},

        // BMP: palettes, run lengths, 16, 24 and 32 bits, alpha (as bitfields and
        // alpha bitfields), headers.
        {"Bmp1CoreHeader", "a.bmp", bmpRow({.bits = 1, .headerSize = 12}), 0},
        {"Bmp4", "a.bmp", bmpRow({.bits = 4}), 0},
        {"Bmp8TopDown", "a.bmp", bmpRow({.bits = 8, .topDown = true}), 0},
        {"BmpRle8", "a.bmp", bmpRow({.bits = 8, .compression = 1}), 0},
        {"BmpRle4", "a.bmp", bmpRow({.bits = 4, .compression = 2}), 0},
        {"Bmp16", "a.bmp", bmpRow({.bits = 16}), 0},
        {"Bmp16Bitfields565", "a.bmp", bmpRow({.bits = 16, .compression = 3}), 0},
        {"Bmp24", "a.bmp", bmpRow({}), 0},
        {"Bmp24TopDown", "a.bmp", bmpRow({.topDown = true}), 0},
        {"Bmp32", "a.bmp", bmpRow({.bits = 32}), 0},
        {"Bmp32V4Bitfields", "a.bmp", bmpRow({.bits = 32, .compression = 3, .headerSize = 108}), 0},
        {"Bmp32V5Alpha", "a.bmp", bmpRow({.bits = 32, .compression = 3, .headerSize = 124, .alpha = true}), 1},
        {"Bmp32AlphaBitfields", "a.bmp", bmpRow({.bits = 32, .compression = 6}), 1},
        {"Bmp16AlphaBitfields4444", "a.bmp", bmpRow({.bits = 16, .compression = 6}), 1},
        {"BmpOs2v2", "a.bmp", bmpRow({.headerSize = 64}), 0},
        {"Bmp8OffsetAtPaletteStart", "a.bmp", bmpOffsetMovedBack({.bits = 8}, 256 * 4), 0,
         "BMP pixel data offset 54 points into its palette; pixels read from the end of the palette, at 1078"},
        {"Bmp4OffsetInsidePalette", "a.bmp", bmpOffsetMovedBack({.bits = 4}, 8 * 4), 0, "points into its palette"},
        {"Bmp24OffsetIntoHeader", "a.bmp", bmpOffsetMovedBack({}, 20), 0, "offset 34 points into its header"},
        {"Bmp8ColourCount300", "a.bmp", bmpWith300Colours({.bits = 8}), 0,
         "BMP colour count 300 beyond the 256 that 8-bit pixels index; the first 256 read"},
        {"BmpRle8RunPastItsRow", "a.bmp", bmpRunPastItsRow({.bits = 8, .compression = 1}), 0,
         "BMP run-length data runs past the end of its rows; 3 pixels beyond them left out"},
        // Pixels indexing past the palette are black (as Qt and, for PNG,
        // libpng draw them); the palette written holds them so.
        {"Bmp8PaletteOf101Colours", "a.bmp", bmpRow({.width = 63, .height = 95, .bits = 8, .colours = 101}), 0,
         "BMP pixels index past its palette of 101 colours (up to index 250); those pixels drawn black"},
        {"BmpRle4PaletteOf5Colours", "a.bmp", bmpRow({.bits = 4, .compression = 2, .colours = 5}), 0,
         "BMP pixels index past its palette of 5 colours (up to index 15)"},
        {"Bmp1PaletteOfOneColour", "a.bmp", bmpRow({.bits = 1, .colours = 1}), 0,
         "BMP pixels index past its palette of 1 colour (up to index 1)"},

        // JPEG: grey, YCbCr, RGB, CMYK, YCCK; baseline, progressive, arithmetic.
        {"JpegGray", "a.jpg", jpegRow({.components = 1}), 0},
        {"JpegYCbCr", "a.jpg", jpegRow({}), 0},
        {"JpegYCbCrProgressive", "a.jpg", jpegRow({.progressive = true}), 0},
        {"JpegStoredAsRgb", "a.jpg", jpegRow({.storedColourSpace = JCS_RGB}), 0},
        {"JpegCmyk", "a.jpg", jpegRow({.components = 4}), 0},
        {"JpegYcck", "a.jpg", jpegRow({.components = 4, .storedColourSpace = JCS_YCCK}), 0},
        {"JpegArithmetic", "a.jpg", jpegRow({.arithmetic = true}), 0},
        {"JpegArithmeticCmyk", "a.jpg", jpegRow({.components = 4, .arithmetic = true}), 0},
        // Colour coding told by markers and component ids alone, as libjpeg
        // reads it: RGB by the ids R, G and B (whatever the data), YCbCr by
        // any others, or by a JFIF marker whatever an Adobe marker says.
        {"JpegStoredAsRgbWithoutMarkers", "a.jpg", jpegRow({.storedColourSpace = JCS_RGB, .jfifMarker = 0, .adobeMarker = 0}), 0},
        {"JpegYCbCrWithRgbComponentIds", "a.jpg", jpegRow({.jfifMarker = 0, .adobeMarker = 0, .componentIds = "RGB"}), 0},
        {"JpegYCbCrWithoutMarkers", "a.jpg", jpegRow({.jfifMarker = 0, .adobeMarker = 0, .componentIds = "abc"}), 0},
        {"JpegStoredAsRgbUnderJfifMarker", "a.jpg", jpegRow({.storedColourSpace = JCS_RGB, .jfifMarker = 1, .adobeMarker = 0}), 0},
        {"JpegStoredAsRgbJfifBesideAdobeMarker", "a.jpg", jpegRow({.storedColourSpace = JCS_RGB, .jfifMarker = 1}), 0},
        {"JpegCmykWithoutAdobeMarker", "a.jpg", jpegRow({.components = 4, .adobeMarker = 0}), 0},
        // Damage libjpeg reads past, named in a line.
        {"JpegTwoFrameHeaders", "a.jpg", jpegChanged({}, jpegWithSecondFrameHeader, true), 0,
         "damaged JPEG data, drawn as libjpeg decodes it (libjpeg: Invalid JPEG file structure: two SOF markers)"},
        {"JpegTwoFrameHeadersWithoutEnd", "a.jpg",
         jpegChanged({}, [](const std::string& b) { const std::string c = jpegWithSecondFrameHeader(b); return c.substr(0, c.size() - 2); },
                     true), 0,
         "damaged JPEG data, drawn as libjpeg decodes it (libjpeg: Invalid JPEG file structure: two SOF markers)"},
        {"JpegProgressiveProfileWithoutTags", "a.jpg", jpegRow({.progressive = true, .icc = iccProfileHeader("RGB ")}), 0,
         "JPEG colour profile left out: it cannot be linked to sRGB (Little CMS: "},
        {"JpegRepeatedRefinementScans", "a.jpg",
         jpegChanged({.progressive = true}, [](const std::string& b) { return jpegWithLastScanRepeated(b, 300); }), 0,
         "damaged JPEG data, drawn as libjpeg decodes it (libjpeg: Inconsistent progression sequence for component 0 coefficient 1)"},

        // JPEG 2000: JP2 and codestreams, grey and RGB, depths, opacity.
        {"Jp2Rgb8", "a.jp2", jp2Row({}), 1},
        {"J2kRgb8", "a.j2k", jp2Row({.codestreamOnly = true}), 1},
        {"Jp2Gray8", "a.jp2", jp2Row({.components = 1}), 1},
        {"Jp2Gray12", "a.jp2", jp2Row({.components = 1, .precision = 12}), 1},
        {"J2kRgb9", "a.j2k", jp2Row({.codestreamOnly = true, .precision = 9}), 1},
        {"Jp2Rgb16", "a.jp2", jp2Row({.precision = 16}), 1},
        {"Jp2Rgb4", "a.jp2", jp2Row({.precision = 4}), 1},
        {"J2kGray1", "a.j2k", jp2Row({.components = 1, .codestreamOnly = true, .precision = 1}), 0},
        {"Jp2RgbOpacity8", "a.jp2", jp2Row({.alpha = true}), 1},
        {"Jp2RgbOpacity10", "a.jp2", jp2Row({.precision = 10, .alpha = true}), 2},
        // JPEG 2000 kinds some reader draws otherwise than openjpeg's own
        // tool when they go in as they are: each is drawn as opj_decompress
        // shows it. Bare codestreams of four components (RGB and alpha to
        // the decoders, CMYK to PDF readers), also under a JP2 name.
        {"J2kFourComponents", "a.j2k", opjRow({.components = 4, .codestream = true}), 1},
        {"J2kFourComponentsNamedJp2", "a.jp2", opjRow({.components = 4, .codestream = true}), 1},
        {"J2kGray16", "a.j2k", opjRow({.components = 1, .bits = 16, .codestream = true}), 1},
        {"Jp2Gray16", "a.jp2", opjRow({.components = 1, .bits = 16}), 1},
        {"Jp2Rgb16ByOpenjpegsTool", "a.jp2", opjRow({.bits = 16}), 1},
        {"Jp2CieLab", "a.jp2", opjRow({.low = 80, .span = 96, .changeHeader = namesLab}), 3},
        {"Jp2ChannelsGbr", "a.jp2", opjRow({.changeHeader = channelsGbr}), 0},
        {"Jp2ChannelsInOrder", "a.jp2", opjRow({.changeHeader = channelsInOrder}), 1},
        // Subsampled components: chroma 4:2:0 and 4:2:2 against a full luma
        // are YCbCr to openjpeg's tool, every component subsampled alike is
        // written as it is.
        {"Jp2Chroma420", "a.jp2", opjRow({.sampling = {{1, 1}, {2, 2}, {2, 2}}}), 2,
         "components of different sizes"},
        {"Jp2Chroma422", "a.jp2", opjRow({.sampling = {{1, 1}, {2, 1}, {2, 1}}}), 2,
         "components of different sizes"},
        {"Jp2EveryComponentSubsampled", "a.jp2", opjRow({.sampling = {{2, 2}, {2, 2}, {2, 2}}}), 0,
         "components of different sizes"},
        // Damage in the boxes: the picture of the codestream with the
        // opacity kept, under a line naming the damage.
        // A profile that cannot map colours is an empty colour box: the
        // components are read by their count, as openjpeg's tool shows a
        // file without one (ProfileRendering below has the kinds of profile).
        // Under 128 bytes no profile's header fits.
        {"Jp2ProfileOf127Bytes", "a.jp2", opjRow({.changeHeader = profileOf127Bytes}, OpjFixture {}), 1,
         "JPEG 2000 colour box without a profile: colour taken from the component count"},
        {"Jp2ProfileOf128Bytes", "a.jp2", opjRow({.changeHeader = profileOf128Bytes}, OpjFixture {}), 1,
         "JPEG 2000 colour profile left out: it is cut short, 128 of its "},
        {"Jp2ChannelDefinitionOutOfRange", "a.jp2",
         opjRow({.components = 4, .changeHeader = opacityNamedOutOfRange}, OpjFixture {.components = 4, .changeHeader = opacityDefined}),
         1, "damaged JPEG 2000 boxes (its channel definition names component 7 of 4)"},
    };
    return table;
}

class ImageRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(ImageRendering, PageShowsWhatTheFormatsLibraryDecodes)
{
    const RenderCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(c.file);
    const ExpectedPicture expected = c.make(path);
    ASSERT_FALSE(expected.empty());

    expectPageShows(path, dir, expected, c.tolerance, c.warning);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageRendering, ::testing::ValuesIn(renderCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A page none of whose strips (tiles) the file can give has nothing to
// draw: it is refused with the reason, never drawn blank whole.
TEST(TiffStrips, APageNoneOfWhoseStripsCanBeReadIsRefusedWithTheReason)
{
    const struct {
        const char* name;
        TiffPageFixture page;
        const char* reason;
    } cases[] = {
        {"its one strip", {}, "TIFF image data cannot be read: its data begins past the file's end (its one strip)"},
        {"every strip", {.rowsPerStrip = 8},
         "TIFF image data cannot be read: none of its 5 strips (the first: its data begins past the file's end)"},
        {"every tile", {.tiled = true},
         "TIFF image data cannot be read: none of its 12 tiles (the first: its data begins past the file's end)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("a.tif");
        writeTiff(path, {c.page});
        std::string b = readFile(path);
        const std::size_t end = b.size();
        const unsigned tag = c.page.tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
        for (std::size_t i = 0, n = c.page.tiled ? 12 : (c.page.rowsPerStrip ? 5 : 1); i < n; ++i) {
            const TiffValue offset = tiffValue(b, tag, i);
            putLe(b, offset.at, end + 100 * i, offset.bytes);
        }
        writeFile(path, b);
        ImageDocument doc;
        EXPECT_EQ(doc.load("tiff", path), -1);
        EXPECT_NE(doc.context().errmsg().find(c.reason), std::string::npos) << doc.context().errmsg();
    }
}

// Embedded colour profiles, judged by the colour engine poppler and
// Ghostscript draw /ICCBased images with (Little CMS), in every format that
// carries one. A profile that engine cannot read or link, or that maps
// distinct colours to one, is left out with a line naming the cause, and
// every reader draws the image as its device-space decode (the format's
// library decoding the file without its profile). One whose header does
// not fit the image (cut short, another colour space) is the loaders'
// refusal where a build loads the image again without it, and TIFF's line.
// A profile that maps colours stays /ICCBased, its bytes the source's own.
struct ProfileFormat {
    const char* name;
    const char* file;
    const char* kind;  // as the lines name the format
    std::function<Make(std::vector<std::uint8_t> profile)> row;
    int tolerance;
    bool refusesDamage;      // a header cut short or damaged: the load refused
    bool refusesOtherSpace;  // a header of another colour space: the load refused
};
const ProfileFormat kProfileFormats[] = {
    {"Jpeg", "a.jpg", "JPEG", [](auto p) { return jpegRow({.icc = std::move(p)}); }, 0, true, true},
    {"Png", "a.png", "PNG", [](auto p) { return pngRow({.icc = std::move(p)}); }, 0, true, true},
    {"Tiff", "a.tif", "TIFF", [](auto p) { return tiffRow({.samples = 3, .photometric = PHOTOMETRIC_RGB, .icc = std::move(p)}); },
     0, false, false},
    // The reference: openjpeg's tool's picture of the file without the profile.
    {"Jp2", "a.jp2", "JPEG 2000",
     [](auto p) {
         const std::string bytes(p.begin(), p.end());
         return opjRow({.changeHeader = [bytes](auto& boxes) { replaceBox(boxes, colourBoxWithProfile(bytes)); }}, OpjFixture {});
     },
     1, false, true},
    {"Bmp", "a.bmp", "BMP", [](auto p) { return bmpRow({.headerSize = 124, .icc = std::move(p)}); }, 0, true, true},
};

enum class ProfileVerdict { Kept, LeftOut, Damaged, OtherSpace };
struct ProfileRow {
    const char* name;
    std::function<std::vector<std::uint8_t>()> profile;
    ProfileVerdict verdict;
    const char* cause;  // a part of the line, after "<kind> colour profile left out: "
};
const ProfileRow kProfileRows[] = {
    {"Srgb", [] { return iccProfileOf(IccKind::Srgb); }, ProfileVerdict::Kept, ""},
    {"ConstantToneCurves", [] { return iccProfileOf(IccKind::ConstantToneCurves); }, ProfileVerdict::LeftOut,
     "it maps every colour to black"},
    {"GammaZero", [] { return iccProfileOf(IccKind::GammaZeroToneCurves); }, ProfileVerdict::LeftOut,
     "it maps every colour to white"},
    {"ZeroLengthToneCurves", [] { return iccProfileOf(IccKind::ZeroLengthToneCurves); }, ProfileVerdict::LeftOut,
     "it cannot be linked to sRGB (Little CMS: "},
    {"ColourTableOfTwoOutputs", [] { return iccProfileOf(IccKind::ColourTableOfTwoOutputs); }, ProfileVerdict::LeftOut,
     "it cannot be linked to sRGB (Little CMS: Couldn't link the profiles)"},
    {"ColourTableCut", [] { return iccProfileOf(IccKind::ColourTableCut); }, ProfileVerdict::LeftOut,
     "it cannot be linked to sRGB (Little CMS: "},
    {"SingularColorants", [] { return rgbIccProfile(kSingularColorants); }, ProfileVerdict::LeftOut,
     "it maps black, red, blue and magenta to black"},
    // The header alone, the declared size kept: damage, not another space.
    {"Of129Bytes", [] { auto p = iccProfileOf(IccKind::Srgb); p.resize(129); return p; }, ProfileVerdict::Damaged,
     "it is cut short, 129 of its "},
    {"GreyOnRgb", [] { return iccProfileOf(IccKind::Grey); }, ProfileVerdict::OtherSpace,
     "it does not fit the image's colour space, a grey profile for RGB colours"},
};

void PrintTo(const ProfileFormat& f, std::ostream* out) { *out << f.name; }
void PrintTo(const ProfileRow& r, std::ostream* out) { *out << r.name; }

using ProfileCase = std::tuple<ProfileFormat, ProfileRow>;
class ProfileRendering : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileRendering, KeptWhereItMapsColoursElseDeviceColourWithTheCause)
{
    const auto& [format, row] = GetParam();
    TempDir dir;
    const std::string path = dir.file(format.file);
    const std::vector<std::uint8_t> profile = row.profile();
    const ExpectedPicture expected = format.row(profile)(path);
    ASSERT_FALSE(expected.empty());

    const bool refused = (row.verdict == ProfileVerdict::Damaged && format.refusesDamage) ||
                         (row.verdict == ProfileVerdict::OtherSpace && format.refusesOtherSpace);
    if (refused) {
        ImageDocument doc;
        EXPECT_EQ(doc.load(typeByName(path), path), -1);
        EXPECT_NE(doc.context().errmsg().find(std::string("embedded ICC profile refused: ") + row.cause), std::string::npos)
            << doc.context().errmsg();
        return;
    }
    const std::string line =
        row.verdict == ProfileVerdict::Kept ? std::string() : std::string(format.kind) + " colour profile left out: " + row.cause;
    DrawnPage drawn = expectPageShows(path, dir, expected, format.tolerance, line.c_str());
    ASSERT_TRUE(drawn.image.isStream());
    QPDFObjectHandle space = drawn.image.getDict().getKey("/ColorSpace");
    if (row.verdict == ProfileVerdict::Kept) {
        ASSERT_TRUE(space.isArray() && space.getArrayItem(0).isNameAndEquals("/ICCBased")) << space.unparse();
        const auto data = space.getArrayItem(1).getStreamData(qpdf_dl_all);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
                  std::string(profile.begin(), profile.end()));
    } else {
        EXPECT_TRUE(space.isNameAndEquals("/DeviceRGB")) << space.unparse();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileRendering,
                         ::testing::Combine(::testing::ValuesIn(kProfileFormats), ::testing::ValuesIn(kProfileRows)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name;
                         });

// The pages of a multipage TIFF after the first are checked on other
// threads ahead of their loads: each load still gets the verdict on its own
// page. A file of G4 pages whose pages 4 and 9 are cut short, loaded page by
// page through one reader cache as a build loads it.
TEST(MultipageTiff, EachPageGetsTheVerdictOnItsOwnData)
{
    TempDir dir;
    const std::string path = dir.file("pages.tif");
    const TiffPageFixture page {.width = 96, .height = 64, .bits = 1, .photometric = MinIsWhite,
                                .compression = COMPRESSION_CCITTFAX4};
    const int pages = 12;
    writeTiff(path, std::vector<TiffPageFixture>(pages, page));
    std::string bytes = readFile(path);
    const std::set<int> damaged = {3, 8};
    for (const int d : damaged)
        cutFirstStrip(bytes, d);
    writeFile(path, bytes);

    image::SpoolFile spool;
    image::TiffReaderCache cache;
    image::LoadEnvironment environment {spool, cache, image::ImageLimits {}};
    for (int n = 1; n <= pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        image::LoadOptions options;
        options.page = n;
        const auto result = image::loadImageFile(image::ImageType::Tiff, path, options, environment);
        ASSERT_TRUE(result.image.has_value()) << result.error;
        const bool isDamaged = damaged.count(n - 1) > 0;
        EXPECT_EQ(result.image->filter == image::Filter::CcittFax, !isDamaged);
        if (isDamaged)
            EXPECT_NE(result.warning.find("damaged TIFF image data, drawn as libtiff decodes it (libtiff: Fax4Decode: "),
                      std::string::npos) << result.warning;
        else
            EXPECT_EQ(result.warning, "");
    }
}

}  // namespace
