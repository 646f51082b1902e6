// What the build relies on beyond the formats: page size from resolution,
// orientation, fit geometry, TIFF pages, the load attempts with their
// options, damaged files, and image data that must outlive its file.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>

#include <qpdf/Buffer.hh>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include "allocationmeter.h"
#include "imagefixtures.h"
#include "image_testsupport.h"
#include "pdfengine/image/giflzw.h"
#include "pdfengine/image/imageerrors.h"
#include "pdfengine/image/checkahead.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/image/tiffreadercache.h"
#include "pdffixtures.h"
#include "support/corpus.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// Page size after placing the image with adjustpage and extra options.
std::pair<double, double> adjustedPageSize(const std::string& path, const std::string& options = "",
                                           const std::string& loadOptions = "")
{
    test::ImageDocument doc;
    const int handle = doc.load("auto", path, loadOptions);
    EXPECT_GE(handle, 0) << doc.context().errmsg();
    if (handle < 0)
        return {0, 0};
    doc.context().fitImage(handle, 0, 0, "adjustpage " + options);
    auto pdf = doc.finish();
    QPDFObjectHandle page = pdf->getAllPages().at(0);
    auto box = page.getKey("/MediaBox");
    return {box.getArrayItem(2).getNumericValue(), box.getArrayItem(3).getNumericValue()};
}

TEST(ImageGeometry, NaturalSizeFollowsTheImagesResolution)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* fitOptions;
        double width, height;
    };
    const Case cases[] = {
        {"jpeg 300 dpi", [](auto& p) { JpegFixture f; f.width = 600; f.height = 300; f.densityUnit = 1; f.densityX = f.densityY = 300; writeJpeg(p, f); }, "", 144, 72},
        {"jpeg dots per cm", [](auto& p) { JpegFixture f; f.width = 100; f.height = 100; f.densityUnit = 2; f.densityX = f.densityY = 50; writeJpeg(p, f); }, "", 56.69, 56.69},
        {"absurd 1 dpi gives 72", [](auto& p) { JpegFixture f; f.width = 600; f.height = 300; f.densityUnit = 1; writeJpeg(p, f); }, "", 600, 300},
        {"dpi option wins", [](auto& p) { JpegFixture f; f.width = 600; f.height = 300; f.densityUnit = 1; f.densityX = f.densityY = 300; writeJpeg(p, f); }, "dpi 150", 288, 144},
        {"scale", [](auto& p) { JpegFixture f; f.width = 100; f.height = 50; writeJpeg(p, f); }, "scale 2", 200, 100},
        {"png pHYs", [](auto& p) { PngFixture f; f.width = 200; f.height = 100; f.dpi = 200; writePng(p, f); }, "", 72, 36},
        {"bmp pixels per metre", [](auto& p) { BmpFixture f; f.width = 300; f.height = 150; f.pixelsPerMetre = 11811; writeBmp(p, f); }, "", 72, 36},
        {"tiff 200 dpi", [](auto& p) { TiffPageFixture f; f.width = 400; f.height = 200; f.dpiX = f.dpiY = 200; writeTiff(p, {f}); }, "", 144, 72},
        {"tiff fax resolution", [](auto& p) { TiffPageFixture f; f.width = 204; f.height = 98; f.dpiX = 204; f.dpiY = 98; writeTiff(p, {f}); }, "", 72, 72},
        {"no resolution", [](auto& p) { writeGif(p, {}); }, "", 33, 21},
        {"orientate west", [](auto& p) { JpegFixture f; f.width = 100; f.height = 50; writeJpeg(p, f); }, "orientate west", 50, 100},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("img");
        c.make(path);
        const auto [w, h] = adjustedPageSize(path, c.fitOptions);
        EXPECT_NEAR(w, c.width, 0.01) << c.name;
        EXPECT_NEAR(h, c.height, 0.01) << c.name;
    }
}

