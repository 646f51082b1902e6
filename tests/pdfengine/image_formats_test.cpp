// Every image format and its main variants, loaded into a document: the
// filter, depth and colour space of the XObject, byte equality of the data
// that must pass through unchanged, and decoded pixels where we convert.
#include <functional>

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <tiffio.h>

#include "imagefixtures.h"
#include "image_testsupport.h"
#include "pdffixtures.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// Pass names which bytes of the source file the stream must still hold: the whole file, the PNG's
// image data, the first TIFF strip, or, for Converted, none, so no byte comparison is made.
enum class Pass { WholeFile, PngIdat, TiffStrip, Converted };

// One row of the parameter table: how to write the fixture file, and what the image XObject's
// dictionary and stream must look like after loading it.
struct Variant {
    const char* name;
    const char* file;
    // Writes the fixture at the path it is given; the test calls it once, inside a fresh TempDir,
    // before loading that same path.
    std::function<void(const std::string&)> make;
    const char* filter;       // "" for none
    int bitsPerComponent;     // 0: no entry
    const char* colourSpace;  // name, or first array item, or "" for none
    Pass pass;
};

// Reduces /ColorSpace to one name for comparison with the table: a name stays as it is, an array
// such as an /ICCBased or /Indexed one gives its first item, and a missing key or any other type
// gives "". An indexed PNG, for example, yields "/Indexed".
std::string colourSpaceOf(QPDFObjectHandle image)
{
    auto cs = image.getDict().getKey("/ColorSpace");
    if (cs.isName())
        return cs.getName();
    if (cs.isArray())
        return cs.getArrayItem(0).getName();
    return "";
}

// Raw bytes of the first strip of a TIFF page, as stored.
std::string tiffRawStrip(const std::string& path)
{
    // Only strip 0 is read. The rows that use TiffStrip are exactly those whose fixture leaves
    // rowsPerStrip at its default; every row that sets rowsPerStrip expects conversion instead.
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // The buffer is sized from strip 0's stored byte count, so the read fills it with the
    // compressed bytes exactly as they sit in the file, not with decoded samples.
    std::string out(size_t(TIFFGetStrileByteCount(tif, 0)), '\0');
    TIFFReadRawStrip(tif, 0, out.data(), tmsize_t(out.size()));
    TIFFClose(tif);
    return out;
}

