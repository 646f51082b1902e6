// TIFF sources: counting directories of generated multipage files, the
// old-style JPEG flag, the rewrite into a JPEG TIFF and the temporary copy
// that never outlives its source's turn. (libtiff cannot write old-style
// JPEG, so the copy is exercised on other compressions and layouts, and the
// flag on a directory whose Compression tag says 6.)
#include "engine/tiffsource.h"
#include "support/isolatedxdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/stat.h>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;

// The fields are in the order that the aggregate initialisers below depend on: width, height,
// compression, tiled, planar, pageNumber, reduced. The defaults give a 16 x 12 uncompressed page
// in strips with contiguous samples.
struct PageSpec {
    uint32_t width = 16, height = 12;
    uint16_t compression = COMPRESSION_NONE;
    bool tiled = false;
    uint16_t planar = PLANARCONFIG_CONTIG;
    bool pageNumber = false;
    bool reduced = false;  // a reduced-resolution copy of another image (a thumbnail)
};

// Writes an RGB multipage TIFF; every page is a gradient.
void writeTiff(const QString& path, const std::vector<PageSpec>& pages)
{
    // Inside this void helper, a failed ASSERT returns only from the helper, not from the calling
    // test.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tif, nullptr);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const PageSpec& s = pages[p];
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
        // FILETYPE_REDUCEDIMAGE sets bit 0 of NewSubfileType. That bit is what the
        // reduced-resolution test relies on to mark a directory as no page.
        if (s.reduced)
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        // PageNumber holds the page's 0-based position and the total number of pages.
        if (s.pageNumber)
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(p), uint16_t(pages.size()));
        // Separate planes hold one sample per pixel each, in three passes. Contiguous data holds
        // all three samples in one pass, so a row is width x 3 bytes.
        const int planes = s.planar == PLANARCONFIG_SEPARATE ? 3 : 1;
        const int perPixel = 3 / planes;
        // Tiles are 16 x 16. A 33-pixel-wide page needs three tile columns, and the last one is
        // mostly past the edge. Every tile of every plane is written from one buffer filled with
        // 0x80.
        if (s.tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            std::vector<unsigned char> tile(std::size_t(TIFFTileSize(tif)), 0x80);
            for (int plane = 0; plane < planes; ++plane)
                for (uint32_t y = 0; y < s.height; y += 16)
                    for (uint32_t x = 0; x < s.width; x += 16)
                        ASSERT_GE(TIFFWriteTile(tif, tile.data(), x, y, 0, uint16_t(plane)), 0);
        } else {
            // Strips are 4 rows high. Byte i of row y is (i + 7y) & 0xFF; for example, byte 3 of
            // row 2 is 17.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
            std::vector<unsigned char> row(std::size_t(s.width) * std::size_t(perPixel));
            for (int plane = 0; plane < planes; ++plane)
                for (uint32_t y = 0; y < s.height; ++y) {
                    for (std::size_t i = 0; i < row.size(); ++i)
                        row[i] = static_cast<unsigned char>((i + y * 7) & 0xFF);
                    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, uint16_t(plane)), 1);
                }
        }
        // Each page's directory is closed before the next page's tags are set.
        ASSERT_TRUE(TIFFWriteDirectory(tif));
    }
    TIFFClose(tif);
}

// Marks a directory's Compression as 6 (old-style JPEG) in place: libtiff
// cannot write such data, and the flag is what counting looks at (the data
// stays readable as it was).
void markOldStyleJpeg(const QString& path, int directory)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r+");
    ASSERT_NE(tif, nullptr);
    // The directory index counts from 0, as TIFFSetDirectory does, so 1 is the second page.
    ASSERT_TRUE(TIFFSetDirectory(tif, tdir_t(directory)));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(6));
    TIFFRewriteDirectory(tif);
    TIFFClose(tif);
}

class TIFFSourceTest : public tamvero::test::IsolatedXdgTest {
protected:
    QString file(const QString& name) const { return root() + u"/"_s + name; }
};

