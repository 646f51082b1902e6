#pragma once
// The header of a JPEG stream, read from its markers (without decoding).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pdfengine::image {

class SourceFile;

struct JpegHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    int precision = 0;
    int frameType = -1;             // SOF marker - 0xC0
    bool adobe = false;             // APP14 "Adobe" present
    int adobeTransform = -1;
    int densityUnits = 0;           // JFIF: 1 per inch, 2 per centimetre
    double densityX = 0;
    double densityY = 0;
    int exifOrientation = 1;
    double exifResolutionX = 0;
    double exifResolutionY = 0;
    int exifResolutionUnit = 2;
    std::uint64_t scanStart = 0;    // offset of the first SOS marker (and its fill bytes)
    // The bytes before scanStart that make a well-formed header: a single
    // range from SOI in the usual file; stray bytes and empty segments that
    // libjpeg skips are left out.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> cleanRanges;
    bool iccIncomplete = false;     // ICC_PROFILE chunks present but inconsistent
    std::vector<std::uint8_t> iccProfile;

    // Baseline, extended sequential or progressive Huffman, 8-bit: what a
    // DCTDecode filter reads.
    bool decodableByDct() const;
    // What libjpeg decodes: the above, and arithmetic coding (sequential or
    // progressive), 8-bit.
    bool decodableByLibjpeg() const;
    // True when the header holds bytes that a clean stream leaves out.
    bool hasStrayBytes() const { return cleanRanges.size() != 1; }
    double dpiX() const;
    double dpiY() const;
};

// Reads the markers from offset (where FF D8 must be) up to the start of scan.
// False when the stream is not a well-formed JPEG header.
bool readJpegHeader(const SourceFile& file, std::uint64_t offset, std::uint64_t end,
                    std::uint64_t metadataLimit, JpegHeader& header);

}  // namespace pdfengine::image

namespace pdfengine::image {
struct ImageData;
struct ImageDescription;
struct LoadOptions;
bool describeJpegStream(const JpegHeader& header, const LoadOptions& options, ImageDescription& d,
                        std::string& error, std::string& profileLine);
// The stream as the PDF holds it: the header without the stray bytes that
// libjpeg skips between the markers, then the coded data as it is.
ImageData cleanJpegStream(const SourceFile& file, const JpegHeader& header);
}  // namespace pdfengine::image