// The table is built once, on the first call, as a function-local static and returned by
// reference. ValuesIn reads from it when the suite is instantiated, so every row name must be
// unique and usable as a test name.
const std::vector<Variant>& variants()
{
    // Rows whose filter is the format's own, such as /DCTDecode, /JPXDecode, /CCITTFaxDecode or
    // /LZWDecode, expect the data to go in unchanged. /FlateDecode marks re-encoded data, except
    // for PNG rows marked PngIdat and the deflate TIFF row, whose data is already Flate and is
    // kept.
    static const std::vector<Variant> table = {
        {"JpegBaselineRgb", "a.jpg", [](auto& p) { writeJpeg(p, {}); }, "/DCTDecode", 8, "/DeviceRGB", Pass::WholeFile},
        {"JpegProgressiveGray", "a.jpg", [](auto& p) { JpegFixture f; f.components = 1; f.progressive = true; writeJpeg(p, f); },
         "/DCTDecode", 8, "/DeviceGray", Pass::WholeFile},
        {"JpegCmyk", "a.jpg", [](auto& p) { JpegFixture f; f.components = 4; writeJpeg(p, f); }, "/DCTDecode", 8, "/DeviceCMYK", Pass::WholeFile},
        {"JpegWithProfile", "a.jpg", [](auto& p) { JpegFixture f; f.icc = rgbIccProfile(); writeJpeg(p, f); },
         "/DCTDecode", 8, "/ICCBased", Pass::WholeFile},
        {"Jp2", "a.jp2", [](auto& p) { writeJp2(p, {}); }, "/JPXDecode", 8, "/DeviceRGB", Pass::WholeFile},
        // Only 8-bit sRGB and grey JP2 files go in as they are; bare
        // codestreams, 16 bits and profiles are decoded, depth and profile kept.
        {"J2kCodestream", "a.j2k", [](auto& p) { Jp2Fixture f; f.codestreamOnly = true; writeJp2(p, f); }, "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"Jp2ChannelsInOrder", "a.jp2", [](auto& p) {
             // The three channel triples differ only in their last value. Here channel i gets i +
             // 1, and the row expects the file to pass as is; the next row rotates those values
             // and expects the image to be decoded to Flate RGB.
             writeWithOpjCompress(p, {.changeHeader = [](std::vector<OpjBox>& boxes) {
                 replaceBox(boxes, channelDefinitionBox({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}}));
             }});
         }, "/JPXDecode", 8, "/DeviceRGB", Pass::WholeFile},
        {"Jp2ChannelsReordered", "a.jp2", [](auto& p) {
             // Rotated: channel 0 gets 2, channel 1 gets 3 and channel 2 gets 1, so the file's
             // channel order no longer matches its association order.
             writeWithOpjCompress(p, {.changeHeader = [](std::vector<OpjBox>& boxes) {
                 replaceBox(boxes, channelDefinitionBox({{0, 0, 2}, {1, 0, 3}, {2, 0, 1}}));
             }});
         }, "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"Jp2Gray16", "a.jp2", [](auto& p) { writeWithOpjCompress(p, {.components = 1, .bits = 16}); }, "/FlateDecode", 16, "/DeviceGray", Pass::Converted},
        {"Jp2WithProfile", "a.jp2", [](auto& p) {
             // The profile bytes are copied into a std::string because colourBoxWithProfile takes
             // one. The row expects the decoded image to keep the profile as /ICCBased.
             writeWithOpjCompress(p, {.changeHeader = [](std::vector<OpjBox>& boxes) {
                 const std::vector<std::uint8_t> profile = rgbIccProfile();
                 replaceBox(boxes, colourBoxWithProfile(std::string(profile.begin(), profile.end())));
             }});
         }, "/FlateDecode", 8, "/ICCBased", Pass::Converted},
        {"PngRgb8", "a.png", [](auto& p) { writePng(p, {}); }, "/FlateDecode", 8, "/DeviceRGB", Pass::PngIdat},
        {"PngGray2", "a.png", [](auto& p) { PngFixture f; f.colorType = 0; f.bitDepth = 2; writePng(p, f); }, "/FlateDecode", 2, "/DeviceGray", Pass::PngIdat},
        {"PngGray16", "a.png", [](auto& p) { PngFixture f; f.colorType = 0; f.bitDepth = 16; writePng(p, f); }, "/FlateDecode", 16, "/DeviceGray", Pass::PngIdat},
        {"PngPaletteTransparentIndex", "a.png", [](auto& p) { PngFixture f; f.colorType = 3; f.bitDepth = 4; f.transparentColour = true; writePng(p, f); },
         "/FlateDecode", 4, "/Indexed", Pass::PngIdat},
        {"PngRgbColourKey", "a.png", [](auto& p) { PngFixture f; f.transparentColour = true; writePng(p, f); }, "/FlateDecode", 8, "/DeviceRGB", Pass::PngIdat},
        {"PngRgba", "a.png", [](auto& p) { PngFixture f; f.colorType = 6; writePng(p, f); }, "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"PngGrayAlpha16", "a.png", [](auto& p) { PngFixture f; f.colorType = 4; f.bitDepth = 16; writePng(p, f); }, "/FlateDecode", 16, "/DeviceGray", Pass::Converted},
        {"PngInterlaced", "a.png", [](auto& p) { PngFixture f; f.interlace = true; writePng(p, f); }, "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"PngPartialPaletteAlpha", "a.png", [](auto& p) { PngFixture f; f.colorType = 3; f.bitDepth = 8; f.partialPaletteAlpha = true; writePng(p, f); },
         "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"Gif", "a.gif", [](auto& p) { writeGif(p, {}); }, "/FlateDecode", 4, "/Indexed", Pass::Converted},
        {"GifInterlacedTransparent", "a.gif", [](auto& p) { GifFixture f; f.interlace = true; f.transparentIndex = 3; f.colours = 128; writeGif(p, f); },
         "/FlateDecode", 8, "/Indexed", Pass::Converted},
        {"GifTwoColours", "a.gif", [](auto& p) { GifFixture f; f.colours = 2; writeGif(p, f); }, "/FlateDecode", 1, "/Indexed", Pass::Converted},
        {"Bmp24BottomUp", "a.bmp", [](auto& p) { writeBmp(p, {}); }, "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"Bmp8TopDown", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 8; f.topDown = true; writeBmp(p, f); }, "/FlateDecode", 8, "/Indexed", Pass::Converted},
        {"Bmp4", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 4; writeBmp(p, f); }, "/FlateDecode", 4, "/Indexed", Pass::Converted},
        {"Bmp1Core", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 1; f.headerSize = 12; writeBmp(p, f); }, "/FlateDecode", 1, "/Indexed", Pass::Converted},
        {"Bmp16", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 16; writeBmp(p, f); }, "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"Bmp16Bitfields", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 16; f.compression = 3; writeBmp(p, f); }, "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"Bmp32AlphaV5", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 32; f.compression = 3; f.headerSize = 124; f.alpha = true; writeBmp(p, f); },
         "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"Bmp24V5Profile", "a.bmp", [](auto& p) { BmpFixture f; f.headerSize = 124; f.icc = rgbIccProfile(); writeBmp(p, f); },
         "/FlateDecode", 8, "/ICCBased", Pass::Converted},
        {"Bmp32V4NoAlpha", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 32; f.compression = 3; f.headerSize = 108; writeBmp(p, f); },
         "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"BmpRle8", "a.bmp", [](auto& p) { BmpFixture f; f.bits = 8; f.compression = 1; writeBmp(p, f); }, "/FlateDecode", 8, "/Indexed", Pass::Converted},
        {"TiffG4", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 1; f.photometric = 0; f.compression = COMPRESSION_CCITTFAX4; writeTiff(p, {f}); },
         "/CCITTFaxDecode", 1, "/DeviceGray", Pass::TiffStrip},
        {"TiffG3", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 1; f.photometric = 0; f.compression = COMPRESSION_CCITTFAX3; writeTiff(p, {f}); },
         "/CCITTFaxDecode", 1, "/DeviceGray", Pass::TiffStrip},
        {"TiffG4MultiStrip", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 1; f.photometric = 0; f.compression = COMPRESSION_CCITTFAX4; f.rowsPerStrip = 8; writeTiff(p, {f}); },
         "/FlateDecode", 1, "/DeviceGray", Pass::Converted},
        {"TiffLzwPredictor", "a.tif", [](auto& p) { TiffPageFixture f; f.samples = 3; f.photometric = 2; f.compression = COMPRESSION_LZW; f.predictor = 2; writeTiff(p, {f}); },
         "/LZWDecode", 8, "/DeviceRGB", Pass::TiffStrip},
        {"TiffDeflateGray", "a.tif", [](auto& p) { TiffPageFixture f; f.compression = COMPRESSION_ADOBE_DEFLATE; writeTiff(p, {f}); },
         "/FlateDecode", 8, "/DeviceGray", Pass::TiffStrip},
        {"TiffPackBitsStrips", "a.tif", [](auto& p) { TiffPageFixture f; f.compression = COMPRESSION_PACKBITS; f.rowsPerStrip = 7; writeTiff(p, {f}); },
         "/RunLengthDecode", 8, "/DeviceGray", Pass::Converted},
        {"TiffUncompressedStrips", "a.tif", [](auto& p) { TiffPageFixture f; f.samples = 3; f.photometric = 2; f.rowsPerStrip = 9; writeTiff(p, {f}); },
         "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"TiffJpeg", "a.tif", [](auto& p) { TiffPageFixture f; f.samples = 3; f.photometric = 2; f.compression = COMPRESSION_JPEG; f.width = 48; f.height = 32; writeTiff(p, {f}); },
         "/DCTDecode", 8, "/DeviceRGB", Pass::Converted},
        {"TiffPalette", "a.tif", [](auto& p) { TiffPageFixture f; f.photometric = 3; f.compression = COMPRESSION_LZW; writeTiff(p, {f}); },
         "/LZWDecode", 8, "/Indexed", Pass::TiffStrip},
        {"TiffTiled", "a.tif", [](auto& p) { TiffPageFixture f; f.samples = 3; f.photometric = 2; f.tiled = true; f.compression = COMPRESSION_ADOBE_DEFLATE; writeTiff(p, {f}); },
         "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"TiffBilevelLzwStrips", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 1; f.photometric = 1; f.compression = COMPRESSION_LZW; f.rowsPerStrip = 5; writeTiff(p, {f}); },
         "/FlateDecode", 1, "/DeviceGray", Pass::Converted},
        {"TiffRgbaUnassociated", "a.tif", [](auto& p) { TiffPageFixture f; f.samples = 3; f.photometric = 2; f.extraAlpha = EXTRASAMPLE_UNASSALPHA + 1; writeTiff(p, {f}); },
         "/FlateDecode", 8, "/DeviceRGB", Pass::Converted},
        {"TiffGray16LittleEndian", "a.tif", [](auto& p) { TiffPageFixture f; f.bits = 16; writeTiff(p, {f}); }, "/FlateDecode", 16, "/DeviceGray", Pass::Converted},
        // Profiles that map colours are kept wherever the samples stay RGB.
        {"TiffWithProfile", "a.tif", [](auto& p) {
             // A single-strip LZW RGB page carrying a profile, so the strip must match byte for
             // byte and the colour space must be /ICCBased rather than /DeviceRGB.
             TiffPageFixture f; f.samples = 3; f.photometric = 2; f.compression = COMPRESSION_LZW; f.icc = rgbIccProfile(); writeTiff(p, {f});
         }, "/LZWDecode", 8, "/ICCBased", Pass::TiffStrip},
        {"PngWithProfile", "a.png", [](auto& p) { PngFixture f; f.icc = rgbIccProfile(); writePng(p, f); }, "/FlateDecode", 8, "/ICCBased", Pass::PngIdat},
    };
    return table;
}

