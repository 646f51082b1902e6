// Images that the usual decoders read although they bend their format or
// are damaged: stray bytes between JPEG markers (left out of the data, with
// a line that names them as libjpeg does), arithmetic-coded and cut
// short JPEGs, TIFF samples of odd depths, planes, floats and wide palettes,
// JPEG 2000 of odd depths or without an end marker, GIFs without a global
// palette or with frames beyond their screen, top-down run-length and OS/2
// BMPs. Each is loaded with the type its name gives (as a build does),
// placed at its natural size, drawn by poppler, MuPDF and Ghostscript and
// compared pixel by pixel with the picture that a reference decoder (libjpeg, openjpeg) or the
// fixture's own values give. Files that even the reference decoder refuses
// fail to load with a reason.
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <openjpeg-2.5/openjpeg.h>
#include <tiffio.h>

#include "imagefixtures.h"
#include "image_testsupport.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/image/tiffreadercache.h"
#include "pdffixtures.h"
#include "text_testsupport.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// --- Fixtures made by changing a well-formed JPEG ------------------------

// A baseline JPEG with `extra` put in front of the first marker `before`.
std::string jpegWithInsert(const std::string& before, const std::string& extra)
{
    TempDir dir;
    JpegFixture f;
    f.width = 40;
    f.height = 24;
    writeJpeg(dir.file("a.jpg"), f);
    std::string bytes = readFile(dir.file("a.jpg"));
    const std::size_t at = bytes.find(before);
    if (at == std::string::npos)
        throw std::runtime_error("marker not found");
    return bytes.insert(at, extra);
}

// The bytes of a JPEG fixture.
// A JPEG cut short in its coded data: the first `share` of the bytes after
// the start of the first scan.
std::string cutJpeg(const std::string& bytes, double share)
{
    const std::size_t scan = bytes.find("\xFF\xDA");
    if (scan == std::string::npos)
        throw std::runtime_error("no scan");
    return bytes.substr(0, scan + std::size_t(double(bytes.size() - scan) * share));
}

// The codestream of a JPEG 2000 fixture changed in place.
std::string changedJ2k(const Jp2Fixture& f, const std::function<void(std::string&)>& change)
{
    TempDir dir;
    writeJp2(dir.file("a.j2k"), f);
    std::string bytes = readFile(dir.file("a.j2k"));
    change(bytes);
    return bytes;
}

struct LenientCase {
    const char* name;
    const char* file;
    // Writes the fixture and answers the picture it must show.
    std::function<RgbImage(const std::string& path)> make;
    const char* filter;        // of the image XObject
    int bitsPerComponent;      // 0: not checked
    int tolerance;             // per channel, for the renderer's rounding
    const char* warning = "";  // a part of the warning the load gives; "" none
};

RgbImage jpegCase(const std::string& path, const std::string& bytes)
{
    writeFile(path, bytes);
    std::string message;
    RgbImage picture = decodeWithLibjpeg(bytes, message);
    EXPECT_FALSE(picture.pixels.empty()) << "libjpeg refuses the fixture: " << message;
    return picture;
}

RgbImage tiffCase(const std::string& path, const TiffPageFixture& f)
{
    writeTiff(path, {f});
    return tiffFixturePicture(f);
}