TEST_F(TIFFSourceTest, CountsDirectoriesAndRefusesWhatIsNoTiff)
{
    writeTiff(file(u"three.tif"_s), {{}, {}, {}});
    TIFFSourceInfo info;
    // CountTIFFPages returns 1 on success and fills in the page count and the compression code.
    // Compression 1 is libtiff's COMPRESSION_NONE.
    EXPECT_EQ(CountTIFFPages(file(u"three.tif"_s), info), 1);
    EXPECT_EQ(info.pageCount, 3);
    EXPECT_EQ(info.compression, 1);

    tamvero::test::writeFile(file(u"fake.tif"_s), "not a tiff at all");
    // Content that is not TIFF returns 0 and sets the compression to -1. A missing path and a
    // folder named like a TIFF also return 0.
    EXPECT_EQ(CountTIFFPages(file(u"fake.tif"_s), info), 0);
    EXPECT_EQ(info.compression, -1);
    EXPECT_EQ(CountTIFFPages(file(u"missing.tif"_s), info), 0);
    QDir(root()).mkpath(u"folder.tif"_s);
    EXPECT_EQ(CountTIFFPages(file(u"folder.tif"_s), info), 0);
}

TEST_F(TIFFSourceTest, OldStyleJpegIsFlaggedWhenAnyDirectorySaysSo)
{
    writeTiff(file(u"mixed.tif"_s), {{}, {}});
    markOldStyleJpeg(file(u"mixed.tif"_s), 1);
    TIFFSourceInfo info;
    // Only the second of the two directories is marked, yet the reported compression is 6: one
    // old-style directory is enough to raise the flag.
    ASSERT_EQ(CountTIFFPages(file(u"mixed.tif"_s), info), 1);
    EXPECT_EQ(info.pageCount, 2);
    EXPECT_EQ(info.compression, 6);
}

