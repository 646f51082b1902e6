// Writes the image fuzzers' seeds: small files of every image format the
// loaders read, in the layouts each loader tells apart (codings, depths,
// colour models, palettes, profiles, planes, tiles, interlacing), so that
// each fuzzer starts from its own format and its run goes to changing them.
// They are made by the test fixtures' writers (tests/pdfengine/
// imagefixtures.h): libjpeg, openjpeg and its opj_compress tool, libtiff,
// giflib, libpng, and our own BMP and GIF writers.
//
//   image_fuzz_seeds FOLDER   writes FOLDER/<type>/*, one folder for each
//                             type name of the loaders (jpeg, jpeg2000,
//                             tiff, bmp, gif, png)
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "imagefixtures.h"

using namespace pdfengine::test;

namespace {

// One seed file: the folder it goes into, its file name inside that folder, and the writer that
// creates it at a given path.
struct Seed {
    const char* type;  // the loader's type name: the seed's folder
    // The file name inside the type folder; its extension follows the file the writer produces,
    // e.g. .j2k for the codestream-only JPEG 2000 seed.
    const char* name;
    // Called with the full path built in main; any std::exception it throws ends main with status
    // 1.
    std::function<void(const std::string& path)> write;
};

// Header change handed to the opj_compress seed: through replaceBox, a colour box holding the
// fixtures' RGB ICC profile takes the place of a box in the JP2 header.
void withProfileBox(std::vector<OpjBox>& boxes)
{
    // The profile comes as bytes and is copied into a std::string, the form colourBoxWithProfile
    // takes.
    const std::vector<std::uint8_t> profile = rgbIccProfile();
    replaceBox(boxes, colourBoxWithProfile(std::string(profile.begin(), profile.end())));
}
void withChannelsReordered(std::vector<OpjBox>& boxes)
{
    // Three entries, one for each channel 0 to 2, with the same middle value 0 and last values 2,
    // 3 and 1, so the channels are not in their plain order; replaceBox puts this box in place of
    // the header's own.
    replaceBox(boxes, channelDefinitionBox({{0, 0, 2}, {1, 0, 3}, {2, 0, 1}}));
}

// The table is a function-local static, built on the first call only; the helper lambdas below are
// used only while it is being built.
const std::vector<Seed>& seeds()
{
    // Each helper turns a fixture description into a Seed writer; the fixture is captured by
    // value, so every table row owns its copy and can be written later from a path alone.
    const auto jpeg = [](JpegFixture f) { return [f](const std::string& p) { writeJpeg(p, f); }; };
    const auto jp2 = [](Jp2Fixture f) { return [f](const std::string& p) { writeJp2(p, f); }; };
    const auto opj = [](OpjFixture f) { return [f](const std::string& p) { writeWithOpjCompress(p, f); }; };
    // A TIFF seed takes a list of page fixtures, so one file can hold several pages (see
    // two-pages-profile.tif).
    const auto tiff = [](std::vector<TiffPageFixture> pages) { return [pages](const std::string& p) { writeTiff(p, pages); }; };
    const auto bmp = [](BmpFixture f) { return [f](const std::string& p) { writeBmp(p, f); }; };
    const auto gif = [](GifFixture f) { return [f](const std::string& p) { writeGif(p, f); }; };
    const auto png = [](PngFixture f) { return [f](const std::string& p) { writePng(p, f); }; };
    // Short names for the libtiff photometric constants used by many TIFF rows.
    constexpr int Rgb = PHOTOMETRIC_RGB, Palette = PHOTOMETRIC_PALETTE, MinIsWhite = PHOTOMETRIC_MINISWHITE;
    // Rows are grouped by loader type. Fields that a row does not name keep the fixture's
    // defaults, so baseline.jpg, for example, sets only its 16 by 12 size and every other row
    // states just what makes it different.
    static const std::vector<Seed> table = {
        {"jpeg", "baseline.jpg", jpeg({.width = 16, .height = 12})},
        {"jpeg", "grey.jpg", jpeg({.width = 16, .height = 12, .components = 1})},
        {"jpeg", "progressive.jpg", jpeg({.width = 24, .height = 16, .progressive = true})},
        {"jpeg", "arithmetic.jpg", jpeg({.width = 16, .height = 12, .arithmetic = true})},
        {"jpeg", "cmyk.jpg", jpeg({.width = 16, .height = 12, .components = 4})},
        {"jpeg", "ycck.jpg", jpeg({.width = 16, .height = 12, .components = 4, .storedColourSpace = JCS_YCCK})},
        {"jpeg", "rgb-without-markers.jpg",
         jpeg({.width = 16, .height = 12, .storedColourSpace = JCS_RGB, .jfifMarker = 0, .adobeMarker = 0})},
        {"jpeg", "profile-exif.jpg", jpeg({.width = 16, .height = 12, .icc = rgbIccProfile(), .exifOrientation = 6})},

        {"jpeg2000", "rgb.jp2", jp2({.width = 16, .height = 12})},
        {"jpeg2000", "grey12.jp2", jp2({.width = 16, .height = 12, .components = 1, .precision = 12})},
        {"jpeg2000", "codestream.j2k", jp2({.width = 16, .height = 12, .codestreamOnly = true})},
        {"jpeg2000", "opacity.jp2", jp2({.width = 16, .height = 12, .alpha = true})},
        {"jpeg2000", "profile.jp2", opj({.width = 32, .height = 32, .changeHeader = withProfileBox})},
        {"jpeg2000", "channels.jp2", opj({.width = 32, .height = 32, .changeHeader = withChannelsReordered})},
        {"jpeg2000", "subsampled.jp2", opj({.width = 32, .height = 32, .sampling = {{1, 1}, {2, 2}, {2, 2}}})},

        {"tiff", "g4.tif", tiff({{.width = 32, .height = 16, .bits = 1, .photometric = MinIsWhite, .compression = COMPRESSION_CCITTFAX4}})},
        {"tiff", "g3.tif", tiff({{.width = 32, .height = 16, .bits = 1, .photometric = MinIsWhite, .compression = COMPRESSION_CCITTFAX3}})},
        {"tiff", "lzw-predictor.tif",
         tiff({{.width = 16, .height = 12, .samples = 3, .photometric = Rgb, .compression = COMPRESSION_LZW, .predictor = 2}})},
        {"tiff", "packbits-strips.tif", tiff({{.width = 16, .height = 12, .compression = COMPRESSION_PACKBITS, .rowsPerStrip = 5}})},
        {"tiff", "deflate-tiles.tif",
         tiff({{.width = 20, .height = 18, .samples = 3, .photometric = Rgb, .compression = COMPRESSION_ADOBE_DEFLATE, .tiled = true}})},
        {"tiff", "separate-planes.tif",
         tiff({{.width = 16, .height = 12, .samples = 3, .photometric = Rgb, .rowsPerStrip = 5, .separatePlanes = true}})},
        {"tiff", "palette4.tif", tiff({{.width = 16, .height = 12, .bits = 4, .photometric = Palette}})},
        {"tiff", "grey16-big-endian.tif", tiff({{.width = 16, .height = 12, .bits = 16, .bigEndian = true}})},
        {"tiff", "ycbcr-subsampled.tif",
         tiff({{.width = 16, .height = 12, .samples = 3, .photometric = PHOTOMETRIC_YCBCR, .ycbcrSubsamplingX = 2, .ycbcrSubsamplingY = 2}})},
        {"tiff", "jpeg.tif", tiff({{.width = 16, .height = 16, .samples = 3, .photometric = Rgb, .compression = COMPRESSION_JPEG}})},
        {"tiff", "cmyk-alpha.tif",
         tiff({{.width = 16, .height = 12, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED, .extraAlpha = EXTRASAMPLE_UNASSALPHA + 1}})},
        {"tiff", "cielab.tif", tiff({{.width = 16, .height = 12, .samples = 3, .photometric = PHOTOMETRIC_CIELAB}})},
        {"tiff", "float.tif", tiff({{.width = 16, .height = 12, .bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP}})},
        {"tiff", "two-pages-profile.tif",
         tiff({{.width = 16, .height = 12, .samples = 3, .photometric = Rgb, .icc = rgbIccProfile()},
               {.width = 12, .height = 8, .bits = 1, .photometric = MinIsWhite, .compression = COMPRESSION_CCITTFAX4}})},

        {"bmp", "core1.bmp", bmp({.width = 16, .height = 12, .bits = 1, .headerSize = 12})},
        {"bmp", "palette4.bmp", bmp({.width = 16, .height = 12, .bits = 4})},
        {"bmp", "top-down8-short-palette.bmp", bmp({.width = 16, .height = 12, .bits = 8, .topDown = true, .colours = 20})},
        {"bmp", "rle8.bmp", bmp({.width = 16, .height = 12, .bits = 8, .compression = 1})},
        {"bmp", "rle4.bmp", bmp({.width = 16, .height = 12, .bits = 4, .compression = 2})},
        {"bmp", "bitfields16.bmp", bmp({.width = 16, .height = 12, .bits = 16, .compression = 3})},
        {"bmp", "rgb24.bmp", bmp({.width = 16, .height = 12})},
        {"bmp", "v5-alpha.bmp", bmp({.width = 16, .height = 12, .bits = 32, .compression = 3, .headerSize = 124, .alpha = true})},
        {"bmp", "alpha-bitfields.bmp", bmp({.width = 16, .height = 12, .bits = 32, .compression = 6})},
        {"bmp", "os2v2.bmp", bmp({.width = 16, .height = 12, .headerSize = 64})},
        {"bmp", "v5-profile.bmp", bmp({.width = 16, .height = 12, .headerSize = 124, .icc = rgbIccProfile()})},

        {"gif", "two-colours.gif", gif({.width = 16, .height = 12, .colours = 2})},
        {"gif", "sixteen-colours.gif", gif({.width = 16, .height = 12})},
        {"gif", "interlaced-transparent.gif", gif({.width = 16, .height = 12, .colours = 256, .transparentIndex = 3, .interlace = true})},
        {"gif", "local-table.gif", gif({.width = 16, .height = 12, .table = GifFixture::ColourTable::LocalOnly})},
        {"gif", "no-table.gif", gif({.width = 16, .height = 12, .table = GifFixture::ColourTable::None})},
        {"gif", "frame-off-screen.gif",
         gif({.width = 8, .height = 6, .screenWidth = 12, .screenHeight = 10, .left = 6, .top = 7})},
        {"gif", "code-size9.gif", gif({.width = 16, .height = 12, .colours = 32, .minimumCodeSize = 9})},
        {"gif", "indices-past-table.gif", gif({.width = 16, .height = 12, .colours = 4, .minimumCodeSize = 8, .indices = 40})},

        {"png", "short-palette.png", png({.width = 16, .height = 12, .colorType = 3, .paletteEntries = 5})},
        {"png", "palette4-interlaced-transparent.png",
         png({.width = 16, .height = 12, .colorType = 3, .bitDepth = 4, .interlace = true, .transparentColour = true, .transparentIndex = 2})},
        {"png", "rgba16-interlaced.png", png({.width = 16, .height = 12, .colorType = 6, .bitDepth = 16, .interlace = true})},
        {"png", "grey1.png", png({.width = 16, .height = 12, .colorType = 0, .bitDepth = 1})},
        {"png", "profile.png", png({.width = 16, .height = 12, .icc = rgbIccProfile()})},
    };
    // The same vector is returned on every call, so the reference stays valid for the program's
    // whole run.
    return table;
}

}  // namespace

// Exit status is 0 when every seed was written, 1 when creating a folder or writing a seed threw,
// and 2 on a wrong argument count.
int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted.
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        // Seeds are written in table order.
        for (const Seed& seed : seeds()) {
            // create_directories does nothing when the folder exists, so it runs for each seed
            // without a check; on failure it throws filesystem_error, which the catch below
            // reports.
            std::filesystem::create_directories(folder / seed.type);
            // For example, FOLDER=corpus and the first row give corpus/jpeg/baseline.jpg.
            seed.write((folder / seed.type / seed.name).string());
        }
    } catch (const std::exception& e) {
        // The first failure stops the run; seeds already written stay on disk.
        std::fprintf(stderr, "image_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
