#pragma once
// Keeps the last multipage TIFF of a document open between loads, so that
// loading its pages 1..N in order reads each directory once more after the
// walk that finds its pages (tiffpages.h).
#include "pdfengine/image/imagedescription.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

struct tiff;

namespace pdfengine::image {

class SourceFile;

class TiffReaderCache {
public:
    TiffReaderCache() = default;
    ~TiffReaderCache();
    TiffReaderCache(const TiffReaderCache&) = delete;
    TiffReaderCache& operator=(const TiffReaderCache&) = delete;

    // The TIFF of file made current at the directory of page `page`
    // (0-based; reduced-resolution copies are no pages), or null with a
    // reason. The handle stays owned by the cache.
    struct tiff* directory(const SourceFile& file, int page, std::uint64_t maxAllocation, std::string& error);
    // Closes the open file, if any.
    void close();
    // The first error libtiff reported since the last call (for messages).
    std::string takeError();

private:
    struct tiff* m_tiff = nullptr;
    FileIdentity m_identity;
    int m_current = -1;          // directory index; -1 when unknown
    std::vector<int> m_pages;    // directory index of each page
    std::string m_error;
    friend int tiffCacheErrorHandler(struct tiff*, void*, const char*, const char*, va_list);
};

}  // namespace pdfengine::image