TEST(ImageGeometry, StoredOrientationTurnsThePicture)
{
    TempDir dir;
    TiffPageFixture f;
    f.width = 40;
    f.height = 20;
    f.orientation = ORIENTATION_RIGHTTOP;  // 6: rows run top to bottom on the right
    writeTiff(dir.file("a.tif"), {f});
    EXPECT_EQ(adjustedPageSize(dir.file("a.tif")), std::make_pair(20.0, 40.0));

    JpegFixture j;
    j.width = 40;
    j.height = 20;
    j.exifOrientation = 8;
    writeJpeg(dir.file("a.jpg"), j);
    test::ImageDocument doc;
    const int handle = doc.load("jpeg", dir.file("a.jpg"));
    ASSERT_GE(handle, 0);
    doc.context().fitImage(handle, 0, 0, "adjustpage");
    auto pdf = doc.finish();
    auto form = firstPageXObject(*pdf);
    ASSERT_TRUE(form.getDict().getKey("/Subtype").isNameAndEquals("/Form"));
    auto data = form.getStreamData(qpdf_dl_generalized);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), "0 1 -1 0 1 0 cm /Im0 Do\n");
    QPDFObjectHandle page = pdf->getAllPages().at(0);
    auto box = page.getKey("/MediaBox");
    EXPECT_EQ(box.getArrayItem(2).getNumericValue(), 20);
    EXPECT_EQ(box.getArrayItem(3).getNumericValue(), 40);
    // The image itself keeps its stored size.
    EXPECT_EQ(firstPageImage(*pdf).getDict().getKey("/Width").getIntValue(), 40);
}

TEST(ImageGeometry, BoxFitCentresAndScales)
{
    TempDir dir;
    JpegFixture f;
    f.width = 100;
    f.height = 100;
    writeJpeg(dir.file("a.jpg"), f);
    test::ImageDocument doc;
    const int handle = doc.load("jpeg", dir.file("a.jpg"));
    ASSERT_GE(handle, 0);
    doc.context().fitImage(handle, 10, 20, "boxsize {200 100} position {50 50} fitmethod meet");
    auto pdf = doc.finish();
    EXPECT_NE(firstPageContent(*pdf).find("100 0 0 100 60 20 cm"), std::string::npos) << firstPageContent(*pdf);
}

TEST(ImageTiffPages, PagesLoadInOrderAndBeyondTheLastFail)
{
    TempDir dir;
    std::vector<TiffPageFixture> pages(3);
    for (int i = 0; i < 3; ++i)
        pages[size_t(i)].width = 10 + i;
    writeTiff(dir.file("multi.tif"), pages);
    test::ImageDocument doc;
    for (int page = 1; page <= 3; ++page) {
        const int handle = doc.load("tiff", dir.file("multi.tif"), "page=" + std::to_string(page));
        ASSERT_GE(handle, 0) << page;
        doc.context().fitImage(handle, 0, 0, "");
        doc.context().closeImage(handle);
    }
    EXPECT_EQ(doc.load("tiff", dir.file("multi.tif"), "page=4"), -1);
    EXPECT_EQ(doc.context().errnum(), errc::ImageUnreadable);
    // Going back after a failure works too.
    EXPECT_GE(doc.load("tiff", dir.file("multi.tif"), "page=2"), 0);
    auto pdf = doc.finish();
    std::set<long long> widths;
    for (auto& object : pdf->getAllObjects())
        if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            widths.insert(object.getDict().getKey("/Width").getIntValue());
    EXPECT_EQ(widths, (std::set<long long>{10, 11, 12}));
}

