// The check of a Group 4 page: the quick reader (faxscanread.h) against
// libtiff's decode of the same strip. Whole pages of every kind the reader
// meets (which it must find clean itself), and the same pages damaged all
// over their coded data, cut short, given trailing bytes, declared a pixel
// wider or narrower or a row longer than coded, or stored in the other bit
// order: the check that asks the reader first gives libtiff's own verdict
// on every one.
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <tiffio.h>

#include "pdfengine/image/faxscanread.h"
#include "pdfengine/image/tiffreadercache.h"
#include "support/tempdir.h"

using namespace pdfengine;
using tamvero::test::TempDir;

namespace faxscanread_cases {

using Picture = std::function<bool(int x, int y)>;  // black at (x, y)

int countReport(TIFF*, void* count, const char*, const char*, va_list)
{
    ++*static_cast<int*>(count);
    return 1;
}

TIFF* openCounting(const std::string& path, const char* mode, int& reports)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, countReport, &reports);
    TIFFOpenOptionsSetWarningHandlerExtR(options, countReport, &reports);
    TIFF* tif = TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// A page of `width` x `height` bilevel pixels in one Group 4 strip.
void setG4PageFields(TIFF* tif, int width, int height)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
}

// The picture coded as Group 4 by libtiff: the strip's bytes.
std::vector<std::uint8_t> encodeG4(const TempDir& dir, int width, int height, const Picture& black)
{
    const std::string path = dir.file("encoded.tif");
    int reports = 0;
    TIFF* tif = openCounting(path, "w", reports);
    setG4PageFields(tif, width, height);
    std::vector<std::uint8_t> row(std::size_t(width + 7) / 8);
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x)
            if (black(x, y))
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(tif);
    tif = openCounting(path, "r", reports);
    std::vector<std::uint8_t> strip(std::size_t(TIFFGetStrileByteCount(tif, 0)));
    TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
    TIFFClose(tif);
    return strip;
}

// A page holding `strip` as it is, declared `width` x `height`.
void writeG4Page(const std::string& path, int width, int height, std::vector<std::uint8_t> strip, int fillOrder)
{
    int reports = 0;
    TIFF* tif = openCounting(path, "w", reports);
    setG4PageFields(tif, width, height);
    TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
    if (fillOrder == FILLORDER_LSB2MSB)
        TIFFReverseBits(strip.data(), tmsize_t(strip.size()));
    TIFFWriteRawStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
    TIFFClose(tif);
}

// Whether every row decodes without a report: by the check (the quick
// reader first), and by libtiff alone drawing every row.
struct Verdicts {
    bool checked = false;
    bool libtiff = false;
};

Verdicts judge(const std::string& path)
{
    Verdicts v;
    int reports = 0;
    TIFF* tif = openCounting(path, "rm", reports);
    std::uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    reports = 0;
    v.checked = image::readEveryRow(tif, height, 1ull << 30) && reports == 0;
    TIFFClose(tif);

    reports = 0;
    tif = openCounting(path, "rm", reports);
    reports = 0;
    std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize64(tif)));
    bool read = true;
    for (std::uint32_t y = 0; y < height && read; ++y)
        read = TIFFReadScanline(tif, row.data(), y, 0) >= 0;
    v.libtiff = read && reports == 0;
    TIFFClose(tif);
    return v;
}

struct Page {
    const char* name;
    int width, height;
    Picture black;
};

// Lines of text: bands of glyph-like strokes, the same for a few rows.
bool text(int x, int y)
{
    const int band = y / 12, inBand = y % 12;
    return inBand > 2 && inBand < 10 && ((x * 7 + band * 13) % 23 < 5 + (inBand % 3)) && x % 41 != 0;
}

bool noise(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (h >> 15) % 10 < 3;
}