class ImageFormats : public ::testing::TestWithParam<Variant> {};

// Each row writes its fixture, loads it with format detection, places it, finishes the document,
// then checks the dictionary, the bytes that must survive, and that the decoded data covers every
// row.
TEST_P(ImageFormats, LoadsIntoAnImageXObject)
{
    const Variant& v = GetParam();
    TempDir dir;
    const std::string path = dir.file(v.file);
    v.make(path);
    test::ImageDocument doc;
    // A negative handle means the load failed; errmsg carries the reason into the failure message.
    const int handle = doc.load("auto", path);
    ASSERT_GE(handle, 0) << doc.context().errmsg();
    // Placing the image on the page is what makes firstPageImage find it in the finished document.
    doc.context().fitImage(handle, 0, 0, "");
    auto pdf = doc.finish();
    auto image = firstPageImage(*pdf);
    ASSERT_TRUE(image.isStream());
    auto dict = image.getDict();
    // An empty filter string in the table means the stream must carry no /Filter at all.
    if (*v.filter)
        EXPECT_EQ(dict.getKey("/Filter").getName(), v.filter);
    else
        EXPECT_TRUE(dict.getKey("/Filter").isNull());
    // A depth of 0 in the table means the key must be absent, not merely equal to 0.
    if (v.bitsPerComponent)
        EXPECT_EQ(dict.getKey("/BitsPerComponent").getIntValue(), v.bitsPerComponent);
    else
        EXPECT_FALSE(dict.hasKey("/BitsPerComponent"));
    EXPECT_EQ(colourSpaceOf(image), v.colourSpace);

    // raw is compared with whichever part of the source file the row's Pass says must survive
    // unchanged.
    const std::string raw = rawData(image);
    switch (v.pass) {
    case Pass::WholeFile: EXPECT_TRUE(raw == readFile(path)) << "data changed"; break;
    case Pass::PngIdat: EXPECT_TRUE(raw == pngImageData(readFile(path))) << "IDAT changed"; break;
    case Pass::TiffStrip: EXPECT_TRUE(raw == tiffRawStrip(path)) << "strip changed"; break;
    case Pass::Converted: break;
    }
    // Data of the general filters decodes to the whole image.
    const std::string filter = v.filter;
    // Rows with these three filters stop here. The remaining ones, /FlateDecode, /LZWDecode and
    // /RunLengthDecode in the table, go on to the size check.
    if (filter == "/JPXDecode" || filter == "/CCITTFaxDecode" || filter == "/DCTDecode")
        return;
    auto decoded = image.getStreamData(qpdf_dl_all);
    // The fallback to 8 applies only to the row-size arithmetic below, for rows that expect no
    // /BitsPerComponent.
    const int bpc = v.bitsPerComponent ? v.bitsPerComponent : 8;
    // RGB counts as 3 components and CMYK as 4; every other name, including /Indexed and
    // /DeviceGray, counts as 1.
    const int components = colourSpaceOf(image) == "/DeviceRGB" ? 3 : colourSpaceOf(image) == "/DeviceCMYK" ? 4 : 1;
    // Each row is rounded up to whole bytes. Width 10 at 1 component and 4 bits gives (40 + 7) / 8
    // = 5 bytes; width 10 in RGB at 8 bits gives (240 + 7) / 8 = 30.
    const size_t rowBytes = (size_t(dict.getKey("/Width").getIntValue()) * components * bpc + 7) / 8;
    // GE rather than EQ: the decoded data must cover every row, and trailing extra bytes do not
    // fail the check.
    EXPECT_GE(decoded->getSize(), rowBytes * size_t(dict.getKey("/Height").getIntValue()));
}

