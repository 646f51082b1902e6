#pragma once
// Keeps the last multipage TIFF of a document open between loads, so that
// loading its pages 1..N in order reads each directory once. Which
// directories are pages (tiffpages.h) is learnt on the way, as far as the
// pages asked for.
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
    // Reads on along the directory chain until page `page` is known or the
    // chain ends. False when libtiff fails on the way.
    bool walkTo(int page);
    // Makes directory `index` current.
    bool setDirectory(int index);

    struct tiff* m_tiff = nullptr;
    FileIdentity m_identity;
    int m_current = -1;          // current directory; -1 when unknown
    std::vector<int> m_pages;    // directory of each page found so far
    int m_walked = 0;            // directories looked at so far
    bool m_walkEnded = false;    // the chain has no further directory
    std::string m_error;
    friend int tiffCacheErrorHandler(struct tiff*, void*, const char*, const char*, va_list);
};

}  // namespace pdfengine::image