const Page g4Pages[] = {
    {"text", 301, 96, text},
    {"noise", 64, 48, noise},
    {"white", 100, 20, [](int, int) { return false; }},
    {"black", 100, 20, [](int, int) { return true; }},
    {"one pixel wide, alternating", 1, 31, [](int, int y) { return y % 3 == 0; }},
    {"edges: rows begin black, strokes end at the right edge", 70, 40,
     [](int x, int y) { return x < 2 + y % 3 || x >= 70 - (y % 4) || (x > 20 + y % 5 && x < 30 - y % 3); }},
    {"diagonals (vertical codes of every offset)", 90, 60,
     [](int x, int y) { return (x + y) % 17 < 3 || (x * 2 - y + 200) % 29 < 4 || (x * 3 + y) % 31 < 2; }},
    {"runs longer than 2560 (chained make-up codes)", 6000, 6,
     [](int x, int y) { return y % 2 ? x >= 2600 && x < 5800 : x < 3000 || x == 5999; }},
};

TEST(FaxScanRead, WholePagesAreFoundCleanByTheReaderItself)
{
    TempDir dir;
    for (const Page& page : g4Pages) {
        SCOPED_TRACE(page.name);
        const std::vector<std::uint8_t> strip = encodeG4(dir, page.width, page.height, page.black);
        EXPECT_EQ(image::readG4Rows(strip.data(), strip.size(), std::uint32_t(page.width), std::uint32_t(page.height)),
                  image::FaxReading::Clean);
        for (int fillOrder : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB}) {
            const std::string path = dir.file("page.tif");
            writeG4Page(path, page.width, page.height, strip, fillOrder);
            const Verdicts v = judge(path);
            EXPECT_TRUE(v.libtiff);
            EXPECT_TRUE(v.checked) << "fill order " << fillOrder;
        }
    }
}

TEST(FaxScanRead, DamagedPagesGetLibtiffsVerdict)
{
    TempDir dir;
    const std::string path = dir.file("damaged.tif");
    int cases = 0, damaged = 0;
    const auto expectSame = [&](const std::string& what, int width, int height, const std::vector<std::uint8_t>& strip) {
        writeG4Page(path, width, height, strip, FILLORDER_MSB2LSB);
        const Verdicts v = judge(path);
        EXPECT_EQ(v.checked, v.libtiff) << what;
        ++cases;
        damaged += !v.libtiff;
    };
    std::mt19937 random(7);
    for (const Page& page : g4Pages) {
        if (page.width > 1000)
            continue;
        const std::vector<std::uint8_t> strip = encodeG4(dir, page.width, page.height, page.black);
        const std::string name = page.name;
        for (std::size_t keep : {std::size_t(1), strip.size() / 3, strip.size() / 2, strip.size() - 3, strip.size() - 2,
                                 strip.size() - 1})
            expectSame(name + ", cut to " + std::to_string(keep) + " bytes", page.width, page.height,
                       std::vector<std::uint8_t>(strip.begin(), strip.begin() + std::ptrdiff_t(keep)));
        std::vector<std::uint8_t> trailing = strip;
        trailing.insert(trailing.end(), {0xff, 0x00, 0x5a});
        expectSame(name + ", trailing bytes", page.width, page.height, trailing);
        expectSame(name + ", a pixel wider than coded", page.width + 1, page.height, strip);
        if (page.width > 1)
            expectSame(name + ", a pixel narrower than coded", page.width - 1, page.height, strip);
        expectSame(name + ", a row more than coded", page.width, page.height + 1, strip);
        // A flipped bit in every byte of small strips, in 64 random places of
        // larger ones.
        const std::size_t flips = std::min<std::size_t>(strip.size(), 64);
        for (std::size_t i = 0; i < flips; ++i) {
            const std::size_t at = strip.size() <= 64 ? i : random() % strip.size();
            const int bit = int(random() % 8);
            std::vector<std::uint8_t> flipped = strip;
            flipped[at] ^= std::uint8_t(1 << bit);
            expectSame(name + ", bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped", page.width,
                       page.height, flipped);
        }
    }
    // The cases hold damage libtiff reports as well as damage it decodes
    // past silently.
    EXPECT_GT(damaged, cases / 4);
    EXPECT_LT(damaged, cases);
}

}  // namespace faxscanread_cases
