/*
 * Finds which TIFF directories are pages by walking the chain once and skipping reduced-resolution
 * copies.
 */
#include "pdfengine/image/tiffpages.h"

#include <tiffio.h>

namespace pdfengine::image {

bool isReducedResolution(TIFF* tif)
{
    uint32_t type = 0;
    return TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &type) && (type & FILETYPE_REDUCEDIMAGE);
}

std::vector<int> tiffPageDirectories(TIFF* tif, std::size_t maxDirectories,
                                     const std::function<void(int index)>& visit)
{
    std::vector<int> pages;
    int count = 0;
    // The current directory counts before any read, so at least one index is produced; a file of
    // three thumbnails only yields 0, 1, 2.
    do {
        if (visit)
            visit(count);
        if (!isReducedResolution(tif))
            pages.push_back(count);
        ++count;
    } while (std::size_t(count) < maxDirectories && TIFFReadDirectory(tif));
    if (pages.empty()) {
        for (int i = 0; i < count; ++i)
            pages.push_back(i);
    }
    return pages;
}

}  // namespace pdfengine::image
