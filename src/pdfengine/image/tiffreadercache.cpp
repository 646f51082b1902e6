#include "pdfengine/image/tiffreadercache.h"

#include "pdfengine/image/checkahead.h"
#include "pdfengine/image/faxscanread.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/tiffpagechecks.h"
#include "pdfengine/image/tiffpages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <utility>

namespace pdfengine::image {

namespace {

// libtiff's text of a report, with the routine that made it. Some routines
// name the file in place of themselves: the caller names it already.
std::string reportText(TIFF* tif, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const char* name = tif ? TIFFFileName(tif) : nullptr;
    // Routines that name themselves in the text as well need no second name.
    const std::size_t moduleLength = module ? std::strlen(module) : 0;
    if (!module || (name && std::strcmp(module, name) == 0) ||
        (std::strncmp(text, module, moduleLength) == 0 && text[moduleLength] == ':'))
        return text;
    return std::string(module) + ": " + text;
}

// libtiff's notice that old-style JPEG is deprecated, given for every such
// file however whole it is: no news of the file.
bool isDeprecationNotice(const char* module)
{
    return module && std::strcmp(module, "OJPEGSetupDecode") == 0;
}
}  // namespace

namespace {
// libtiff's routine that draws a CCITT row's runs (TIFFTAG_FAXFILLFUNC).
using FaxFill = void (*)(unsigned char* row, std::uint32_t* runs, std::uint32_t* runsEnd, std::uint32_t width);
void drawNoRuns(unsigned char*, std::uint32_t*, std::uint32_t*, std::uint32_t) {}

// The current directory's Group 4 strip read quickly (faxscanread.h): true
// where the reader finds it clean, so that libtiff's decode of it would
// report nothing. Only data libtiff reads as it is is taken on: one strip of
// 1-bit samples, whole within the file, of a size libtiff neither limits
// nor refuses to hold.
bool readG4Quickly(TIFF* tif, std::uint32_t height, std::uint64_t maxAllocation)
{
    std::uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1, fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    std::uint32_t width = 0, rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (compression != COMPRESSION_CCITTFAX4 || bits != 1 || samples != 1 || TIFFIsTiled(tif) ||
        TIFFNumberOfStrips(tif) != 1 || rowsPerStrip < height ||
        (fillOrder != FILLORDER_MSB2LSB && fillOrder != FILLORDER_LSB2MSB))
        return false;
    const std::uint64_t offset = TIFFGetStrileOffset(tif, 0);
    const std::uint64_t length = TIFFGetStrileByteCount(tif, 0);
    // libtiff cuts a strip of more than ten times its decoded size short,
    // with an error, and holds the strip in a buffer of its limit.
    const std::uint64_t stripSize = static_cast<std::uint64_t>(std::max<tmsize_t>(0, TIFFStripSize64(tif)));
    struct stat st {};
    if (length == 0 || length > TiffPageChecks::MaxCodedBytes || 2 * length + (64u << 10) > maxAllocation ||
        (length > (1u << 20) && (length - 4096) / 10 > stripSize) || ::fstat(TIFFFileno(tif), &st) != 0 ||
        offset > std::uint64_t(st.st_size) || length > std::uint64_t(st.st_size) - offset)
        return false;
    const std::size_t size = static_cast<std::size_t>(length);
    const auto data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (::pread(TIFFFileno(tif), data.get(), size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size))
        return false;
    if (fillOrder == FILLORDER_LSB2MSB)
        TIFFReverseBits(data.get(), static_cast<tmsize_t>(size));
    return readG4Rows(data.get(), size, width, height) == FaxReading::Clean;
}
}  // namespace

bool readEveryRow(TIFF* tif, std::uint32_t height, std::uint64_t maxAllocation)
{
    const tmsize_t rowBytes = TIFFScanlineSize64(tif);
    if (rowBytes <= 0)
        return false;
    if (readG4Quickly(tif, height, maxAllocation))
        return true;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    FaxFill fill = nullptr;
    const bool ccitt = (compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
                        compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4) &&
                       TIFFGetField(tif, TIFFTAG_FAXFILLFUNC, &fill) && fill &&
                       TIFFSetField(tif, TIFFTAG_FAXFILLFUNC, FaxFill(drawNoRuns));
    // Never written to where no runs are drawn, so never touched either.
    const auto row = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(rowBytes));
    bool read = true;
    for (std::uint32_t y = 0; y < height && read; ++y)
        read = TIFFReadScanline(tif, row.get(), y, 0) >= 0;
    if (ccitt)
        TIFFSetField(tif, TIFFTAG_FAXFILLFUNC, fill);
    return read;
}

std::uint64_t storedTiffNumber(const std::uint8_t* at, int bytes, bool bigEndian)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(at[bigEndian ? bytes - 1 - i : i]) << (8 * i);
    return v;
}

// Only the first report of each kind is formatted: a damaged page may
// report every one of its rows.
void addTiffReport(TiffReports& reports, bool error, TIFF* tif, const char* module, const char* format, va_list args)
{
    if (error && reports.errors++ == 0)
        reports.firstError = reportText(tif, module, format, args);
    else if (!error && !isDeprecationNotice(module) && reports.warnings++ == 0)
        reports.firstWarning = reportText(tif, module, format, args);
}

