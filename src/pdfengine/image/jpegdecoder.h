#pragma once
// Reading a JPEG stream's coded data with libjpeg: the check that decides
// whether the stream may go into the PDF as it is (libjpeg reads every scan
// without a warning), and the decode of the streams that may not (arithmetic
// coding, data ending before the end-of-image marker, damaged data), whose
// samples are then written losslessly: the page shows what libjpeg recovers.
//
// Both read the stream as the PDF would hold it: the runs of the source file
// in `stream` (the clean header and the coded data after it), so that stray
// bytes left out of the header count for neither.
#include <cstdint>
#include <string>

namespace pdfengine::image {

class SourceFile;
class SpoolFile;
struct ImageData;
struct ImageDescription;
struct ImageLimits;

struct JpegReadCheck {
    bool clean = false;
    // What libjpeg met where the stream is not clean: its first warning or
    // the error it stopped at, in its own words.
    std::string damage;
};

// Reads every scan of the stream (decoding at an eighth of its size, which
// reads every coded value but spends next to nothing on the samples) and
// answers whether libjpeg met neither a warning nor an error.
JpegReadCheck checkJpegStream(const SourceFile& file, const ImageData& stream, const ImageLimits& limits);

struct JpegDecodeResult {
    bool ok = false;
    std::string error;    // why nothing could be decoded
    // What the page shows of damage, when libjpeg met any: data ending early
    // in libjpeg's words, other damage with what was drawn of it.
    std::string warning;
};

// Decodes the stream's samples (grey, RGB or CMYK as stored, 8 bits) into
// Flate data in the spool, described in `d` (whose size and colour space
// the caller has set from the header). Where libjpeg stops at an error after
// one or more whole scans of a multi-scan stream, the picture of those scans
// is written; where it stops before, nothing is. Memory stays within the
// limits: the coefficients of multi-scan files are held whole, and beyond
// the decoded byte limit the file is refused; so is a file with an absurd
// number of scans.
JpegDecodeResult decodeJpegSamples(const SourceFile& file, const ImageData& stream, SpoolFile& spool,
                                   const ImageLimits& limits, ImageDescription& d);

}  // namespace pdfengine::image
