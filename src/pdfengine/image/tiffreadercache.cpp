#include "pdfengine/image/tiffreadercache.h"

#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/tiffpages.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

namespace pdfengine::image {

int tiffCacheErrorHandler(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* cache = static_cast<TiffReaderCache*>(userData);
    if (cache && cache->m_error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        cache->m_error = std::string(module ? module : "TIFF") + ": " + text;
    }
    return 1;  // handled: nothing reaches libtiff's global handlers
}

namespace {
int silentWarningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}
}  // namespace

TiffReaderCache::~TiffReaderCache()
{
    close();
}

void TiffReaderCache::close()
{
    if (m_tiff)
        TIFFClose(m_tiff);
    m_tiff = nullptr;
    m_current = -1;
    m_pages.clear();
    m_identity = FileIdentity{};
}

std::string TiffReaderCache::takeError()
{
    std::string e;
    e.swap(m_error);
    return e;
}

TIFF* TiffReaderCache::directory(const SourceFile& file, int page, std::uint64_t maxAllocation, std::string& error)
{
    constexpr int MaxDirectories = 65536;
    if (page < 0 || page >= MaxDirectories) {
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
        TIFFOpenOptionsSetWarningHandlerExtR(options, silentWarningHandler, nullptr);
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
        m_pages = tiffPageDirectories(m_tiff, MaxDirectories);
        // The walk may have stopped in a directory libtiff could not read.
        m_current = -1;
    }
    if (std::size_t(page) >= m_pages.size()) {
        error = "TIFF page not found";
        return nullptr;
    }
    const int wanted = m_pages[std::size_t(page)];
    if (wanted == m_current)
        return m_tiff;
    // The next directory is read on from the current one; any other is
    // found through libtiff's list of the directories it has seen.
    const bool read = wanted == m_current + 1 && m_current >= 0 ? TIFFReadDirectory(m_tiff) != 0
                                                                : TIFFSetDirectory(m_tiff, static_cast<tdir_t>(wanted)) != 0;
    if (!read) {
        close();
        error = "TIFF page not found";
        return nullptr;
    }
    m_current = wanted;
    return m_tiff;
}

}  // namespace pdfengine::image
