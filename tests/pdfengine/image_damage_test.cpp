// JPEG and JPEG 2000 streams go into the PDF as they are only where their
// own decoder reads them cleanly, in a layout every reader draws. Damaged
// JPEGs (codes no Huffman table holds, a scan naming a component the frame
// does not declare), JPEG 2000 that openjpeg reads only leniently, with
// subsampled components, YCbCr colour or a colour box without a profile are
// decoded and written losslessly instead, each with a warning line; the page
// is drawn by poppler, MuPDF and Ghostscript and compared with
// the picture the decoder recovers, or where no decoder here turns a layout
// into RGB, with the picture the fixture means. Where nothing decodes, the
// file is refused with its reason. The checks made ahead on other threads
// hand every load the verdict it would have made itself.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <openjpeg-2.5/openjpeg.h>

#include "imagefixtures.h"
#include "image_testsupport.h"
#include "pdfengine/image/checkahead.h"
#include "pdfengine/image/codedcheck.h"
#include "pdfengine/image/jpegdecoder.h"
#include "pdffixtures.h"
#include "text_testsupport.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// --- JPEG fixtures: libjpeg's files, damaged ----------------------------

// A run of one bits in the middle of the first scan's coded data (0xFF
// bytes, stuffed): no Huffman table holds an all-ones code of 16 bits.
std::string withBadHuffmanCodes(std::string bytes)
{
    const std::size_t sos = jpegScanStart(bytes, 0);
    const std::size_t data = sos + 2 + ((std::uint8_t(bytes[sos + 2]) << 8) | std::uint8_t(bytes[sos + 3]));
    std::size_t at = data + (bytes.size() - data) / 2;
    while (std::uint8_t(bytes[at - 1]) == 0xFF)
        ++at;
    for (int i = 0; i < 24; ++i)
        bytes.replace(at + std::size_t(i) * 2, 2, std::string("\xFF\x00", 2));
    return bytes;
}

// The last component selector of scan n changed to a component the frame
// does not declare.
std::string withUndeclaredScanComponent(std::string bytes, int n)
{
    const std::size_t sos = jpegScanStart(bytes, n);
    const int components = std::uint8_t(bytes[sos + 4]);
    bytes[sos + 5 + std::size_t(components - 1) * 2] = 9;
    return bytes;
}

// The file's first n scans, ended where the next one began: the picture
// libjpeg recovers of a file whose scan n it cannot read.
std::string firstScans(const std::string& bytes, int n)
{
    return bytes.substr(0, jpegScanStart(bytes, n)) + "\xFF\xD9";
}

RgbImage libjpegPicture(const std::string& bytes)
{
    std::string message;
    RgbImage picture = decodeWithLibjpeg(bytes, message);
    EXPECT_FALSE(picture.pixels.empty()) << "libjpeg refuses the reference: " << message;
    return picture;
}

// --- JPEG 2000 fixtures: openjpeg's files of any component layout --------

struct J2kComponent {
    int dx = 1, dy = 1;
    int precision = 8;
    std::function<int(int x, int y)> sample;  // at the component's own grid
    bool alpha = false;
};

void writeJ2k(const std::string& path, bool codestream, OPJ_COLOR_SPACE space, int width, int height,
              const std::vector<J2kComponent>& components)
{
    std::vector<opj_image_cmptparm_t> parms(components.size());
    for (std::size_t k = 0; k < components.size(); ++k) {
        std::memset(&parms[k], 0, sizeof parms[k]);
        parms[k].dx = OPJ_UINT32(components[k].dx);
        parms[k].dy = OPJ_UINT32(components[k].dy);
        parms[k].w = OPJ_UINT32((width + components[k].dx - 1) / components[k].dx);
        parms[k].h = OPJ_UINT32((height + components[k].dy - 1) / components[k].dy);
        parms[k].prec = OPJ_UINT32(components[k].precision);
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components.size()), parms.data(), space);
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (std::size_t k = 0; k < components.size(); ++k) {
        opj_image_comp_t& c = image->comps[k];
        c.alpha = components[k].alpha ? 1 : 0;
        for (OPJ_UINT32 y = 0; y < c.h; ++y)
            for (OPJ_UINT32 x = 0; x < c.w; ++x)
                c.data[y * c.w + x] = components[k].sample(int(x), int(y));
    }
    writeLosslessJpeg2000(path, image, codestream);
}

