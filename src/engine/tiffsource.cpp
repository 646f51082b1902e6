#include "engine/tiffsource.h"

#include "pdfengine/image/tiffpages.h"
#include "pdfengine/image/tiffreadercache.h"
#include "platform/places.h"
#include "platform/privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tamvero::engine {
namespace {

constexpr int kOldJpeg = 6;
constexpr int kJpegQuality = 30;
// The largest decoded page the rewrite holds in memory.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t(1) << 31;
// The most directories read of one file (the engine loads no page beyond).
constexpr std::size_t kMaxDirectories = 65536;

// libtiff's handlers are process-wide: they are silenced once, for good;
// the program never shows libtiff's diagnostics.
void silenceLibtiff()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct TiffCloser {
    void operator()(TIFF* tif) const
    {
        if (tif)
            TIFFClose(tif);
    }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Sources are read, not mapped ("m"): a walk of a long directory chain
// through a mapping would keep a few pages of the file around every
// directory in the process's memory (a 300-page scan: 16 MB), and a file
// cut short while mapped would end the program.
TiffHandle openForReading(const QString& path)
{
    silenceLibtiff();
    if (!QFileInfo(path).isFile())
        return {};
    return TiffHandle(TIFFOpen(QFile::encodeName(path).constData(), "rm"));
}

int collectError(TIFF* tif, void* reports, const char* module, const char* format, va_list args)
{
    pdfengine::image::addTiffReport(*static_cast<pdfengine::image::TiffReports*>(reports), true, tif, module, format,
                                    args);
    return 1;
}

int collectWarning(TIFF* tif, void* reports, const char* module, const char* format, va_list args)
{
    pdfengine::image::addTiffReport(*static_cast<pdfengine::image::TiffReports*>(reports), false, tif, module, format,
                                    args);
    return 1;
}

// The source of a rewrite, whose handle keeps what libtiff reports in
// `reports` (its own handlers: rewrites on other threads keep theirs).
TiffHandle openCollectingReports(const QString& path, pdfengine::image::TiffReports& reports)
{
    silenceLibtiff();
    if (!QFileInfo(path).isFile())
        return {};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, &reports);
    TIFFOpenOptionsSetWarningHandlerExtR(options, collectWarning, &reports);
    TiffHandle tif(TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options));
    TIFFOpenOptionsFree(options);
    return tif;
}

// Copies one tag, when the source has it, by its type.
void copyTag(TIFF* in, TIFF* out, ttag_t tag, int count, TIFFDataType type)
{
    switch (type) {
    case TIFF_SHORT:
        if (count == 1) {
            uint16_t value = 0;
            if (TIFFGetField(in, tag, &value))
                TIFFSetField(out, tag, value);
        } else if (count == 2) {
            uint16_t a = 0, b = 0;
            if (TIFFGetField(in, tag, &a, &b))
                TIFFSetField(out, tag, a, b);
        } else {
            uint16_t n = 0;
            uint16_t* values = nullptr;
            if (TIFFGetField(in, tag, &n, &values))
                TIFFSetField(out, tag, n, values);
        }
        break;
    case TIFF_LONG: {
        uint32_t value = 0;
        if (TIFFGetField(in, tag, &value))
            TIFFSetField(out, tag, value);
        break;
    }
    case TIFF_RATIONAL:
        if (count == 1) {
            float value = 0;
            if (TIFFGetField(in, tag, &value))
                TIFFSetField(out, tag, value);
        } else {
            float* values = nullptr;
            if (TIFFGetField(in, tag, &values))
                TIFFSetField(out, tag, values);
        }
        break;
    case TIFF_ASCII: {
        char* text = nullptr;
        if (TIFFGetField(in, tag, &text) && text)
            TIFFSetField(out, tag, text);
        break;
    }
    case TIFF_DOUBLE: {
        double value = 0;
        if (count == 1 && TIFFGetField(in, tag, &value))
            TIFFSetField(out, tag, value);
        break;
    }
    default:
        break;  // other types are not carried over
    }
}

struct TagSpec {
    ttag_t tag;
    int count;
    TIFFDataType type;
};