// Reduced-resolution copies (thumbnails, NewSubfileType bit 0) are no pages:
// page 2 is the second full image. A file made of such copies only has
// each of them as a page.
TEST(ImageTiffPages, ReducedResolutionCopiesAreNoPages)
{
    TempDir dir;
    const auto thumbnail = [](int width) {
        TiffPageFixture f;
        f.width = width;
        f.height = 8;
        f.reducedResolution = true;
        return f;
    };
    TiffPageFixture first, second;
    first.width = 40;
    second.width = 30;
    writeTiff(dir.file("pages.tif"), {thumbnail(9), first, thumbnail(10), second, thumbnail(6)});
    writeTiff(dir.file("thumbs.tif"), {thumbnail(9), thumbnail(7)});
    const auto widthOf = [&](const std::string& file, int page) -> long long {
        image::SpoolFile spool;
        image::TiffReaderCache cache;
        image::LoadEnvironment environment {spool, cache, image::ImageLimits{}};
        image::LoadOptions options;
        options.page = page;
        const auto result = image::loadImageFile(image::ImageType::Tiff, dir.file(file), options, environment);
        return result.image ? static_cast<long long>(result.image->width) : -1;
    };
    EXPECT_EQ(widthOf("pages.tif", 1), 40);
    EXPECT_EQ(widthOf("pages.tif", 2), 30);
    EXPECT_EQ(widthOf("pages.tif", 3), -1);
    EXPECT_EQ(widthOf("thumbs.tif", 1), 9);
    EXPECT_EQ(widthOf("thumbs.tif", 2), 7);

    // One cache over the pages in any order, as a document loads them.
    test::ImageDocument doc;
    for (int page : {2, 1, 2}) {
        const int handle = doc.load("tiff", dir.file("pages.tif"), "page=" + std::to_string(page));
        ASSERT_GE(handle, 0) << page << ": " << doc.context().errmsg();
        doc.context().fitImage(handle, 0, 0, "");
    }
    auto pdf = doc.finish();
    std::set<long long> widths;
    for (auto& object : pdf->getAllObjects())
        if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            widths.insert(object.getDict().getKey("/Width").getIntValue());
    EXPECT_EQ(widths, (std::set<long long>{30, 40}));
}