std::string tiffReportsText(const TiffReports& reports)
{
    const std::uint64_t more = reports.errors + reports.warnings - 1;
    std::string text = "libtiff: " + reports.first();
    if (more > 0)
        text += ", and " + std::to_string(more) + (more == 1 ? " more report" : " more reports");
    return text;
}

// Both handlers answer 1 (handled), so nothing reaches libtiff's global
// handlers.
int tiffCacheErrorHandler(TIFF* tif, void* userData, const char* module, const char* format, va_list args)
{
    if (auto* cache = static_cast<TiffReaderCache*>(userData))
        addTiffReport(cache->m_reports, true, tif, module, format, args);
    return 1;
}

int tiffCacheWarningHandler(TIFF* tif, void* userData, const char* module, const char* format, va_list args)
{
    if (auto* cache = static_cast<TiffReaderCache*>(userData))
        addTiffReport(cache->m_reports, false, tif, module, format, args);
    return 1;
}

TiffReaderCache::TiffReaderCache() = default;

TiffReaderCache::~TiffReaderCache()
{
    close();
}

void TiffReaderCache::close()
{
    m_ahead.reset();
    if (m_tiff)
        TIFFClose(m_tiff);
    m_tiff = nullptr;
    m_current = -1;
    m_pages.clear();
    m_walked = 0;
    m_walkEnded = false;
    m_loads = 0;
    m_identity = FileIdentity{};
}

TiffReports TiffReaderCache::takeReports()
{
    return std::exchange(m_reports, TiffReports{});
}

std::optional<TiffDataVerdict> TiffReaderCache::takeCheckedAhead()
{
    if (!m_ahead || m_current < 0)
        return std::nullopt;
    return m_ahead->take(m_current, TIFFCurrentDirOffset(m_tiff));
}

TIFF* TiffReaderCache::directory(const SourceFile& file, int page, std::uint64_t maxAllocation, std::string& error)
{
    if (page < 0 || page >= MaxTiffDirectories) {
        error = "TIFF page number out of range";
        return nullptr;
    }
    if (m_tiff && !(m_identity == file.identity()))
        close();
    if (!m_tiff) {
        // libtiff owns and closes its own descriptor; "m" keeps it from
        // mapping the file, which would fault if the file shrank under it.
        const int fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            error = "cannot open the TIFF file";
            return nullptr;
        }
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxAllocation));
        TIFFOpenOptionsSetErrorHandlerExtR(options, tiffCacheErrorHandler, this);
        TIFFOpenOptionsSetWarningHandlerExtR(options, tiffCacheWarningHandler, this);
        // pread-based access elsewhere never moves the shared file offset
        ::lseek(fd, 0, SEEK_SET);
        m_tiff = TIFFFdOpenExt(fd, file.identity().path.c_str(), "rm", options);
        TIFFOpenOptionsFree(options);
        if (!m_tiff) {
            ::close(fd);
            error = "damaged TIFF header";
            return nullptr;
        }
        m_identity = file.identity();
        m_current = 0;
    }
    if (!walkTo(page) || std::size_t(page) >= m_pages.size()) {
        close();
        error = "TIFF page not found";
        return nullptr;
    }
    const int index = m_pages[std::size_t(page)];
    if (!setDirectory(index)) {
        close();
        error = "TIFF page not found";
        return nullptr;
    }
    // From the second load of the file on (a document taking its pages one
    // after the other; a document of one page never starts them), the
    // directories after this one are checked ahead on the other cores.
    if (++m_loads >= 2 && !m_ahead) {
        const unsigned workers = CheckAhead::workersBesideTheWriter();
        m_ahead = std::make_unique<TiffPageChecks>(m_identity, index + 1, workers, 2 * std::size_t(workers) + 2,
                                                   maxAllocation);
    }
    if (m_ahead)
        m_ahead->loading(index);
    return m_tiff;
}

bool TiffReaderCache::setDirectory(int index)
{
    if (index == m_current)
        return true;
    // The next directory is read on from the current one; any other is
    // found through libtiff's list of the directories it has seen.
    const bool read = m_current >= 0 && index == m_current + 1 ? TIFFReadDirectory(m_tiff) != 0
                                                                : TIFFSetDirectory(m_tiff, static_cast<tdir_t>(index)) != 0;
    m_current = read ? index : -1;
    return read;
}

bool TiffReaderCache::walkTo(int page)
{
    while (std::size_t(page) >= m_pages.size() && !m_walkEnded) {
        if (m_walked > 0 && !setDirectory(m_walked - 1))
            return false;
        if (m_walked > 0 && !TIFFReadDirectory(m_tiff)) {
            m_walkEnded = true;  // the end of the chain, a loop or a damaged directory
            m_current = -1;
            break;
        }
        m_current = m_walked;
        if (!isReducedResolution(m_tiff))
            m_pages.push_back(m_walked);
        m_walkEnded = ++m_walked >= MaxTiffDirectories;
    }
    // A file of reduced-resolution copies only: each is a page.
    if (m_walkEnded && m_pages.empty()) {
        for (int i = 0; i < m_walked; ++i)
            m_pages.push_back(i);
    }
    return true;
}

}  // namespace pdfengine::image