// A YCbCr picture, its chroma subsampled by dx x dy: luma of the pattern,
// chroma of its own block pattern around the middle of the range, at
// `precision` bits. Answers the RGB picture it means (ITU-R BT.601, full
// range), at 8 bits.
RgbImage writeSubsampledYcc(const std::string& path, bool codestream, int dx, int dy, int precision)
{
    const int width = 40, height = 30, shift = precision - 8;
    const auto luma = [](int x, int y) { return 40 + (x * 5 + y * 3) % 170; };
    const auto chroma = [](int x, int y, int k) { return 128 + ((x * 11 + y * 7 + k * 29) % 61) - 30; };
    std::vector<J2kComponent> components = {
        {1, 1, precision, [=](int x, int y) { return luma(x, y) << shift; }},
        {dx, dy, precision, [=](int x, int y) { return chroma(x, y, 1) << shift; }},
        {dx, dy, precision, [=](int x, int y) { return chroma(x, y, 2) << shift; }},
    };
    writeJ2k(path, codestream, OPJ_CLRSPC_SYCC, width, height, components);
    RgbImage picture = blankImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double l = luma(x, y), cb = chroma(x / dx, y / dy, 1) - 128, cr = chroma(x / dx, y / dy, 2) - 128;
            const double rgb[3] = {l + 1.402 * cr, l - 0.344136 * cb - 0.714136 * cr, l + 1.772 * cb};
            for (int k = 0; k < 3; ++k)
                picture.at(x, y)[k] = std::uint8_t(std::clamp(rgb[k] + 0.5, 0.0, 255.0));
        }
    return picture;
}

// A four-component JP2 file whose colour box holds an ICC method with a
// profile of no bytes. Decoders read four components without a usable
// colour as RGB and alpha: answers that picture, over white.
RgbImage writeFourComponentsWithEmptyProfile(const std::string& path)
{
    const int width = 32, height = 24;
    const auto rgb = [](int x, int y, int k) { return std::array<int, 3> {173, 216, 230}[std::size_t(k)] - (x + y) % 40; };
    const auto alpha = [](int x, int y) { return 255 - (x * 3 + y) % 90; };
    std::vector<J2kComponent> components;
    for (int k = 0; k < 3; ++k)
        components.push_back({1, 1, 8, [=](int x, int y) { return rgb(x, y, k); }});
    components.push_back({1, 1, 8, alpha});
    writeJ2k(path, false, OPJ_CLRSPC_SRGB, width, height, components);
    std::string bytes = readFile(path);
    const std::size_t colr = bytes.find("colr");
    const std::size_t jp2h = bytes.find("jp2h");
    if (colr == std::string::npos || jp2h == std::string::npos)
        throw std::runtime_error("no colour box");
    // colr: length 15, method 1 and an enumerated space; now length 11,
    // method 2 and no profile. The header box shrinks by 4 bytes.
    bytes.replace(colr - 4, 15, std::string("\x00\x00\x00\x0B" "colr\x02\x00\x00", 11));
    bytes[jp2h - 1] = char(std::uint8_t(bytes[jp2h - 1]) - 4);
    writeFile(path, bytes);
    RgbImage picture = blankImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                picture.at(x, y)[k] = std::uint8_t((rgb(x, y, k) * alpha(x, y) + 255 * (255 - alpha(x, y)) + 127) / 255);
    return picture;
}

// An RGB codestream whose green is of 16 bits, red and blue of 8: no image
// dictionary names its depth. Answers its picture at 8 bits.
RgbImage writeMixedDepths(const std::string& path)
{
    const int width = 32, height = 24;
    const auto eight = [](int x, int y, int k) { return (x * 7 + y * 5 + k * 90) % 256; };
    const auto sixteen = [](int x, int y) { return (x * 2003 + y * 1511) % 65536; };
    writeJ2k(path, true, OPJ_CLRSPC_SRGB, width, height,
             {{1, 1, 8, [=](int x, int y) { return eight(x, y, 0); }}, {1, 1, 16, sixteen},
              {1, 1, 8, [=](int x, int y) { return eight(x, y, 2); }}});
    RgbImage picture = blankImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            picture.at(x, y)[0] = std::uint8_t(eight(x, y, 0));
            picture.at(x, y)[1] = std::uint8_t((sixteen(x, y) * 255 + 32767) / 65535);
            picture.at(x, y)[2] = std::uint8_t(eight(x, y, 2));
        }
    return picture;
}