TEST(ImageLoadAttempts, TypeAndProfileRefusalsLeaveTheNextAttempt)
{
    TempDir dir;
    writePng(dir.file("photo.jpg"), {});
    JpegFixture f;
    f.icc = iccProfileHeader("CMYK");  // a profile that does not fit 3 components
    writeJpeg(dir.file("profile.jpg"), f);

    test::ImageDocument doc;
    EXPECT_EQ(doc.load("jpeg", dir.file("photo.jpg")), -1);
    EXPECT_EQ(doc.load("jpeg", dir.file("photo.jpg"), "honoriccprofile=false"), -1);
    EXPECT_GE(doc.load("auto", dir.file("photo.jpg")), 0);

    EXPECT_EQ(doc.load("jpeg", dir.file("profile.jpg")), -1);
    const int handle = doc.load("jpeg", dir.file("profile.jpg"), "honoriccprofile=false");
    ASSERT_GE(handle, 0);
    doc.context().fitImage(handle, 0, 0, "");
    EXPECT_EQ(doc.load("bitmap", dir.file("photo.jpg")), -1);
    EXPECT_EQ(doc.context().errnum(), errc::UnknownImageType);
    auto pdf = doc.finish();
    EXPECT_TRUE(firstPageImage(*pdf).getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceRGB"));
}

TEST(ImageLoadAttempts, BmpProfilesFollowTheSameRules)
{
    TempDir dir;
    BmpFixture wrong;
    wrong.headerSize = 124;
    wrong.icc = iccProfileHeader("CMYK");  // does not fit RGB samples
    writeBmp(dir.file("wrong.bmp"), wrong);
    BmpFixture beyondTheFile = wrong;
    beyondTheFile.icc = rgbIccProfile();
    writeBmp(dir.file("cut.bmp"), beyondTheFile);
    std::filesystem::resize_file(dir.file("cut.bmp"), std::filesystem::file_size(dir.file("cut.bmp")) - 10);

    test::ImageDocument doc;
    for (const char* name : {"wrong.bmp", "cut.bmp"}) {
        EXPECT_EQ(doc.load("bmp", dir.file(name)), -1) << name;
        EXPECT_GE(doc.load("bmp", dir.file(name), "honoriccprofile=false"), 0) << name;
    }
}

// A loader's slip never reaches a document: a description that PDF readers
// cannot draw is named, and loadImageFile refuses it with that reason.
TEST(ImageLoadAttempts, DescriptionsReadersCannotDrawAreNamed)
{
    using image::ImageDescription;
    struct Case {
        const char* name;
        std::function<void(ImageDescription&)> change;
        const char* reason;  // "" when readers draw it
    };
    const Case cases[] = {
        {"a palette of two entries", [](ImageDescription&) {}, ""},
        {"JPEG 2000 data without a depth", [](ImageDescription& d) { d.filter = image::Filter::Jpx; d.bitsPerComponent = 0;
             d.colorSpaceInData = true; }, ""},
        {"an empty palette", [](ImageDescription& d) { d.colorSpace.palette.clear(); }, "a palette of 0 entries"},
        {"257 palette entries", [](ImageDescription& d) { d.colorSpace.palette.resize(257 * 3); }, "a palette of 257 entries"},
        {"16-bit indices", [](ImageDescription& d) { d.bitsPerComponent = 16; }, "palette indices of 16 bits"},
        {"12-bit samples", [](ImageDescription& d) { d.colorSpace = image::ColorSpace::device(image::ColorFamily::Gray);
             d.bitsPerComponent = 12; }, "12-bit samples"},
        {"a colour key of one value", [](ImageDescription& d) { d.colorKeyMask = {1}; }, "a colour key of the wrong length"},
        {"a soft mask of 3 bits", [](ImageDescription& d) { d.softMask = std::make_unique<ImageDescription>(d.geometryOnly());
             d.softMask->bitsPerComponent = 3; }, "a soft mask of 3-bit samples"},
    };
    for (const auto& c : cases) {
        ImageDescription d;
        d.width = 4;
        d.height = 3;
        d.colorSpace = image::ColorSpace::device(image::ColorFamily::Rgb);
        d.colorSpace.kind = image::ColorSpace::Kind::Indexed;
        d.colorSpace.palette = {0, 0, 0, 255, 255, 255};
        c.change(d);
        EXPECT_EQ(image::undrawableReason(d), c.reason) << c.name;
    }
}

// The decoder of the minimum code sizes giflib refuses reads the data that
// giflib writes at the sizes it takes as giflib reads it: the same indices,
// through growing codes, full tables and clear codes.
TEST(GifWideCodes, DecoderReadsWhatGiflibWrites)
{
    TempDir dir;
    const std::string path = dir.file("a.gif");
    for (int colours : {4, 256}) {
        GifFixture f;
        f.width = 256;
        f.height = 128;
        f.colours = colours;
        writeGif(path, f);
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        ASSERT_TRUE(gif && DGifSlurp(gif) == GIF_OK);
        const GifByteType* raster = gif->SavedImages[0].RasterBits;
        const std::vector<std::uint16_t> expected(raster, raster + f.width * f.height);
        DGifCloseFile(gif, &error);

        // The code size byte follows the header, the global table and the
        // image descriptor.
        const std::string bytes = readFile(path);
        const std::size_t codeSizeAt = 13 + 3 * std::size_t(colours) + 10;
        ASSERT_EQ(bytes[codeSizeAt - 10], ',');
        std::string reason;
        auto file = image::SourceFile::open(path, reason);
        ASSERT_TRUE(file) << reason;
        image::GifWideCodeDecoder decoder(*file, codeSizeAt + 1, bytes[codeSizeAt]);
        std::vector<std::uint16_t> decoded(expected.size());
        EXPECT_EQ(decoder.read(decoded), nullptr) << colours;
        EXPECT_TRUE(decoded == expected) << colours;
    }
}

// Arithmetic coding is decoded (libjpeg reads it, DCTDecode does not);
// 12-bit and lossless coding, which libjpeg here does not decode either, are
// refused with their reason.
TEST(ImageLoadAttempts, JpegCodingsLibjpegCannotDecodeAreRefused)
{
    TempDir dir;
    JpegFixture f;
    f.arithmetic = true;
    writeJpeg(dir.file("arith.jpg"), f);
    // 12-bit and lossless: the frame header of a baseline file, changed.
    writeJpeg(dir.file("base.jpg"), {});
    std::string bytes = readFile(dir.file("base.jpg"));
    const size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    std::string twelve = bytes, lossless = bytes;
    twelve[sof + 4] = 12;
    lossless[sof + 1] = char(0xC3);
    writeFile(dir.file("twelve.jpg"), twelve);
    writeFile(dir.file("lossless.jpg"), lossless);
    test::ImageDocument doc;
    for (const char* name : {"twelve.jpg", "lossless.jpg"}) {
        EXPECT_EQ(doc.load("jpeg", dir.file(name)), -1) << name;
        EXPECT_NE(doc.context().errmsg().find("JPEG coding not supported"), std::string::npos) << doc.context().errmsg();
    }
    EXPECT_GE(doc.load("jpeg", dir.file("arith.jpg")), 0) << doc.context().errmsg();
    EXPECT_GE(doc.load("jpeg", dir.file("base.jpg")), 0);
}

// A file that libjpeg decodes with a warning of data ending early loads with
// that warning; a whole file and a failed load leave none.
TEST(ImageLoadAttempts, CutShortJpegLoadsWithAWarning)
{
    TempDir dir;
    writeJpeg(dir.file("whole.jpg"), {});
    const std::string bytes = readFile(dir.file("whole.jpg"));
    writeFile(dir.file("cut.jpg"), bytes.substr(0, bytes.size() - bytes.size() / 3));
    test::ImageDocument doc;
    ASSERT_GE(doc.load("jpeg", dir.file("cut.jpg")), 0) << doc.context().errmsg();
    EXPECT_EQ(doc.context().imageLoadWarning(), "Premature end of JPEG file");
    ASSERT_GE(doc.load("jpeg", dir.file("whole.jpg")), 0);
    EXPECT_EQ(doc.context().imageLoadWarning(), "");
    ASSERT_GE(doc.load("jpeg", dir.file("cut.jpg")), 0);
    EXPECT_EQ(doc.load("jpeg", dir.file("missing.jpg")), -1);
    EXPECT_EQ(doc.context().imageLoadWarning(), "");
}

TEST(ImageLoadAttempts, Jpeg2000NeedsPdf15)
{
    TempDir dir;
    writeJp2(dir.file("a.jp2"), {});
    test::ImageDocument old("1.4");
    EXPECT_EQ(old.load("jpeg2000", dir.file("a.jp2")), -1);
    EXPECT_EQ(old.context().errnum(), errc::NeedsPdf15);
    test::ImageDocument current("1.5");
    EXPECT_GE(current.load("jpeg2000", dir.file("a.jp2")), 0);
}

// Every fixture type, cut short and damaged: a clean -1, never a crash.
// A file cut short fails, except where the usual decoders draw what data
// there is (JPEG, JPEG 2000 codestreams): then it loads with a warning. A
// file cut inside its header fails always.
TEST(ImageDamage, TruncatedAndCorruptFilesFailCleanly)
{
    TempDir dir;
    struct Maker {
        const char* type;
        std::function<void(const std::string&)> make;
        bool cutDataLoads;
    };
    const std::vector<Maker> makers = {
        {"jpeg", [](auto& p) { writeJpeg(p, {}); }, true},
        {"jpeg2000", [](auto& p) { writeJp2(p, {}); }, true},
        {"jpeg2000", [](auto& p) { Jp2Fixture f; f.precision = 9; writeJp2(p, f); }, true},
        {"png", [](auto& p) { writePng(p, {}); }, false},
        {"png", [](auto& p) { PngFixture f; f.interlace = true; f.colorType = 6; writePng(p, f); }, false},
        {"gif", [](auto& p) { writeGif(p, {}); }, false},
        {"gif", [](auto& p) { GifFixture f; f.colours = 256; f.minimumCodeSize = 11; writeGif(p, f); }, false},
        {"bmp", [](auto& p) { writeBmp(p, {}); }, false},
        {"bmp", [](auto& p) { BmpFixture f; f.bits = 8; f.compression = 1; writeBmp(p, f); }, false},
        {"tiff", [](auto& p) { writeTiff(p, {TiffPageFixture{}}); }, false},
        {"tiff", [](auto& p) { TiffPageFixture f; f.bits = 1; f.photometric = 0; f.compression = COMPRESSION_CCITTFAX4; writeTiff(p, {f}); }, false},
        {"tiff", [](auto& p) { TiffPageFixture f; f.compression = COMPRESSION_LZW; writeTiff(p, {f}); }, false},
    };
    for (const Maker& maker : makers) {
        const std::string type = maker.type;
        maker.make(dir.file("good"));
        const std::string bytes = readFile(dir.file("good"));
        {
            test::ImageDocument doc;
            ASSERT_GE(doc.load(type, dir.file("good")), 0) << type;
        }
        // (Losing only a trailer, such as the GIF terminator, still leaves a whole image.)
        for (size_t keep : {size_t(0), size_t(10), bytes.size() / 2, bytes.size() * 3 / 4}) {
            writeFile(dir.file("cut"), bytes.substr(0, keep));
            test::ImageDocument doc;
            const bool loads = maker.cutDataLoads && keep >= bytes.size() / 2;
            const int handle = doc.load(type, dir.file("cut"));
            EXPECT_EQ(handle >= 0, loads) << type << " cut to " << keep << ": " << doc.context().errmsg();
            EXPECT_EQ(doc.context().imageLoadWarning().empty(), !loads) << type << " cut to " << keep;
            if (handle >= 0) {
                doc.context().fitImage(handle, 0, 0, "");
                doc.finish();
            }
        }
        // Damage in the data: loading may succeed or fail, but must not crash.
        for (size_t at = 8; at < bytes.size(); at += std::max<size_t>(1, bytes.size() / 16)) {
            std::string damaged = bytes;
            damaged[at] = char(damaged[at] ^ 0x5A);
            writeFile(dir.file("bad"), damaged);
            test::ImageDocument doc;
            if (doc.load(type, dir.file("bad")) >= 0)
                doc.finish();
        }
    }
}

// A GIF whose image descriptor announces 65535 rows of 4096 pixels (within
// every image limit) while its data holds 8 rows: the whole data and the
// trailer after it, or the file cut inside the data. `whole` is written
// beside it, the same file before its height was raised.
std::string gifAnnouncingMoreRows(const std::string& whole, bool interlace, bool cutInsideTheData)
{
    GifFixture f;
    f.width = 4096;
    f.height = 8;
    f.colours = 2;
    f.interlace = interlace;
    writeGif(whole, f);
    std::string bytes = readFile(whole);
    const auto screenFlags = std::uint8_t(bytes.at(10));
    const std::size_t descriptor = 13 + ((screenFlags & 0x80) ? 3u << ((screenFlags & 7) + 1) : 0);
    EXPECT_EQ(bytes.at(descriptor), ',');
    bytes[descriptor + 7] = bytes[descriptor + 8] = char(0xFF);
    if (cutInsideTheData)
        bytes.resize((descriptor + 11 + bytes.size()) / 2);
    return bytes;
}

// A frame whose data ends early is refused with its reason and costs what
// the file holds: the rows its data gives, never the frame its descriptor
// announces (256 MiB here).
TEST(ImageDamage, GifFrameWhoseDataEndsEarlyCostsOnlyWhatItsDataHolds)
{
    TempDir dir;
    const struct {
        bool interlace;
        bool cut;
        const char* reason;
    } cases[] = {
        {true, true, "truncated GIF image data"},
        {true, false, "GIF image data ending before the frame is full"},
        {false, true, "truncated GIF image data"},
        {false, false, "GIF image data ending before the frame is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interlace ? "interlaced" : "plain") + (c.cut ? ", file cut" : ", data ends"));
        writeFile(dir.file("announcing.gif"), gifAnnouncingMoreRows(dir.file("whole.gif"), c.interlace, c.cut));
        ASSERT_GE(test::ImageDocument().load("gif", dir.file("whole.gif")), 0);

        test::ImageDocument doc;
        int handle = 0;
        std::uint64_t allocated = 0;
        {
            AllocationMeter meter;
            handle = doc.load("gif", dir.file("announcing.gif"));
            allocated = meter.bytes();
        }
        EXPECT_EQ(handle, -1);
        EXPECT_NE(doc.context().errmsg().find(c.reason), std::string::npos) << doc.context().errmsg();
        EXPECT_LT(allocated, 8u << 20);
    }
}

TEST(ImageDamage, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    test::ImageDocument doc;
    EXPECT_EQ(doc.load("auto", dir.file("fifo")), -1);
    EXPECT_EQ(doc.load("auto", dir.path().string()), -1);
    EXPECT_EQ(doc.load("auto", dir.file("missing.png")), -1);
}

TEST(ImageDamage, EveryCorpusPngLoadsOrFailsCleanly)
{
    const QString corpusRoot = tamvero::test::corpusDir();
    ASSERT_FALSE(corpusRoot.isEmpty());
    const std::filesystem::path corpus = std::filesystem::path(corpusRoot.toStdString()) / "png";
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        test::ImageDocument doc;
        const int handle = doc.load("png", entry.path().string());
        if (name[0] == 'x') {
            EXPECT_EQ(handle, -1) << name;
            continue;
        }
        EXPECT_GE(handle, 0) << name << ": " << doc.context().errmsg();
        if (handle >= 0) {
            doc.context().fitImage(handle, 0, 0, "adjustpage");
            auto pdf = doc.finish();
            EXPECT_TRUE(firstPageImage(*pdf).isStream()) << name;
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 70);
}

// A JPEG is read from disk once: what its check and its load read is what
// the document holds. The file is rewritten between the load and the write
// with other bytes of the same size and its time set back, so that it looks
// unchanged: the page still holds the bytes that were loaded. Checked ahead
// on a worker or by the load itself alike.
TEST(ImageSourceData, AJpegIsReadOnceForItsCheckLoadAndWrite)
{
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "checked ahead" : "checked by its load");
        TempDir dir;
        const std::string path = dir.file("a.jpg");
        const std::string loaded = jpegBytes({});
        writeFile(path, loaded);
        test::ImageDocument doc;
        if (ahead) {
            doc.context().setImageChecks(std::make_shared<image::CheckAhead>(std::vector<std::string> {path}, 1, 2));
        }
        const int handle = doc.load("jpeg", path);
        ASSERT_GE(handle, 0) << doc.context().errmsg();
        doc.context().fitImage(handle, 0, 0, "adjustpage");
        const auto time = std::filesystem::last_write_time(path);
        std::string other = loaded;
        other[other.size() / 2] = char(other[other.size() / 2] ^ 0x11);
        writeFile(path, other);
        std::filesystem::last_write_time(path, time);
        auto pdf = doc.finish();
        EXPECT_EQ(rawData(firstPageImage(*pdf)), loaded);
    }
}

