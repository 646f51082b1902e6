#pragma once
// Which directories of a TIFF are its pages: every directory but the
// reduced-resolution copies of another image (NewSubfileType bit 0:
// thumbnails, the smaller levels of a pyramid). A file made of such copies
// only has each of them as a page, so that it still shows.
#include <cstddef>
#include <functional>
#include <vector>

struct tiff;

namespace pdfengine::image {

// Whether the current directory is a reduced-resolution copy of another
// image.
bool isReducedResolution(struct tiff* tif);

// Walks the directory chain from the current directory, which must be the
// first, and answers the 0-based indexes of the page directories in order.
// `visit`, when given, is called at every directory read (the TIFF made
// current there) with its index. At most maxDirectories are read; the walk
// also ends where libtiff cannot read on (a loop, a damaged directory).
// The TIFF is left at an unspecified directory: set the one wanted next.
std::vector<int> tiffPageDirectories(struct tiff* tif, std::size_t maxDirectories,
                                     const std::function<void(int index)>& visit = {});

}  // namespace pdfengine::image