// A codestream whose tile data lost bytes from its middle while its
// tile-part length and end marker stayed: openjpeg decodes it only
// leniently. Answers openjpeg's picture of it.
RgbImage writeJ2kWithHoleInTileData(const std::string& path)
{
    Jp2Fixture f;
    f.codestreamOnly = true;
    f.width = 64;
    f.height = 64;
    writeJp2(path, f);
    std::string bytes = readFile(path);
    const std::size_t sod = bytes.find("\xFF\x93");
    if (sod == std::string::npos)
        throw std::runtime_error("no tile data");
    bytes.erase(sod + 2 + (bytes.size() - sod) / 2, (bytes.size() - sod) / 4);
    writeFile(path, bytes);
    RgbImage picture = decodeWithOpenjpeg(path, true);
    EXPECT_FALSE(picture.pixels.empty()) << "openjpeg refuses the fixture even leniently";
    return picture;
}

bool allWhite(const RgbImage& image)
{
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint8_t v) { return v == 255; });
}

// --- Pages drawn ---------------------------------------------------------

struct DamageCase {
    const char* name;
    const char* file;             // its extension names the type a build asks for
    std::function<RgbImage(const std::string& path)> make;  // writes the file, answers its picture
    const char* warning;          // a part of the load's warning line
    int bitsPerComponent;         // of the Flate data written
    int tolerance;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<DamageCase>& damageCases()
{
    static const std::vector<DamageCase> table = {
        {"JpegBadHuffmanCodes", "a.jpg", [](auto& p) {
             const std::string bytes = withBadHuffmanCodes(jpegBytes({.width = 96, .height = 64}));
             writeFile(p, bytes);
             return libjpegPicture(bytes); },
         "damaged JPEG data, drawn as libjpeg decodes it (libjpeg: Corrupt JPEG data: bad Huffman code)", 8, 0},
        {"JpegProgressiveBadHuffmanCodes", "a.jpg", [](auto& p) {
             const std::string bytes = withBadHuffmanCodes(jpegBytes({.width = 96, .height = 64, .progressive = true}));
             writeFile(p, bytes);
             return libjpegPicture(bytes); },
         "bad Huffman code", 8, 0},
        {"JpegProgressiveScanOfUndeclaredComponent", "a.jpg", [](auto& p) {
             const std::string bytes = jpegBytes({.width = 96, .height = 64, .progressive = true});
             writeFile(p, withUndeclaredScanComponent(bytes, 3));
             return libjpegPicture(firstScans(bytes, 3)); },
         "damaged JPEG data, drawn from its first 3 scans (libjpeg: Invalid component ID 9 in SOS)", 8, 0},
        {"J2kSubsampled420", "a.j2k", [](auto& p) { return writeSubsampledYcc(p, true, 2, 2, 8); },
         "PDF readers do not all draw components of different sizes", 8, 2},
        {"Jp2Sycc422", "a.jp2", [](auto& p) { return writeSubsampledYcc(p, false, 2, 1, 8); },
         "PDF readers do not all draw components of different sizes", 8, 2},
        {"Jp2Sycc420TwelveBits", "a.jp2", [](auto& p) { return writeSubsampledYcc(p, false, 2, 2, 12); },
         "components of different sizes", 16, 2},
        {"Jp2FourComponentsEmptyProfile", "a.jp2", writeFourComponentsWithEmptyProfile,
         "JPEG 2000 colour box without a profile", 8, 1},
        {"J2kMixedDepths", "a.j2k", writeMixedDepths, "PDF readers do not all draw components of different depths", 16, 1},
        {"J2kTileDataWithAHole", "a.j2k", writeJ2kWithHoleInTileData,
         "damaged or cut short JPEG 2000 data, drawn as far as it goes (openjpeg: ", 8, 1},
    };
    return table;
}

class DamagedImages : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedImages, DecodedWithTheirLineAndDrawnByEveryReader)
{
    const DamageCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(c.file);
    const RgbImage expected = c.make(path);
    ASSERT_FALSE(expected.pixels.empty());
    ASSERT_FALSE(allWhite(expected));