// Pass-through data is read when the document is written: a source that
// changed, was cut short or went away since it was placed fails the
// document with the read error (never a silent page, never "write failed").
TEST(ImageSourceData, ChangedSourceFailsTheDocumentWithTheReadError)
{
    const std::function<void(const std::string&)> changes[] = {
        [](const std::string& path) {
            JpegFixture other;
            other.width = 65;
            writeJpeg(path, other);
        },
        [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); },
        [](const std::string& path) { std::filesystem::remove(path); },
    };
    const char* const changeNames[] = {"rewritten", "cut short", "removed"};
    for (bool encrypted : {false, true}) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::string(changeNames[k]) + (encrypted ? ", encrypted output" : ""));
            TempDir dir;
            writeJpeg(dir.file("a.jpg"), {});
            Context c;
            if (encrypted)  // written at close through another writer
                c.setParameter("userpassword", "u");
            ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1);
            c.beginPage(100, 100);
            const int handle = c.loadImage("jpeg", dir.file("a.jpg"), "");
            ASSERT_GE(handle, 0);
            c.fitImage(handle, 0, 0, "");
            changes[k](dir.file("a.jpg"));
            try {
                c.close();
                ADD_FAILURE() << "the document was written";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), errc::ImageUnreadable) << e.what();
                EXPECT_NE(std::string(e.what()).find(dir.file("a.jpg")), std::string::npos) << e.what();
            }
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
        }
    }
}