// Thumbnails and the smaller levels of a pyramid (NewSubfileType bit 0) are
// no pages: they are not counted, their compression does not ask for a
// rewrite, and a rewrite leaves them out, so that the copy's directories are
// the pages one to one.
TEST_F(TIFFSourceTest, ReducedResolutionCopiesAreNoPages)
{
    PageSpec thumbnail;
    thumbnail.width = 8;
    thumbnail.height = 6;
    thumbnail.reduced = true;
    PageSpec second;
    second.width = 20;
    // The directories are page, thumbnail, 20-wide page, thumbnail. Only the last thumbnail is
    // marked as old-style JPEG, so the count is 2 and the compression stays 1.
    writeTiff(file(u"pyramid.tif"_s), {{}, thumbnail, second, thumbnail});
    markOldStyleJpeg(file(u"pyramid.tif"_s), 3);
    TIFFSourceInfo info;
    ASSERT_EQ(CountTIFFPages(file(u"pyramid.tif"_s), info), 1);
    EXPECT_EQ(info.pageCount, 2);
    EXPECT_EQ(info.compression, 1);

    // The rewrite runs even though the compression is 1. Its output holds only the two pages,
    // whose widths are 16 and 20.
    ASSERT_EQ(RewriteOldJPEGTIFF(file(u"pyramid.tif"_s), file(u"out.tif"_s), info), 1);
    TIFF* tif = TIFFOpen(QFile::encodeName(file(u"out.tif"_s)).constData(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint32_t> widths;
    do {
        uint32_t width = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        widths.push_back(width);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    EXPECT_EQ(widths, (std::vector<uint32_t>{16, 20}));

    // A file of thumbnails only: each is a page.
    writeTiff(file(u"thumbs.tif"_s), {thumbnail, thumbnail, thumbnail});
    // Reduced copies are dropped only when full pages sit next to them. A file made only of
    // thumbnails counts all 3.
    ASSERT_EQ(CountTIFFPages(file(u"thumbs.tif"_s), info), 1);
    EXPECT_EQ(info.pageCount, 3);
}

TEST_F(TIFFSourceTest, RewriteCopiesEveryLayoutToJpegPages)
{
    // The pages cover strips and tiles, contiguous and separate planes, and four compressions.
    // Only the first two carry PageNumber.
    const std::vector<PageSpec> pages = {
        {16, 12, COMPRESSION_NONE, false, PLANARCONFIG_CONTIG, true},
        {33, 20, COMPRESSION_LZW, true, PLANARCONFIG_CONTIG, true},       // tiled, ragged edge
        {20, 9, COMPRESSION_ADOBE_DEFLATE, false, PLANARCONFIG_SEPARATE, false},
        {32, 32, COMPRESSION_PACKBITS, true, PLANARCONFIG_SEPARATE, false},
    };
    writeTiff(file(u"layouts.tif"_s), pages);
    TIFFSourceInfo info;
    ASSERT_EQ(CountTIFFPages(file(u"layouts.tif"_s), info), 1);
    std::vector<std::pair<int, int>> seen;
    const int result = RewriteOldJPEGTIFF(file(u"layouts.tif"_s), file(u"out.tif"_s), info,
                                          [&](int copied, int count) {
                                              seen.emplace_back(copied, count);
                                              return true;
                                          });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(seen.front(), std::make_pair(0, 4));
    EXPECT_EQ(seen.back(), std::make_pair(5, 4));  // the end state: beyond the count

    TIFF* tif = TIFFOpen(QFile::encodeName(file(u"out.tif"_s)).constData(), "r");
    ASSERT_NE(tif, nullptr);
    int index = 0;
    do {
        uint32_t width = 0, height = 0;
        uint16_t compression = 0, photometric = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        EXPECT_EQ(width, pages[std::size_t(index)].width);
        EXPECT_EQ(height, pages[std::size_t(index)].height);
        // Every output directory is JPEG in YCbCr with the source page's size, whatever the source
        // layout was.
        EXPECT_EQ(compression, COMPRESSION_JPEG);
        EXPECT_EQ(photometric, PHOTOMETRIC_YCBCR);
        std::vector<uint32_t> raster(std::size_t(width) * height);
        EXPECT_TRUE(TIFFReadRGBAImage(tif, width, height, raster.data(), 0));  // decodes
        ++index;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    EXPECT_EQ(index, 4);
}

// A page whose data libtiff decodes only past damage is copied as decoded,
// and named with the damage: the copy itself reads whole.
TEST_F(TIFFSourceTest, RewriteNamesThePagesItDecodedPastDamage)
{
    // Three LZW pages of 48 x 16 in 4-row strips.
    const PageSpec lzw {48, 16, COMPRESSION_LZW};
    writeTiff(file(u"damaged.tif"_s), {lzw, lzw, lzw});
    // The first strip of the second page overwritten with bytes that no LZW
    // code table holds.
    std::uint64_t strip = 0;
    {
        TIFF* tif = TIFFOpen(QFile::encodeName(file(u"damaged.tif"_s)).constData(), "r");
        ASSERT_NE(tif, nullptr);
        ASSERT_TRUE(TIFFSetDirectory(tif, 1));
        // The file offset of strip 0 in directory 1, which is the second page.
        strip = TIFFGetStrileOffset(tif, 0);
        TIFFClose(tif);
    }
    QFile f(file(u"damaged.tif"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Eight 0xFF bytes are written from 2 bytes into that strip, over its LZW data.
    ASSERT_TRUE(f.seek(qint64(strip) + 2));
    f.write(QByteArray(8, '\xFF'));
    f.close();

    TIFFSourceInfo info;
    ASSERT_EQ(CountTIFFPages(file(u"damaged.tif"_s), info), 1);
    std::vector<EngineWarning> damage;
    // The rewrite still succeeds. It reports one warning, for the 1-based page 2. Only the fixed
    // start of the text is checked; libtiff's own message follows the "(libtiff: " prefix.
    ASSERT_EQ(RewriteOldJPEGTIFF(file(u"damaged.tif"_s), file(u"out.tif"_s), info, {}, &damage), 1);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].page, 2);
    EXPECT_EQ(damage[0].text.rfind("damaged TIFF image data, drawn as libtiff decodes it (libtiff: ", 0), 0u)
        << damage[0].text;
}

TEST_F(TIFFSourceTest, RewriteFailuresLeaveNoOutput)
{
    TIFFSourceInfo info{1, 6};
    // A missing source gives -3 and creates no output file.
    EXPECT_EQ(RewriteOldJPEGTIFF(file(u"missing.tif"_s), file(u"out.tif"_s), info), -3);
    EXPECT_FALSE(QFileInfo::exists(file(u"out.tif"_s)));
    writeTiff(file(u"one.tif"_s), {{}});
    // A destination folder that does not exist gives -2.
    EXPECT_EQ(RewriteOldJPEGTIFF(file(u"one.tif"_s), file(u"no/such/folder/out.tif"_s), info), -2);
    // A stop before the first page: success without an output.
    EXPECT_EQ(RewriteOldJPEGTIFF(file(u"one.tif"_s), file(u"out.tif"_s), info,
                                 [](int, int) { return false; }),
              1);
    EXPECT_FALSE(QFileInfo::exists(file(u"out.tif"_s)));
}

TEST_F(TIFFSourceTest, TemporaryCopyIsPrivateNeverReplacesAFileAndIsRemoved)
{
    // The folder for temporary copies lies under the isolated data home and is readable only by
    // its owner (mode 0700).
    const QString folder = temporaryCopyFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(dataHome()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A file already named scan.tif is placed in the folder first. The copy must not take that
    // name or overwrite it.
    tamvero::test::writeFile(folder + u"/scan.tif"_s, "someone's file");
    QString made;
    {
        TemporaryTIFFCopy copy;
        // create() picks a new path in the folder for a file with mode 0600. Leaving the scope
        // destroys the copy, which removes its file, while the file that was there before keeps
        // its content.
        ASSERT_TRUE(copy.create(u"scan.tif"_s));
        made = copy.path();
        EXPECT_NE(made, folder + u"/scan.tif"_s);
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_EQ(tamvero::test::readFile(folder + u"/scan.tif"_s), QByteArray("someone's file"));
}

TEST_F(TIFFSourceTest, PrepareKeepsOrdinaryAndSinglePageSourcesAndFallsBackOnFailure)
{
    writeTiff(file(u"plain.tif"_s), {{}, {}});
    TemporaryTIFFCopy copy;
    // An uncompressed two-page source is counted and loaded from its own path. No temporary copy
    // is made, so the copy's path stays empty.
    PreparedTIFFSource prepared = PrepareTIFFSource(file(u"plain.tif"_s), u"plain.tif"_s, copy);
    EXPECT_TRUE(prepared.counted);
    EXPECT_EQ(prepared.info.pageCount, 2);
    EXPECT_EQ(prepared.loadPath, file(u"plain.tif"_s));
    EXPECT_FALSE(prepared.temporary);
    EXPECT_TRUE(copy.path().isEmpty());

    tamvero::test::writeFile(file(u"broken.tif"_s), "II*\0garbage");
    // A file with a TIFF byte-order header and garbage after it cannot be counted. It falls back
    // to loading from its own path and leaves no file in the temporary folder.
    prepared = PrepareTIFFSource(file(u"broken.tif"_s), u"broken.tif"_s, copy);
    EXPECT_FALSE(prepared.counted);
    EXPECT_EQ(prepared.loadPath, file(u"broken.tif"_s));
    EXPECT_TRUE(QDir(temporaryCopyFolder()).entryList(QDir::Files).isEmpty());
}

}  // namespace

namespace {

TEST_F(TIFFSourceTest, MultipageOldStyleSourceIsLoadedFromATemporaryCopyThatIsRemoved)
{
    writeTiff(file(u"old.tif"_s), {{}, {}});
    markOldStyleJpeg(file(u"old.tif"_s), 1);
    QString temporary;
    {
        TemporaryTIFFCopy copy;
        // A two-page source with an old-style JPEG directory is counted with compression 6. It is
        // loaded from a temporary copy in the temporary folder, and that copy counts as
        // uncompressed.
        const PreparedTIFFSource prepared = PrepareTIFFSource(file(u"old.tif"_s), u"old.tif"_s, copy);
        ASSERT_TRUE(prepared.counted);
        EXPECT_EQ(prepared.info.compression, 6);
        ASSERT_TRUE(prepared.temporary);
        temporary = prepared.loadPath;
        EXPECT_TRUE(temporary.startsWith(temporaryCopyFolder()));
        TIFFSourceInfo copied;
        EXPECT_EQ(CountTIFFPages(temporary, copied), 1);
        // The marked page holds no real old-style JPEG data, so only at least one page is required
        // in the copy.
        EXPECT_GE(copied.pageCount, 1);  // the page that decodes is there
        EXPECT_EQ(copied.compression, 1);
    }
    // The temporary copy is removed when `copy` leaves its scope, and the source file stays.
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_TRUE(QFileInfo::exists(file(u"old.tif"_s)));
}

}  // namespace

namespace {

TEST_F(TIFFSourceTest, SinglePageOldStyleSourceIsNotRewritten)
{
    writeTiff(file(u"single.tif"_s), {{}});
    markOldStyleJpeg(file(u"single.tif"_s), 0);
    TemporaryTIFFCopy copy;
    // Even with compression 6, a single-page source is loaded from its own path, and no temporary
    // copy is made.
    const PreparedTIFFSource prepared = PrepareTIFFSource(file(u"single.tif"_s), u"single.tif"_s, copy);
    EXPECT_TRUE(prepared.counted);
    EXPECT_EQ(prepared.info.compression, 6);
    EXPECT_FALSE(prepared.temporary);
    EXPECT_EQ(prepared.loadPath, file(u"single.tif"_s));
    EXPECT_TRUE(copy.path().isEmpty());
}

}  // namespace
