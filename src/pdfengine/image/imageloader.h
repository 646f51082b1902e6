#pragma once
// Loading one image file into an ImageDescription. Each format has its own
// loader; this is the common entry with the type names of the engine's
// load-image call ("jpeg", "jpeg2000", "bmp", "gif", "png", "tiff", "auto").
#include "pdfengine/image/codedcheck.h"
#include "pdfengine/image/imagedescription.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pdfengine::image {

class SpoolFile;
class SpoolWriter;
class SourceFile;
class TiffReaderCache;

// Caps that keep a hostile or absurd file from taking the machine down.
struct ImageLimits {
    std::uint64_t maxPixels = 1ull << 28;            // 268 megapixels
    std::uint64_t maxDecodedBytes = 1ull << 30;      // of one decoded image held at once
    std::uint32_t maxDimension = 1u << 18;           // width or height
    std::uint64_t maxMetadataBytes = 16ull << 20;    // ICC profiles, palettes, tables
};

struct LoadOptions {
    int page = 1;                   // TIFF directory, 1-based
    bool honorIccProfile = true;
    int pdfVersion = 17;            // of the output document, as 10 * major + minor
    // The source may disappear before the document is written: keep a copy of
    // even the pass-through data in the spool.
    bool copySourceData = false;
};

// What a loader needs besides the file: the document's spool for decoded data,
// the document's open multipage TIFF and the verdicts on coded data checked
// ahead (none: the loaders check the files themselves).
struct LoadEnvironment {
    SpoolFile& spool;
    TiffReaderCache& tiffCache;
    ImageLimits limits;
    CodedDataChecks* checks = nullptr;
    // The verdict made ahead on the file being loaded, which loadImageFile
    // takes from `checks` for every file it opens (so that the checks follow
    // the writer through files of every kind); none: the loader checks.
    std::optional<CodedDataVerdict> checkedAhead = std::nullopt;
};

struct LoadResult {
    std::optional<ImageDescription> image;
    std::string error;              // why the file was refused, when image is empty
    // What the reader should know of a loaded file: damage that the decoder
    // worked around as the usual decoders do (data ending early). Empty
    // when the file is whole.
    std::string warning;
};

// "auto" and the other type names; an unknown name is an error of the call.
enum class ImageType { Auto, Jpeg, Jpeg2000, Bmp, Gif, Png, Tiff };
std::optional<ImageType> parseImageType(std::string_view name);
// The type of a file by its first bytes (Auto when none fits).
ImageType sniffImageType(const unsigned char* head, std::size_t length);

LoadResult loadImageFile(ImageType type, const std::string& path, const LoadOptions& options,
                         LoadEnvironment& environment);

// The single loaders, on an open file whose type is already decided.
LoadResult loadJpeg(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment);
LoadResult loadJpeg2000(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment);
LoadResult loadPng(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment);
LoadResult loadGif(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment);
LoadResult loadBmp(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment);
LoadResult loadTiff(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment);

// Shared helpers of the loaders.
LoadResult loadFailure(std::string reason);
// Why PDF readers could not draw an image so described (a palette they cannot
// hold, a depth they do not read); empty when they can. loadImageFile refuses
// such a result, so that a loader's slip is a refused file, never a page that
// every reader draws blank.
std::string undrawableReason(const ImageDescription& d);
// True when width x height is within the limits (and neither is 0).
bool pixelCountAllowed(std::uint64_t width, std::uint64_t height, const ImageLimits& limits);
// The line of an image whose pixels index past its palette of `entries`
// colours, up to `highestIndex`; empty when they do not. Such pixels are
// drawn black, as libpng and Qt decode them.
std::string paletteOverrunLine(std::size_t entries, int highestIndex, const std::string& kind);
// Pads a palette (RGB triples) with black entries up to `highestIndex`, so
// that every index its pixels use is one a PDF palette holds (readers clamp
// an index past /Indexed's hival, each its own way); answers the line of
// paletteOverrunLine.
std::string padPalette(std::vector<std::uint8_t>& palette, int highestIndex, const std::string& kind);
// Gives the image a soft mask (/SMask, gray, Flate data) of its own size
// from alpha samples of `bits` bits; soft masks need PDF 1.4.
void attachSoftMask(ImageDescription& d, ImageData alpha, int bits);
// Spools the rows of a decoded image as Flate data into the image's own data
// and, when alpha is wanted, its alpha rows beside them; finish() makes the
// alpha the image's soft mask.
class DecodedRowSpool {
public:
    DecodedRowSpool(SpoolFile& spool, ImageDescription& d, bool withAlpha);
    ~DecodedRowSpool();
    DecodedRowSpool(const DecodedRowSpool&) = delete;
    DecodedRowSpool& operator=(const DecodedRowSpool&) = delete;

    bool withAlpha() const { return m_alpha != nullptr; }
    // The alpha row is ignored without alpha.
    void writeRow(const std::uint8_t* colour, std::size_t colourBytes, const std::uint8_t* alpha, std::size_t alphaBytes);
    void finish(int alphaBits);

private:
    ImageDescription& m_image;
    std::unique_ptr<SpoolWriter> m_colour;
    ImageData m_alphaData;
    std::unique_ptr<SpoolWriter> m_alpha;
};
// Puts a sample of 1, 2, 4, 8 or 16 bits into a row at sample position
// index, most significant bits first (the row starts zeroed below 8 bits).
void putSample(std::uint8_t* row, std::uint64_t index, int bits, std::uint32_t value);
// A colour sample stored multiplied by its alpha, with the alpha divided back
// out; both samples run from 0 to max.
inline std::uint64_t unpremultiplied(std::uint64_t colour, std::uint64_t alpha, std::uint64_t max)
{
    return alpha ? std::min<std::uint64_t>(max, (colour * max + alpha / 2) / alpha) : 0;
}
// Resolution helpers: dots per unit to dots per inch, 0 when unusable.
double dotsPerInch(double value, int unit);  // unit 1 inch, 2 centimetre, 3 metre

}  // namespace pdfengine::image