// The descriptive tags carried over to every rewritten page.
constexpr TagSpec kCopiedTags[] = {
    {TIFFTAG_DOCUMENTNAME, 1, TIFF_ASCII},   {TIFFTAG_IMAGEDESCRIPTION, 1, TIFF_ASCII},
    {TIFFTAG_MAKE, 1, TIFF_ASCII},           {TIFFTAG_MODEL, 1, TIFF_ASCII},
    {TIFFTAG_XRESOLUTION, 1, TIFF_RATIONAL}, {TIFFTAG_YRESOLUTION, 1, TIFF_RATIONAL},
    {TIFFTAG_PAGENAME, 1, TIFF_ASCII},       {TIFFTAG_XPOSITION, 1, TIFF_RATIONAL},
    {TIFFTAG_YPOSITION, 1, TIFF_RATIONAL},   {TIFFTAG_RESOLUTIONUNIT, 1, TIFF_SHORT},
    {TIFFTAG_SOFTWARE, 1, TIFF_ASCII},       {TIFFTAG_DATETIME, 1, TIFF_ASCII},
    {TIFFTAG_ARTIST, 1, TIFF_ASCII},         {TIFFTAG_HOSTCOMPUTER, 1, TIFF_ASCII},
};

}  // namespace

// Copies the current directory of `in` as one JPEG-compressed RGB page of
// `out`: the page is decoded whole (any layout, planar configuration, bit
// depth or compression libtiff reads, old-style JPEG included), turned to
// top-left orientation and written in strips. `pageIndex` numbers the
// PageNumber tag within the rewritten file. False on any failure.
bool tiffcp(TIFF* in, TIFF* out, int pageIndex, int pageCount)
{
    uint32_t width = 0, length = 0;
    if (!TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &length))
        return false;
    if (width == 0 || length == 0)
        return false;
    const std::uint64_t bytes = std::uint64_t(width) * length * 4;
    if (bytes > kMaxDecodedBytes)
        return false;
    std::vector<uint32_t> raster;
    try {
        raster.resize(std::size_t(width) * length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!TIFFReadRGBAImageOriented(in, width, length, raster.data(), ORIENTATION_TOPLEFT, 0))
        return false;

    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(out, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(out, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG));
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
    TIFFSetField(out, TIFFTAG_JPEGQUALITY, kJpegQuality);
    TIFFSetField(out, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    for (const TagSpec& spec : kCopiedTags)
        copyTag(in, out, spec.tag, spec.count, spec.type);
    uint16_t pageTag[2] = {0, 0};
    if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &pageTag[0], &pageTag[1]))
        TIFFSetField(out, TIFFTAG_PAGENUMBER, uint16_t(pageIndex), uint16_t(pageCount));
    // Strips of a multiple of 16 rows (JPEG's YCbCr blocks).
    uint32_t rowsPerStrip = TIFFDefaultStripSize(out, 0);
    rowsPerStrip = std::max<uint32_t>(16, rowsPerStrip - rowsPerStrip % 16);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (uint32_t y = 0; y < length; ++y) {
        const uint32_t* pixels = raster.data() + std::size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            row[std::size_t(x) * 3] = static_cast<unsigned char>(TIFFGetR(pixels[x]));
            row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(TIFFGetG(pixels[x]));
            row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(TIFFGetB(pixels[x]));
        }
        if (TIFFWriteScanline(out, row.data(), y, 0) < 0)
            return false;
    }
    return true;
}

int CountTIFFPages(const QString& path, TIFFSourceInfo& info)
{
    info.pageCount = 0;
    info.compression = 1;
    TiffHandle tif = openForReading(path);
    if (!tif) {
        info.compression = -1;
        return 0;
    }
    // Directory chains can loop in damaged files: libtiff stops at a
    // directory it has seen, so the count stays finite.
    std::vector<bool> oldJpeg;
    const std::vector<int> pages = pdfengine::image::tiffPageDirectories(tif.get(), kMaxDirectories, [&](int) {
        uint16_t compression = 0;
        oldJpeg.push_back(TIFFGetField(tif.get(), TIFFTAG_COMPRESSION, &compression) && compression == kOldJpeg);
    });
    info.pageCount = int(pages.size());
    for (const int directory : pages) {
        if (oldJpeg[std::size_t(directory)])
            info.compression = kOldJpeg;
    }
    return 1;
}