// The generator returns the row's name, so each case appears under its own name, such as
// .../JpegCmyk, rather than under an index.
INSTANTIATE_TEST_SUITE_P(Table, ImageFormats, ::testing::ValuesIn(variants()),
                         [](const auto& param) { return std::string(param.param.name); });

// Pixels of converted images, against the fixtures' pattern.
std::string decodedPixels(QPDFObjectHandle image)
{
    // qpdf_dl_all asks qpdf to decode every filter it supports, so for Flate data the string holds
    // the raw samples.
    auto buffer = image.getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// One placed image read back: the written document stays alive as long as
// the handles into it are used.
struct DecodedImage {
    std::unique_ptr<QPDF> pdf;
    std::string pixels;
    // Holds a null handle when the image has no /SMask, because qpdf's getKey returns null for a
    // missing key.
    QPDFObjectHandle softMask;
};

// compatibility defaults to "1.7"; the alpha test passes "1.3" to make alpha be flattened instead
// of written as a soft mask.
DecodedImage loadAndDecode(const std::string& path, const std::string& compatibility = "1.7")
{
    test::ImageDocument doc(compatibility);
    const int handle = doc.load("auto", path);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    EXPECT_GE(handle, 0) << doc.context().errmsg();
    doc.context().fitImage(handle, 0, 0, "");
    DecodedImage decoded;
    // The document is moved into the result before any handle is taken from it, so image and
    // softMask stay valid after this function returns.
    decoded.pdf = doc.finish();
    auto image = firstPageImage(*decoded.pdf);
    decoded.softMask = image.getDict().getKey("/SMask");
    decoded.pixels = decodedPixels(image);
    return decoded;
}

// A 24-bit BMP must decode to the same top-down RGB rows whichever way its rows are stored. Sample
// k of pixel (x, y) sits at (y * width + x) * 3 + k; with width 4, pixel (2, 1) starts at byte 18.
TEST(ImagePixels, BmpRowsComeOutTopDownInRgbOrder)
{
    TempDir dir;
    // The same path is rewritten on each pass, so each load sees only that pass's fixture.
    for (bool topDown : {false, true}) {
        BmpFixture f;
        f.topDown = topDown;
        writeBmp(dir.file("a.bmp"), f);
        const std::string pixels = loadAndDecode(dir.file("a.bmp")).pixels;
        ASSERT_EQ(pixels.size(), size_t(f.width * f.height * 3));
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(uint8_t(pixels[(size_t(y) * f.width + x) * 3 + k]), patternSample(x, y, k))
                        << "x " << x << " y " << y << " top-down " << topDown;
    }
}

// Uncompressed (0) and RLE8 (1) 8-bit BMPs must give identical palette indices, one byte per
// pixel, equal to (x + 2y) % 256. Pixel (5, 3), for example, holds index 11.
TEST(ImagePixels, BmpPaletteAndRunLengthIndices)
{
    TempDir dir;
    for (int compression : {0, 1}) {
        BmpFixture f;
        f.bits = 8;
        f.compression = compression;
        writeBmp(dir.file("a.bmp"), f);
        const std::string pixels = loadAndDecode(dir.file("a.bmp")).pixels;
        ASSERT_EQ(pixels.size(), size_t(f.width * f.height));
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                ASSERT_EQ(uint8_t(pixels[size_t(y) * f.width + x]), (x + 2 * y) % 256) << x << "," << y;
    }
}

// The same RGBA PNG is loaded twice. At 1.7 the alpha becomes an /SMask stream, one byte per pixel
// equal to pattern channel 3, and the colour stream keeps channel 0. At 1.3 there is no soft mask,
// and the colour is blended with white.
TEST(ImagePixels, AlphaBecomesSoftMaskOrIsFlattenedBelowPdf14)
{
    TempDir dir;
    PngFixture f;
    f.colorType = 6;
    writePng(dir.file("a.png"), f);
    DecodedImage withAlpha = loadAndDecode(dir.file("a.png"));
    ASSERT_TRUE(withAlpha.softMask.isStream());
    const std::string& colour = withAlpha.pixels;
    const std::string alpha = decodedPixels(withAlpha.softMask);
    ASSERT_EQ(alpha.size(), size_t(f.width * f.height));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            ASSERT_EQ(uint8_t(alpha[size_t(y) * f.width + x]), patternSample(x, y, 3));
            ASSERT_EQ(uint8_t(colour[(size_t(y) * f.width + x) * 3]), patternSample(x, y, 0));
        }

    DecodedImage flattened = loadAndDecode(dir.file("a.png"), "1.3");
    EXPECT_TRUE(flattened.softMask.isNull());
    const std::string& flat = flattened.pixels;
    // Flattened onto white: a = pattern(x, y, 3).
    const unsigned a = patternSample(1, 0, 3), c = patternSample(1, 0, 0);
    // flat[3] is the red sample of pixel (1, 0). The +127 rounds to the nearest value: with a =
    // 128 and c = 0, (0 + 255 * 127 + 127) / 255 = 32512 / 255, which gives 127.
    EXPECT_EQ(uint8_t(flat[3]), (c * a + 255 * (255 - a) + 127) / 255);
}