// A palette TIFF: each pattern index looked up in the fixtures' colour map.
RgbImage tiffPaletteCase(const std::string& path, const TiffPageFixture& f)
{
    writeTiff(path, {f});
    RgbImage picture = blankImage(f.width, f.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            for (int k = 0; k < 3; ++k) {
                const auto index = std::size_t(tiffFixtureSample(f, x, y, 0));
                picture.at(x, y)[k] = std::uint8_t((tiffFixturePaletteEntry(f.bits, index, k) * 255 + 32767) / 65535);
            }
    return picture;
}

// A JPEG 2000 file as openjpeg decodes it (checked against the fixture's
// pattern where the file is whole).
RgbImage jp2Bytes(const std::string& path, const std::string& bytes, bool codestream)
{
    writeFile(path, bytes);
    RgbImage picture = decodeWithOpenjpeg(path, codestream);
    EXPECT_FALSE(picture.pixels.empty()) << "openjpeg refuses the fixture";
    return picture;
}

// The BMP fixture's picture.
RgbImage bmpCase(const std::string& path, const BmpFixture& f)
{
    writeBmp(path, f);
    RgbImage picture = blankImage(f.width, f.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            std::copy_n(bmpFixtureColour(f, x, y).data(), 3, picture.at(x, y));
    return picture;
}

RgbImage jp2Case(const std::string& path, const Jp2Fixture& f)
{
    writeJp2(path, f);
    RgbImage picture = decodeWithOpenjpeg(path, f.codestreamOnly);
    EXPECT_FALSE(picture.pixels.empty()) << "openjpeg refuses the fixture";
    // The decoder's picture is the fixture's, scaled (depths below 8 keep
    // only the pattern's high bits, opacity lets the page through).
    for (int y = 0; y < picture.height && !picture.pixels.empty() && f.precision >= 8 && !f.alpha; y += 5)
        EXPECT_NEAR(picture.at(3, y)[0], patternSample(3, y, 0), 1);
    return picture;
}

RgbImage gifCase(const std::string& path, const GifFixture& f, const std::function<std::uint8_t(int index, int channel)>& colour)
{
    writeGif(path, f);
    return gifFixturePicture(f, colour);
}

const std::vector<LenientCase>& lenientCases()
{
    static const std::vector<LenientCase> table = {
        {"JpegStrayBytesBetweenMarkers", "a.jpg", [](auto& p) { return jpegCase(p, jpegWithInsert("\xFF\xDB", std::string("\x12\x34\x00", 3))); },
         "/DCTDecode", 8, 2,
         "damaged JPEG header, its stray bytes left out (libjpeg: Corrupt JPEG data: 3 extraneous bytes before marker 0xdb)"},
        {"JpegStrayBytesAfterStartOfImage", "a.jpg", [](auto& p) { return jpegCase(p, jpegWithInsert("\xFF\xE0", std::string("\x00\x00\x7F", 3))); },
         "/DCTDecode", 8, 2, "its stray bytes left out (libjpeg: Corrupt JPEG data: 3 extraneous bytes before marker 0xe0)"},
        {"JpegStuffedZeroPairBeforeHuffmanTables", "a.jpg", [](auto& p) { return jpegCase(p, jpegWithInsert("\xFF\xC4", std::string("\xFF\x00", 2))); },
         "/DCTDecode", 8, 2, "its stray bytes left out (libjpeg: Corrupt JPEG data: 2 extraneous bytes before marker 0xc4)"},
        {"JpegEmptyAdobeSegment", "a.jpg", [](auto& p) { return jpegCase(p, jpegWithInsert("\xFF\xDB", std::string("\xFF\xEE\x00\x00", 4))); },
         "/DCTDecode", 8, 2},
        {"JpegTruncatedAdobeSegment", "a.jpg", [](auto& p) { return jpegCase(p, jpegWithInsert("\xFF\xDB", std::string("\xFF\xEE\x00\x07" "Adobe", 9))); },
         "/DCTDecode", 8, 2},
        {"JpegRestartMarkerBeforeFrame", "a.jpg", [](auto& p) { return jpegCase(p, jpegWithInsert("\xFF\xC0", "\xFF\xD3")); },
         "/DCTDecode", 8, 2},
        {"JpegArithmeticCoded", "a.jpg", [](auto& p) { JpegFixture f; f.arithmetic = true; return jpegCase(p, jpegBytes(f)); },
         "/FlateDecode", 8, 0},
        {"JpegArithmeticProgressiveGray", "a.jpg", [](auto& p) { JpegFixture f; f.arithmetic = true; f.progressive = true;
             f.components = 1; return jpegCase(p, jpegBytes(f)); }, "/FlateDecode", 8, 0},
        {"JpegCutShort", "a.jpg", [](auto& p) { JpegFixture f; f.width = 96; f.height = 80; return jpegCase(p, cutJpeg(jpegBytes(f), 0.5)); },
         "/FlateDecode", 8, 0, "Premature end of JPEG file"},
        {"JpegProgressiveCutShort", "a.jpg", [](auto& p) { JpegFixture f; f.progressive = true; f.width = 80; f.height = 64;
             return jpegCase(p, cutJpeg(jpegBytes(f), 0.7)); }, "/FlateDecode", 8, 0, "Premature end of JPEG file"},
        {"Tiff12BitGray", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 12; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"Tiff12BitRgbSeparatePlanesLzw", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 12; f.samples = 3; f.photometric = PHOTOMETRIC_RGB;
             f.separatePlanes = true; f.rowsPerStrip = 7; f.compression = COMPRESSION_LZW; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"Tiff16BitRgbSeparatePlanes", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; f.samples = 3; f.photometric = PHOTOMETRIC_RGB;
             f.separatePlanes = true; f.compression = COMPRESSION_ADOBE_DEFLATE; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"Tiff16BitGrayTiles", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; f.tiled = true; f.compression = COMPRESSION_ADOBE_DEFLATE;
             return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"Tiff16BitRgbaTiles", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; f.samples = 3; f.photometric = PHOTOMETRIC_RGB; f.tiled = true;
             f.extraAlpha = EXTRASAMPLE_UNASSALPHA + 1; return tiffCase(p, f); }, "/FlateDecode", 16, 2},
        {"TiffFloat32Rgb", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 32; f.sampleFormat = SAMPLEFORMAT_IEEEFP; f.samples = 3;
             f.photometric = PHOTOMETRIC_RGB; f.rowsPerStrip = 9; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffFloat32GrayPredictorTiles", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 32; f.sampleFormat = SAMPLEFORMAT_IEEEFP; f.tiled = true;
             f.compression = COMPRESSION_ADOBE_DEFLATE; f.predictor = PREDICTOR_FLOATINGPOINT; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"Tiff24BitRgb", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 24; f.samples = 3; f.photometric = PHOTOMETRIC_RGB;
             f.rowsPerStrip = 9; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"Tiff24BitGrayBigEndianLzw", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 24; f.bigEndian = true;
             f.compression = COMPRESSION_LZW; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffSigned24BitGray", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 24; f.sampleFormat = SAMPLEFORMAT_INT;
             return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffHalfFloatGray", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; f.sampleFormat = SAMPLEFORMAT_IEEEFP;
             return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffHalfFloatRgbBigEndianTiles", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; f.sampleFormat = SAMPLEFORMAT_IEEEFP;
             f.samples = 3; f.photometric = PHOTOMETRIC_RGB; f.tiled = true; f.bigEndian = true;
             f.compression = COMPRESSION_ADOBE_DEFLATE; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffFloat32WithoutPhotometric", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 32; f.sampleFormat = SAMPLEFORMAT_IEEEFP;
             f.withoutPhotometric = true; return tiffCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffPalette16Bit", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; f.photometric = PHOTOMETRIC_PALETTE;
             return tiffPaletteCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffPalette12BitLzw", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 12; f.photometric = PHOTOMETRIC_PALETTE;
             f.compression = COMPRESSION_LZW; return tiffPaletteCase(p, f); }, "/FlateDecode", 16, 1},
        {"TiffSigned16BitGray", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; f.sampleFormat = SAMPLEFORMAT_INT; return tiffCase(p, f); },
         "/FlateDecode", 16, 1},
        {"TiffSigned8BitRgb", "a.tif", [](auto& p) { TiffPageFixture f; f.sampleFormat = SAMPLEFORMAT_INT; f.samples = 3;
             f.photometric = PHOTOMETRIC_RGB; f.compression = COMPRESSION_LZW; return tiffCase(p, f); }, "/FlateDecode", 8, 1},
        {"J2kNineBitCodestream", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true; f.precision = 9; return jp2Case(p, f); },
         "/FlateDecode", 16, 1},
        {"Jp2TwelveBitGray", "a.jp2", [](auto& p) { Jp2Fixture f; f.components = 1; f.precision = 12; return jp2Case(p, f); }, "/FlateDecode", 16, 1},
        {"Jp2TenBitRgbWithOpacity", "a.jp2", [](auto& p) { Jp2Fixture f; f.precision = 10; f.alpha = true; return jp2Case(p, f); },
         "/FlateDecode", 16, 2},
        {"Jp2FourBitRgb", "a.jp2", [](auto& p) { Jp2Fixture f; f.precision = 4; return jp2Case(p, f); }, "/FlateDecode", 8, 1},
        {"J2kOneBitGrayCodestream", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true; f.components = 1; f.precision = 1;
             return jp2Case(p, f); }, "/FlateDecode", 8, 0},
        {"J2kWithoutEndMarker", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true;
             return jp2Bytes(p, changedJ2k(f, [](std::string& b) { b.resize(b.size() - 2); }), true); },
         "/FlateDecode", 8, 1, "Stream too short"},
        {"J2kCutShort", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true; f.width = 64; f.height = 64;
             return jp2Bytes(p, changedJ2k(f, [](std::string& b) { b.resize(b.size() * 3 / 4); }), true); },
         "/FlateDecode", 8, 1, "damaged or cut short JPEG 2000 data"},
        {"J2kTilePartLengthZero", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true;
             return jp2Bytes(p, changedJ2k(f, [](std::string& b) {
                 // SOT: marker, Lsot 10, Isot, then Psot (the tile-part's
                 // length), which 0 leaves to the end of the codestream.
                 const std::size_t sot = b.find(std::string("\xFF\x90\x00\x0A", 4));
                 ASSERT_NE(sot, std::string::npos);
                 b.replace(sot + 6, 4, std::string(4, '\0'));
             }), true); }, "/FlateDecode", 8, 2},
        {"J2kLastTilePartLengthZeroWithoutEndMarker", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true;
             return jp2Bytes(p, changedJ2k(f, [](std::string& b) {
                 const std::size_t sot = b.rfind(std::string("\xFF\x90\x00\x0A", 4));
                 ASSERT_NE(sot, std::string::npos);
                 b.replace(sot + 6, 4, std::string(4, '\0'));
                 b.resize(b.size() - 2);
             }), true); }, "/FlateDecode", 8, 1, "damaged or cut short JPEG 2000 data"},
        {"J2kWithDataAfterItsEnd", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true;
             return jp2Bytes(p, changedJ2k(f, [](std::string& b) { b += "trailing bytes"; }), true); },
         "/FlateDecode", 8, 0},
        {"Jp2CutShort", "a.jp2", [](auto& p) { Jp2Fixture f; f.width = 64; f.height = 64; writeJp2(p, f);
             const std::string whole = readFile(p);
             return jp2Bytes(p, whole.substr(0, whole.size() * 3 / 4), false); },
         "/FlateDecode", 8, 1, "damaged or cut short JPEG 2000 data"},
        {"J2kSixteenBitCodestream", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true; f.precision = 16;
             return jp2Case(p, f); }, "/FlateDecode", 16, 2},
        {"Jp2SixteenBitGray", "a.jp2", [](auto& p) { Jp2Fixture f; f.components = 1; f.precision = 16; return jp2Case(p, f); },
         "/FlateDecode", 16, 2},
        {"J2kCodestreamNamedJp2", "a.jp2", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true; return jp2Case(p, f); },
         "/FlateDecode", 8, 2},
        {"GifLocalColourTableOnly", "a.gif", [](auto& p) { GifFixture f; f.table = GifFixture::ColourTable::LocalOnly;
             return gifCase(p, f, gifFixtureColour); }, "/FlateDecode", 4, 0},
        {"GifWithoutColourTable", "a.gif", [](auto& p) { GifFixture f; f.table = GifFixture::ColourTable::None;
             // Sixteen announced entries: an even ramp in steps of 17.
             return gifCase(p, f, [](int index, int) { return std::uint8_t(index * 17); }); }, "/FlateDecode", 4, 0},
        {"GifSmallFrameOnLargerScreen", "a.gif", [](auto& p) { GifFixture f; f.colours = 4; f.screenWidth = 70; f.screenHeight = 50;
             f.left = 30; f.top = 20; f.interlace = true; return gifCase(p, f, gifFixtureColour); }, "/FlateDecode", 2, 0},
        {"GifFrameReachingPastTheScreen", "a.gif", [](auto& p) { GifFixture f; f.screenWidth = 40; f.screenHeight = 30;
             f.left = 20; f.top = 15; return gifCase(p, f, gifFixtureColour); }, "/FlateDecode", 4, 0},
        {"GifFrameWhollyOutsideTheScreen", "a.gif", [](auto& p) { GifFixture f; f.screenWidth = 20; f.screenHeight = 10;
             f.left = 30; f.top = 12; return gifCase(p, f, gifFixtureColour); }, "/FlateDecode", 4, 0},
        {"GifEmptyFrameOnItsScreen", "a.gif", [](auto& p) { GifFixture f; f.width = 1; f.height = 1; f.screenWidth = 20;
             f.screenHeight = 10; writeGif(p, f);
             // The image descriptor after the header and the global table: a frame of 0 x 0.
             std::string bytes = readFile(p);
             const std::size_t descriptor = 13 + 3 * (std::size_t(2) << (bytes[10] & 7));
             EXPECT_EQ(bytes[descriptor], ',');
             bytes.replace(descriptor + 5, 4, std::string(4, '\0'));
             writeFile(p, bytes);
             RgbImage picture = blankImage(20, 10);
             for (int y = 0; y < 10; ++y)
                 for (int x = 0; x < 20; ++x)
                     for (int k = 0; k < 3; ++k)
                         picture.at(x, y)[k] = gifFixtureColour(0, k);
             return picture; }, "/FlateDecode", 4, 0},
        {"BmpOs2v2ShortHeader", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 8; f.headerSize = 16; return bmpCase(p, f); },
         "/FlateDecode", 8, 0},
        {"BmpOs2v2FullHeader", "a.bmp", [](auto& p) { BmpFixture f; f.headerSize = 64; return bmpCase(p, f); },
         "/FlateDecode", 8, 0},
        {"BmpOs2v2HeaderOf24Bytes4Bit", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 4; f.headerSize = 24; return bmpCase(p, f); },
         "/FlateDecode", 4, 0},
        {"BmpRle8TopDown", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 8; f.compression = 1; f.topDown = true; return bmpCase(p, f); },
         "/FlateDecode", 8, 0},
    };
    return table;
}