    DrawnPage drawn = expectPageShows(path, dir, expected, c.tolerance, c.warning);
    ASSERT_TRUE(drawn.image.isStream());
    EXPECT_TRUE(drawn.image.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
    EXPECT_EQ(drawn.image.getDict().getKey("/BitsPerComponent").getIntValue(), c.bitsPerComponent);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedImages, ::testing::ValuesIn(damageCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// --- Refused -------------------------------------------------------------

// Where the decoder recovers nothing, the file is refused with its reason,
// never written as it is for readers to draw blank.
TEST(DamagedImages, FilesNothingDecodesAreRefusedWithTheirReason)
{
    TempDir dir;
    struct Refused {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Refused cases[] = {
        {"baseline scan of an undeclared component", "a.jpg",
         [](auto& p) { writeFile(p, withUndeclaredScanComponent(jpegBytes({}), 0)); },
         "damaged JPEG data: Invalid component ID 9 in SOS"},
        {"arithmetic conditioning of a table that cannot be", "a.jpg",
         [](auto& p) {
             std::string bytes = jpegBytes({});
             writeFile(p, bytes.insert(jpegScanStart(bytes, 0), std::string("\xFF\xCC\x00\x04\x28\x01", 6)));
         },
         "damaged JPEG data: Bogus DAC index 40"},
        {"codestream of 40 decomposition levels", "a.j2k",
         [](auto& p) {
             writeJp2(p, {.codestreamOnly = true});
             std::string bytes = readFile(p);
             // COD: marker, length, Scod, progression, layers (2), MCT, then the levels.
             const std::size_t cod = bytes.find("\xFF\x52");
             ASSERT_NE(cod, std::string::npos);
             bytes[cod + 9] = 40;
             writeFile(p, bytes);
         },
         "damaged JPEG 2000 image data (openjpeg: "},
        // Judged from the header before any decode: openjpeg's bookkeeping
        // of 65 025 empty tiles alone takes half a gigabyte and 20 s.
        {"codestream whose bytes cannot hold its tiles", "a.j2k",
         [](auto& p) {
             writeJp2(p, {.width = 255, .height = 255, .components = 1, .codestreamOnly = true});
             std::string bytes = readFile(p);
             const std::size_t siz = bytes.find("\xFF\x51"), tile = bytes.find("\xFF\x90");
             ASSERT_NE(siz, std::string::npos);
             ASSERT_NE(tile, std::string::npos);
             // SIZ: marker, length, capabilities, grid size and offset, then the tile size.
             bytes.replace(siz + 22, 8, std::string("\0\0\0\x01\0\0\0\x01", 8));  // tiles of 1 x 1
             writeFile(p, bytes.substr(0, tile) + "\xFF\xD9");
         },
         "bytes declare 65 025 tiles, room for at most "},
        {"picture larger than one decode may hold", "a.jp2",
         [](auto& p) {
             writeJp2(p, {});
             std::string bytes = readFile(p);
             const std::size_t ihdr = bytes.find("ihdr"), siz = bytes.find("\xFF\x51");
             ASSERT_NE(siz, std::string::npos);
             const std::string side("\0\0\x3E\x80", 4);  // 16 000
             bytes.replace(ihdr + 4, 8, side + side);
             bytes.replace(siz + 6, 8, side + side);
             bytes.replace(siz + 22, 8, side + side);
             writeFile(p, bytes);
         },
         "JPEG 2000 image too large to decode: it needs about 2 929 MB, more than the 1 024 MB allowed"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.file);
        c.make(path);
        test::ImageDocument doc;
        EXPECT_EQ(doc.load(typeByName(path), path), -1);
        EXPECT_NE(doc.context().errmsg().find(c.reason), std::string::npos) << doc.context().errmsg();
    }
}

// --- The work budget -----------------------------------------------------

// Scans that would read the picture's blocks more often than any real file
// does are left unread, by the check and by the decode, whatever their
// number: the picture of the scans before them is written, under a line that
// names the budget. A legal progressive file of 128 scans, each over all the
// blocks of a grey picture, goes past it: at 1200 x 1200 the budget of real
// files (12 readings of each block), at 512 x 512 the least work any picture
// may spend (64 readings of its 4096 blocks).
TEST(DamagedImages, JpegScansPastTheWorkBudgetAreLeftUnread)
{
    const struct {
        int size;
        int readings;
        int fewestScans, mostScans;
    } cases[] = {
        {1200, image::JpegBlockReadsPerBlock, 8, image::JpegBlockReadsPerBlock},
        {512, 64, 32, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const std::string path = dir.file("a.jpg");
        const std::string bytes =
            jpegBytes({.width = c.size, .height = c.size, .components = 1, .scanPerCoefficient = true});
        writeFile(path, bytes);
        const std::string budget = "JPEG scans past the work of reading each block " + std::to_string(c.readings) + " times";

        image::FileIdentity identity;
        const auto verdict = image::checkImageFile(path, image::ImageLimits {}, identity);
        ASSERT_TRUE(verdict.has_value());
        EXPECT_FALSE(verdict->passable);
        EXPECT_EQ(verdict->damage, budget);

        test::ImageDocument doc;
        ASSERT_GE(doc.load("jpeg", path), 0) << doc.context().errmsg();
        const std::string line = doc.context().imageLoadWarning();
        const std::string drawn = budget + ": drawn from its first ";
        ASSERT_EQ(line.rfind(drawn, 0), 0u) << line;
        const int scans = std::stoi(line.substr(drawn.size()));
        EXPECT_GE(scans, c.fewestScans);
        EXPECT_LT(scans, c.mostScans);
        if (c.size <= 512)
            expectPageShows(path, dir, libjpegPicture(bytes.substr(0, jpegScanStart(bytes, scans)) + "\xFF\xD9"), 0,
                            line.c_str());
    }
}

// --- The checks ----------------------------------------------------------

// The check reads every scan: a whole file is passable, damage anywhere is
// named in the decoder's words; a stream whose header holds stray bytes that
// the PDF leaves out is passable, one with bytes between its last scan and
// its end marker is not.
TEST(ImageChecks, JpegCheckReadsEveryScanOfTheStreamAsWritten)
{
    TempDir dir;
    const std::string whole = jpegBytes({.width = 64, .height = 48, .progressive = true});
    std::string strayInHeader = whole;
    strayInHeader.insert(strayInHeader.find("\xFF\xDB"), std::string("\x12\x34\x00", 3));
    std::string strayBeforeEnd = whole;
    // More than the entropy decoder reads ahead.
    strayBeforeEnd.insert(strayBeforeEnd.size() - 2, std::string(64, 'x'));
    const struct {
        const char* name;
        std::string bytes;
        bool passable;
        const char* damage;
    } cases[] = {
        {"whole", whole, true, ""},
        {"stray bytes in the header", strayInHeader, true, ""},
        {"stray bytes before the end", strayBeforeEnd, false, "extraneous bytes before marker 0xd9"},
        {"bad codes in the first scan", withBadHuffmanCodes(whole), false, "bad Huffman code"},
        {"a scan of an undeclared component", withUndeclaredScanComponent(whole, 5), false, "Invalid component ID 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("a.jpg"), c.bytes);
        image::FileIdentity identity;
        const auto verdict = image::checkImageFile(dir.file("a.jpg"), image::ImageLimits {}, identity);
        ASSERT_TRUE(verdict.has_value());
        EXPECT_EQ(verdict->passable, c.passable) << verdict->damage;
        EXPECT_NE(verdict->damage.find(c.damage), std::string::npos) << verdict->damage;
        EXPECT_EQ(identity.size, c.bytes.size());
    }
    writeFile(dir.file("a.png"), "\x89PNG\r\n\x1A\n");
    image::FileIdentity identity;
    EXPECT_FALSE(image::checkImageFile(dir.file("a.png"), image::ImageLimits {}, identity).has_value());
}

// Checked ahead on worker threads or by the load itself, every file gets
// the verdict of the file it loads: a file replaced after its check is
// checked again, and the document is the same as without the checks.
TEST(ImageChecks, ChecksAheadHandEachLoadTheVerdictOfItsOwnFile)
{
    TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    for (int i = 0; i < 12; ++i) {
        JpegFixture f {.width = 48 + i, .height = 32, .progressive = i % 2 == 1};
        std::string bytes = jpegBytes(f);
        if (i % 3 == 2)
            bytes = withBadHuffmanCodes(bytes);
        paths.push_back(dir.file("f" + std::to_string(i) + ".jpg"));
        contents.push_back(bytes);
        writeFile(paths.back(), bytes);
    }
    paths.push_back(paths[0]);  // a file that comes twice
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        auto ahead = std::make_shared<image::CheckAhead>(paths, workers, 2);
        // Replaced while the checks run: its verdict, if made already, is
        // of the old file.
        writeFile(paths[4], withBadHuffmanCodes(contents[4]) + "more");
        test::ImageDocument checked;
        checked.context().setImageChecks(ahead);
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            test::ImageDocument alone;
            const int handle = checked.load("jpeg", path);
            ASSERT_GE(handle, 0) << checked.context().errmsg();
            ASSERT_GE(alone.load("jpeg", path), 0);
            EXPECT_EQ(checked.context().imageLoadWarning(), alone.context().imageLoadWarning());
            checked.context().closeImage(handle);
        }
        writeFile(paths[4], contents[4]);
        image::FileIdentity identity;
        EXPECT_FALSE(ahead->take(identity).has_value()) << "a file not in the list";
    }
}

}  // namespace