// Covers both a stripped LZW page with horizontal predictor 2 and a tiled Deflate page with
// predictor 1, and checks only the green sample (k = 1) of each pixel against the pattern.
TEST(ImagePixels, TiffPredictorAndTilesDecodeToThePattern)
{
    TempDir dir;
    for (bool tiled : {false, true}) {
        TiffPageFixture f;
        f.samples = 3;
        f.photometric = 2;
        f.compression = tiled ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW;
        f.predictor = tiled ? 1 : 2;
        f.tiled = tiled;
        writeTiff(dir.file("a.tif"), {f});
        const std::string pixels = loadAndDecode(dir.file("a.tif")).pixels;
        ASSERT_EQ(pixels.size(), size_t(f.width * f.height * 3));
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                ASSERT_EQ(uint8_t(pixels[(size_t(y) * f.width + x) * 3 + 1]), patternSample(x, y, 1)) << tiled;
    }
}

// With the default colour count, a GIF's indices are packed 4 bits per pixel, as the Gif table row
// also expects: two pixels per byte, high nibble first, with each row padded to a whole byte.
TEST(ImagePixels, GifIndicesPackedAtPaletteDepth)
{
    TempDir dir;
    GifFixture f;
    f.interlace = true;
    writeGif(dir.file("a.gif"), f);
    const std::string pixels = loadAndDecode(dir.file("a.gif")).pixels;
    // The stride is the row size in bytes; width 5 gives (20 + 7) / 8 = 3.
    const size_t stride = (size_t(f.width) * 4 + 7) / 8;
    ASSERT_EQ(pixels.size(), stride * size_t(f.height));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint8_t byte = uint8_t(pixels[size_t(y) * stride + size_t(x) / 2]);
            // An even x reads the high nibble and an odd x the low one; the expected index is (x +
            // y) modulo the colour count.
            ASSERT_EQ(x % 2 ? byte & 0x0F : byte >> 4, (x + y) % f.colours);
        }
}