// Rows print as their name (in test lists and failure output).
void PrintTo(const LenientCase& c, std::ostream* out)
{
    *out << c.name;
}

class LenientImages : public ::testing::TestWithParam<LenientCase> {};

TEST_P(LenientImages, RenderAsTheReferenceDecoderShowsThem)
{
    const LenientCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(c.file);
    const RgbImage expected = c.make(path);
    ASSERT_FALSE(expected.pixels.empty());

    DrawnPage drawn = expectPageShows(path, dir, expected, c.tolerance, c.warning);
    ASSERT_TRUE(drawn.image.isStream());
    auto filter = drawn.image.getDict().getKey("/Filter");
    if (*c.filter) {
        EXPECT_TRUE(filter.isNameAndEquals(c.filter)) << filter.unparse();
    }
    if (c.bitsPerComponent) {
        EXPECT_EQ(drawn.image.getDict().getKey("/BitsPerComponent").getIntValue(), c.bitsPerComponent);
    }
}

// CMYK JPEGs that libjpeg decodes (arithmetic coding, data ending early)
// keep libjpeg's samples exactly, Adobe's inverted values with the /Decode
// that turns them back, as DCTDecode data of the same file would.
TEST(LenientImages, CmykJpegsKeepLibjpegsSamples)
{
    TempDir dir;
    JpegFixture f;
    f.components = 4;
    f.arithmetic = true;
    const std::string arithmetic = jpegBytes(f);
    f.arithmetic = false;
    f.progressive = true;
    const std::string cut = cutJpeg(jpegBytes(f), 0.6);
    for (const std::string& bytes : {arithmetic, cut}) {
        writeFile(dir.file("a.jpg"), bytes);
        int width = 0, height = 0;
        std::string message;
        const std::vector<std::uint8_t> expected = decodeLibjpeg(bytes, JCS_CMYK, width, height, message);
        ASSERT_FALSE(expected.empty()) << message;
        test::ImageDocument doc;
        const int handle = doc.load("jpeg", dir.file("a.jpg"));
        ASSERT_GE(handle, 0) << doc.context().errmsg();
        doc.context().fitImage(handle, 0, 0, "");
        auto pdf = doc.finish();
        QPDFObjectHandle image = firstPageImage(*pdf);
        ASSERT_TRUE(image.isStream());
        EXPECT_TRUE(image.getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceCMYK"));
        EXPECT_EQ(image.getDict().getKey("/Decode").unparse(), "[ 1 0 1 0 1 0 1 0 ]");
        auto data = image.getStreamData(qpdf_dl_all);
        const std::vector<std::uint8_t> got(data->getBuffer(), data->getBuffer() + data->getSize());
        EXPECT_TRUE(got == expected) << "the samples differ from libjpeg's";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LenientImages, ::testing::ValuesIn(lenientCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A palette PNG (4 bits) with a wrong checksum in its first chunk of a type.
void pngWithCriticalDamage(const std::string& path, const char* type)
{
    PngFixture f;
    f.colorType = 3;
    f.bitDepth = 4;
    writePng(path, f);
    writeFile(path, pngWithWrongChecksum(readFile(path), type));
}

// Files that the reference decoders refuse as well are reported, not drawn.
TEST(LenientImages, FilesNoDecoderReadsFailWithAReason)
{
    TempDir dir;
    struct Refused {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* type;
        const char* reason;  // a part of the error message
    };
    // JPEG fixtures are checked against libjpeg first.
    const auto refusedJpeg = [](const std::string& bytes) {
        return [bytes](const std::string& p) {
            std::string message;
            EXPECT_TRUE(decodeWithLibjpeg(bytes, message).pixels.empty()) << "libjpeg reads it";
            writeFile(p, bytes);
        };
    };
    const Refused cases[] = {
        {"jpeg with bytes before its start marker", refusedJpeg(std::string("\x00\x00", 2) + jpegWithInsert("\xFF\xE0", "")), "jpeg",
         "not an image of the requested type"},
        {"jpeg with a second start marker", refusedJpeg(jpegWithInsert("\xFF\xDB", "\xFF\xD8")), "jpeg", "damaged JPEG header"},
        {"jpeg with an end marker before the frame", refusedJpeg(jpegWithInsert("\xFF\xC0", "\xFF\xD9")), "jpeg", "damaged JPEG header"},
        {"jpeg cut short inside its header", refusedJpeg(jpegBytes({}).substr(0, 200)), "jpeg", "damaged JPEG header"},
        {"tiff with 20-bit samples", [](auto& p) { TiffPageFixture f; f.bits = 20; writeTiff(p, {f}); }, "tiff",
         "unsupported TIFF sample layout (20-bit samples)"},
        // libpng leaves out ancillary chunks whose checksum is wrong, never
        // critical ones.
        {"png with a wrong checksum in its header", [](auto& p) { pngWithCriticalDamage(p, "IHDR"); }, "png",
         "PNG chunk checksum mismatch (IHDR)"},
        {"png with a wrong checksum in its palette", [](auto& p) { pngWithCriticalDamage(p, "PLTE"); }, "png",
         "PNG chunk checksum mismatch (PLTE)"},
        {"png with a wrong checksum in its image data", [](auto& p) { pngWithCriticalDamage(p, "IDAT"); }, "png",
         "PNG chunk checksum mismatch (IDAT)"},
        {"png cut short in its image data", [](auto& p) { writePng(p, {}); const std::string whole = readFile(p);
             writeFile(p, whole.substr(0, whole.size() - 40)); }, "png", "truncated PNG chunk"},
        // 12-bit codes cannot hold a clear code of 4096.
        {"gif with a minimum code size of 12", [](auto& p) { GifFixture f; f.minimumCodeSize = 12; writeGif(p, f); }, "gif",
         "GIF image data with a minimum code size of 12 (12-bit codes allow at most 11)"},
        {"gif of code size 11 whose data ends before the frame is full", [](auto& p) {
             GifFixture f; f.colours = 256; f.minimumCodeSize = 11; writeGif(p, f);
             // The descriptor after the header and the global table: 40 rows.
             std::string bytes = readFile(p);
             ASSERT_EQ(bytes[13 + 768], ',');
             bytes[13 + 768 + 7] = char(40);
             writeFile(p, bytes); }, "gif", "GIF image data ending before the frame is full"},
        {"gif of code size 10 cut short", [](auto& p) {
             GifFixture f; f.minimumCodeSize = 10; writeGif(p, f);
             const std::string bytes = readFile(p);
             writeFile(p, bytes.substr(0, bytes.size() - 40)); }, "gif", "truncated GIF image data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(dir.file("bad"));
        test::ImageDocument doc;
        EXPECT_EQ(doc.load(c.type, dir.file("bad")), -1);
        EXPECT_NE(doc.context().errmsg().find(c.reason), std::string::npos) << doc.context().errmsg();
    }
}

// Decoding holds the picture (JPEG 2000) or a band of it (TIFF tiles and
// separate planes) in memory: the cap on decoded bytes still refuses files
// beyond it, with a reason.
TEST(LenientImages, DecodingKeepsTheCapOnDecodedBytes)
{
    TempDir dir;
    struct Capped {
        const char* name;
        std::function<void(const std::string&)> make;
        image::ImageType type;
        std::uint64_t cap;
        const char* reason;
    };
    const Capped cases[] = {
        {"16-bit tiles", [](auto& p) { TiffPageFixture f; f.bits = 16; f.width = 64; f.height = 64; f.tiled = true; writeTiff(p, {f}); },
         image::ImageType::Tiff, 1500, "TIFF image too large to decode"},
        {"12-bit separate planes", [](auto& p) { TiffPageFixture f; f.bits = 12; f.samples = 3; f.photometric = PHOTOMETRIC_RGB;
             f.separatePlanes = true; f.width = 64; f.height = 64; writeTiff(p, {f}); },
         image::ImageType::Tiff, 4000, "TIFF image too large to decode"},
        {"9-bit codestream", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true; f.precision = 9; writeJp2(p, f); },
         image::ImageType::Jpeg2000, 5000, "JPEG 2000 image too large to decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(dir.file("img"));
        for (const bool capped : {false, true}) {
            image::SpoolFile spool;
            image::TiffReaderCache cache;
            image::ImageLimits limits;
            if (capped)
                limits.maxDecodedBytes = c.cap;
            image::LoadEnvironment environment {spool, cache, limits};
            const auto result = image::loadImageFile(c.type, dir.file("img"), image::LoadOptions {}, environment);
            EXPECT_EQ(result.image.has_value(), !capped) << result.error;
            if (capped) {
                EXPECT_EQ(result.error.rfind(c.reason, 0), 0u) << result.error;
            }
        }
    }
}

}  // namespace

namespace {

// The BMP fixture's bytes with the pixel-data offset set to `offset`.
std::string bmpWithOffset(std::string bytes, std::uint32_t offset)
{
    for (int i = 0; i < 4; ++i)
        bytes[std::size_t(10 + i)] = char((offset >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace

// A pixel-data offset that points into the header or palette: where the
// pixels do not follow the palette either, the header contradicts the file
// and it is refused; a palette shorter than announced with the pixels right
// after it (and the offset saying so) is read as far as it goes, with a line
// naming the cut.
TEST(LenientImages, BmpPixelOffsetsThatContradictTheirHeader)
{
    TempDir dir;
    BmpFixture rle;
    rle.bits = 8;
    rle.compression = 1;
    writeBmp(dir.file("rle.bmp"), rle);
    writeFile(dir.file("rle.bmp"), bmpWithOffset(readFile(dir.file("rle.bmp")), 30));
    writeBmp(dir.file("cut.bmp"), {});
    const std::string whole = readFile(dir.file("cut.bmp"));
    writeFile(dir.file("cut.bmp"), bmpWithOffset(whole.substr(0, whole.size() - 10), 34));
    for (const char* name : {"rle.bmp", "cut.bmp"}) {
        SCOPED_TRACE(name);
        test::ImageDocument doc;
        EXPECT_EQ(doc.load("bmp", dir.file(name)), -1);
        EXPECT_NE(doc.context().errmsg().find("points into its header"), std::string::npos) << doc.context().errmsg();
    }

    // Sixteen of 256 announced entries, then the pixels (indices below 16).
    BmpFixture shortPalette;
    shortPalette.bits = 8;
    shortPalette.width = 5;
    shortPalette.height = 5;
    writeBmp(dir.file("short.bmp"), shortPalette);
    std::string bytes = readFile(dir.file("short.bmp"));
    bytes.erase(54 + 16 * 4, (256 - 16) * 4);
    writeFile(dir.file("short.bmp"), bmpWithOffset(bytes, 54 + 16 * 4));
    RgbImage expected = blankImage(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            std::copy_n(bmpFixtureColour(shortPalette, x, y).data(), 3, expected.at(x, y));
    DrawnPage drawn = expectPageShows(dir.file("short.bmp"), dir, expected, 0,
                                      "BMP palette of 256 colours runs into its pixel data; the 16 before it read");
    ASSERT_TRUE(drawn.image.isStream());
    EXPECT_EQ(drawn.image.getDict().getKey("/ColorSpace").getArrayItem(2).getIntValue(), 15);
}
