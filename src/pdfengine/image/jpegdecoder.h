#pragma once
// Decoding a whole JPEG file with libjpeg, for the files whose data a
// DCTDecode filter cannot take as it is: arithmetic coding, and data that
// ends before the end-of-image marker (libjpeg then draws the rest as it
// always does and warns; the page shows the same picture).
#include <cstdint>
#include <string>

namespace pdfengine::image {

class SourceFile;
class SpoolFile;
struct ImageDescription;
struct ImageLimits;

struct JpegDecodeResult {
    bool ok = false;
    std::string error;    // why decoding failed
    std::string warning;  // libjpeg's warning of data ending early, if any
};

// Decodes the file's samples (grey, RGB or CMYK as stored, 8 bits) into
// Flate data in the spool, described in `d` (whose size and colour space
// the caller has set from the header). Memory stays within the limits: the
// coefficients of multi-scan files are held whole, and beyond the decoded
// byte limit the file is refused; so is a file with an absurd number of
// scans.
JpegDecodeResult decodeJpegSamples(const SourceFile& file, SpoolFile& spool, const ImageLimits& limits,
                                   ImageDescription& d);

}  // namespace pdfengine::image