int RewriteOldJPEGTIFF(const QString& source, const QString& output, const TIFFSourceInfo& info,
                       const RewriteProgress& progress, std::vector<EngineWarning>* damage)
{
    silenceLibtiff();
    TiffHandle out(TIFFOpen(QFile::encodeName(output).constData(), "w"));
    if (!out)
        return -2;
    const auto discardOutput = [&] {
        out.reset();
        QFile::remove(output);
    };
    pdfengine::image::TiffReports reports;
    TiffHandle in = openCollectingReports(source, reports);
    if (!in) {
        discardOutput();
        return -3;
    }
    int copied = 0;
    if (progress && !progress(0, info.pageCount)) {
        discardOutput();
        return 1;  // stopped before anything was copied: nothing to load
    }
    // The pages only: the copy's directories are its pages one to one.
    const std::vector<int> pages = pdfengine::image::tiffPageDirectories(in.get(), kMaxDirectories);
    for (const int directory : pages) {
        const bool current = TIFFSetDirectory(in.get(), tdir_t(directory)) != 0;
        reports = {};  // the directory read again says nothing new
        if (!current || !tiffcp(in.get(), out.get(), copied, info.pageCount) || !TIFFWriteDirectory(out.get())) {
            if (copied == 0) {
                discardOutput();
                return 0;
            }
            break;
        }
        // The copy holds what libtiff decoded past damage: its loads see a
        // whole file, so the damage is said here.
        if (damage && !reports.empty())
            damage->push_back({copied + 1, "damaged TIFF image data, drawn as libtiff decodes it (" +
                                               pdfengine::image::tiffReportsText(reports) + ")"});
        ++copied;
        if (progress && !progress(copied, info.pageCount))
            break;
    }
    in.reset();
    out.reset();
    if (progress)
        progress(copied + 1, info.pageCount);
    return 1;
}

QString temporaryCopyFolder()
{
    const QString folder = platform::dataHome()
                           + QStringLiteral("/Norvalde Software/Tamvero PDF Manager (Professional Edition)/temp");
    QString error;
    if (!platform::privatefile::ensurePrivateFolder(folder, &error))
        return {};
    return folder;
}

TemporaryTIFFCopy::~TemporaryTIFFCopy()
{
    remove();
}

bool TemporaryTIFFCopy::create(const QString& sourceName, const QString& folder)
{
    remove();
    const QString dir = folder.isEmpty() ? temporaryCopyFolder() : folder;
    if (dir.isEmpty())
        return false;
    const QFileInfo name(sourceName);
    const QString base = name.completeBaseName().isEmpty() ? QStringLiteral("source") : name.completeBaseName();
    const QString suffix = name.suffix().isEmpty() ? QStringLiteral("tif") : name.suffix();
    for (int n = 0; n < 10000; ++n) {
        const QString candidate = dir + QLatin1Char('/') + base
                                  + (n == 0 ? QString() : QStringLiteral("_%1").arg(n)) + QLatin1Char('.')
                                  + suffix;
        // O_EXCL: never an existing file (nor one that appears meanwhile).
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            m_path = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void TemporaryTIFFCopy::remove()
{
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
        m_path.clear();
    }
}

PreparedTIFFSource PrepareTIFFSource(const QString& path, const QString& name, TemporaryTIFFCopy& copy,
                                     const RewriteProgress& progress)
{
    PreparedTIFFSource prepared;
    prepared.loadPath = path;
    prepared.counted = CountTIFFPages(path, prepared.info) == 1 && prepared.info.pageCount > 0;
    if (!prepared.counted || prepared.info.compression != kOldJpeg || prepared.info.pageCount == 1)
        return prepared;
    if (!copy.create(name.isEmpty() ? QFileInfo(path).fileName() : name))
        return prepared;
    // RewriteOldJPEGTIFF opens the output itself ("w" truncates the
    // reserved file, which only this object names).
    if (RewriteOldJPEGTIFF(path, copy.path(), prepared.info, progress, &prepared.damage) > 0 &&
        QFileInfo(copy.path()).size() > 0) {
        prepared.loadPath = copy.path();
        prepared.temporary = true;
    } else {
        copy.remove();
        prepared.damage.clear();
    }
    return prepared;
}

}  // namespace tamvero::engine