TEST(ImageSourceData, DecodedAndTemporaryDataOutliveTheirFiles)
{
    TempDir dir;
    writeBmp(dir.file("a.bmp"), {});
    writeJpeg(dir.file("tmp.jpg"), {});
    const std::string jpeg = readFile(dir.file("tmp.jpg"));
    test::ImageDocument doc;
    const int bmp = doc.load("bmp", dir.file("a.bmp"));
    const int tmp = doc.load("jpeg", dir.file("tmp.jpg"), "temporaryfile");
    ASSERT_GE(bmp, 0);
    ASSERT_GE(tmp, 0);
    std::filesystem::remove(dir.file("a.bmp"));
    std::filesystem::remove(dir.file("tmp.jpg"));
    doc.context().fitImage(tmp, 0, 0, "");
    auto pdf = doc.finish();
    EXPECT_TRUE(rawData(firstPageImage(*pdf)) == jpeg);
}

}  // namespace

namespace {

size_t openDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The open TIFF, the spool and the shared colour profiles belong to the
// document, not to a page: pages are written as they end, and a state that
// ended with them would reopen a multipage TIFF for every page.
TEST(ImageSourceData, DocumentStateOutlivesItsPages)
{
    TempDir dir;
    writeTiff(dir.file("multi.tif"), std::vector<TiffPageFixture>(3));
    JpegFixture withProfile;
    withProfile.icc = rgbIccProfile();
    writeJpeg(dir.file("profile.jpg"), withProfile);
    const size_t before = openDescriptors();
    test::ImageDocument doc;
    Context& c = doc.context();
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            c.beginPage(595, 842);
        const int tiff = doc.load("tiff", dir.file("multi.tif"), "page=" + std::to_string(page));
        const int photo = doc.load("jpeg", dir.file("profile.jpg"));
        ASSERT_GE(tiff, 0);
        ASSERT_GE(photo, 0);
        c.fitImage(tiff, 0, 0, "");
        c.fitImage(photo, 100, 100, "");
        if (page < 3) {
            c.endPage();
            EXPECT_GT(openDescriptors(), before) << "the TIFF stays open between pages";
        }
    }
    auto pdf = doc.finish();
    std::set<QPDFObjGen> profiles;
    for (auto& object : pdf->getAllObjects()) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle space = object.getDict().getKey("/ColorSpace");
        if (space.isArray() && space.getArrayItem(0).isNameAndEquals("/ICCBased"))
            profiles.insert(space.getArrayItem(1).getObjGen());
    }
    EXPECT_EQ(profiles.size(), 1u) << "one profile stream shared by the pages";
    EXPECT_EQ(openDescriptors(), before);
}

// The open TIFF and the spool end with the document, whether it is written
// or discarded.
TEST(ImageSourceData, DocumentStateEndsWithTheDocument)
{
    TempDir dir;
    writeTiff(dir.file("multi.tif"), std::vector<TiffPageFixture>(2));
    writeBmp(dir.file("a.bmp"), {});
    const size_t before = openDescriptors();
    for (bool write : {true, false}) {
        test::ImageDocument doc;
        ASSERT_GE(doc.load("tiff", dir.file("multi.tif"), "page=1"), 0);
        ASSERT_GE(doc.load("bmp", dir.file("a.bmp")), 0);
        EXPECT_GT(openDescriptors(), before);
        if (write)
            doc.finish();
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
