#pragma once
// A neutral description of one PDF image XObject, produced by the image
// loaders and turned into PDF objects by the engine. Nothing here knows about
// qpdf; the pixel data is described by where its bytes live, never held.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pdfengine::image {

enum class ColorFamily { Gray, Rgb, Cmyk };

// Number of colour components of a device family.
int componentCount(ColorFamily family);

struct ColorSpace {
    enum class Kind { Device, Indexed, IccBased };
    Kind kind = Kind::Device;
    // Device family; for Indexed the base family, for IccBased the alternate.
    ColorFamily family = ColorFamily::Gray;
    // Indexed: base-family components per entry, (hival + 1) entries.
    std::vector<std::uint8_t> palette;
    // IccBased: the profile's bytes; N is componentCount(family).
    std::vector<std::uint8_t> iccProfile;

    static ColorSpace device(ColorFamily f) { ColorSpace c; c.family = f; return c; }
    int components() const { return kind == Kind::Indexed ? 1 : componentCount(family); }
};

enum class Filter { None, Dct, Jpx, CcittFax, Flate, Lzw, RunLength };

// One integer entry of a /DecodeParms dictionary (name without the slash).
using DecodeParm = std::pair<std::string, long long>;

// Identity of a source file at load time. Data read later from the file is
// only trusted while size, modification time and inode are unchanged.
struct FileIdentity {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A run of stored bytes: either in the source file or in the document's spool.
struct DataSegment {
    enum class Origin { SourceFile, Spool };
    Origin origin = Origin::Spool;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

class SourceBytes;

// The encoded stream data of an image, in order.
struct ImageData {
    FileIdentity source;                 // meaningful when a segment comes from the file
    std::vector<DataSegment> segments;
    // The source file's bytes as the load read them (sourcefile.h), when it
    // read the file whole: its segments are then written from these, the
    // bytes that were checked, and the file is not read again.
    std::shared_ptr<const SourceBytes> held;
    std::uint64_t totalLength() const;
    bool usesSourceFile() const;
    // Appends a segment, merging it with the previous one when contiguous.
    void append(DataSegment::Origin origin, std::uint64_t offset, std::uint64_t length);
};

struct ImageDescription {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerComponent = 8;            // 0: not written (JPXDecode)
    bool colorSpaceInData = false;       // JPX data that carries its own colour space
    ColorSpace colorSpace;
    Filter filter = Filter::None;
    std::vector<DecodeParm> decodeParms;
    std::vector<double> decode;          // empty: default
    bool isMask = false;                 // a 1-bit stencil (/ImageMask), used for explicit masks
    std::unique_ptr<ImageDescription> softMask;     // /SMask (gray)
    std::unique_ptr<ImageDescription> explicitMask; // /Mask as a stream
    std::vector<int> colorKeyMask;       // /Mask [min max ...]
    int smaskInData = 0;                 // JPX: /SMaskInData
    double dpiX = 0;                     // 0 when unknown
    double dpiY = 0;
    int orientation = 1;                 // TIFF/EXIF orientation 1..8
    int minimumPdfVersion = 13;          // as 10 * major + minor
    ImageData data;

    // A new description that has only this one's size, resolution and
    // orientation: the start of another way to store the same picture.
    ImageDescription geometryOnly() const
    {
        ImageDescription d;
        d.width = width;
        d.height = height;
        d.dpiX = dpiX;
        d.dpiY = dpiY;
        d.orientation = orientation;
        return d;
    }
};

}  // namespace pdfengine::image