// An interlaced frame's rows come pass by pass; each lands on its own row,
// for every height (the short ones leave passes empty).
TEST(ImagePixels, GifInterlacedRowsLandInPlaceForEveryHeight)
{
    TempDir dir;
    // Heights 1 through 17 include cases where interlace passes are empty. At height 3, for
    // example, the first pass holds row 0, the second none, the third row 2 and the fourth row 1.
    for (int height = 1; height <= 17; ++height) {
        GifFixture f;
        f.width = 3;
        f.height = height;
        f.colours = 32;  // row y starts with index y: every row tells its place
        f.interlace = true;
        writeGif(dir.file("a.gif"), f);
        const std::string pixels = loadAndDecode(dir.file("a.gif")).pixels;
        // One byte per pixel is expected here, so 32 colours are stored at 8 bits rather than
        // packed.
        ASSERT_EQ(pixels.size(), size_t(f.width * height)) << "height " << height;
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(uint8_t(pixels[size_t(y) * size_t(f.width)]), y) << "height " << height << ", row " << y;
    }
}

// A JPEG goes in as it is where every reader takes its colour coding as
// libjpeg does, with that coding written as /ColorTransform: readers go by an
// Adobe marker's transform flag, and Ghostscript takes three components
// without one as YCbCr, so RGB without an Adobe marker gets one. A JFIF
// marker beside an Adobe marker that says RGB, which libjpeg reads as YCbCr
// and readers as RGB, is decoded.
TEST(ImageFormats, JpegColourCodingIsWrittenAsLibjpegReadsIt)
{
    // This segment is expected right after the file's first two bytes when the loader adds a
    // marker. The explicit length of 16 keeps the embedded zero bytes that the literal alone would
    // cut off.
    const std::string adobeSegment("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x00", 16);
    // AsIs: the stream equals the file. WithAdobeMarker: the stream is the file with adobeSegment
    // inserted. Decoded: the image is re-encoded as Flate.
    enum class Data { AsIs, WithAdobeMarker, Decoded };
    const struct {
        const char* name;
        JpegFixture fixture;
        Data data;
        int colorTransform;  // -1: no entry
    } cases[] = {
        {"grey", {.components = 1}, Data::AsIs, -1},
        {"YCbCr under JFIF", {}, Data::AsIs, 1},
        {"YCbCr without markers", {.jfifMarker = 0, .adobeMarker = 0}, Data::AsIs, 1},
        {"RGB under an Adobe marker", {.storedColourSpace = JCS_RGB}, Data::AsIs, 0},
        {"RGB by its component ids alone", {.storedColourSpace = JCS_RGB, .jfifMarker = 0, .adobeMarker = 0},
         Data::WithAdobeMarker, 0},
        {"YCbCr data with the ids R, G, B", {.jfifMarker = 0, .adobeMarker = 0, .componentIds = "RGB"},
         Data::WithAdobeMarker, 0},
        {"RGB ids under JFIF", {.storedColourSpace = JCS_RGB, .jfifMarker = 1, .adobeMarker = 0}, Data::AsIs, 1},
        {"JFIF beside an Adobe marker of RGB", {.storedColourSpace = JCS_RGB, .jfifMarker = 1}, Data::Decoded, -1},
        {"CMYK under an Adobe marker", {.components = 4}, Data::AsIs, 0},
        {"CMYK without markers", {.components = 4, .adobeMarker = 0}, Data::AsIs, 0},
        {"YCCK", {.components = 4, .storedColourSpace = JCS_YCCK}, Data::AsIs, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to every failure inside this iteration, since all cases
        // share one path and one loop.
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("a.jpg");
        writeJpeg(path, c.fixture);
        const std::string file = readFile(path);
        test::ImageDocument doc;
        // The format is named explicitly here, and every case, including the decoded one, must
        // load without a warning.
        const int handle = doc.load("jpeg", path);
        ASSERT_GE(handle, 0) << doc.context().errmsg();
        EXPECT_EQ(doc.context().imageLoadWarning(), "");
        doc.context().fitImage(handle, 0, 0, "");
        auto pdf = doc.finish();
        auto dict = firstPageImage(*pdf).getDict();
        // For the decoded case only the filter is checked; continue skips the byte and
        // /DecodeParms checks, which apply only to data kept as DCT.
        if (c.data == Data::Decoded) {
            EXPECT_TRUE(dict.getKey("/Filter").isNameAndEquals("/FlateDecode"));
            continue;
        }
        EXPECT_TRUE(dict.getKey("/Filter").isNameAndEquals("/DCTDecode"));
        // For WithAdobeMarker, the expected stream is the first two bytes of the file, then the
        // segment, then the rest of the file, so it is 16 bytes longer than the file.
        const std::string expected = c.data == Data::AsIs ? file : file.substr(0, 2) + adobeSegment + file.substr(2);
        EXPECT_TRUE(rawData(firstPageImage(*pdf)) == expected) << "data changed";
        auto parms = dict.getKey("/DecodeParms");
        // -1 passes whether /DecodeParms is missing or is a dictionary without /ColorTransform.
        if (c.colorTransform < 0) {
            EXPECT_FALSE(parms.isDictionary() && parms.hasKey("/ColorTransform"));
        } else {
            // When a value is expected, /DecodeParms must be a dictionary, and its /ColorTransform
            // must equal the case's value exactly: 0 or 1.
            ASSERT_TRUE(parms.isDictionary());
            EXPECT_EQ(parms.getKey("/ColorTransform").getIntValue(), c.colorTransform);
        }
    }
}

}  // namespace
