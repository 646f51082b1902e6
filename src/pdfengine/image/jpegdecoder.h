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

// What libjpeg makes of a stream's markers, up to its first scan.
struct JpegMarkers {
    bool read = false;  // libjpeg read them without an error
    // The colour of the coded samples as libjpeg takes it from the JFIF and
    // Adobe markers and the component ids: what it decodes them as.
    enum class Coding { Gray, YCbCr, Rgb, Cmyk, Ycck, Other };
    Coding coding = Coding::Other;
    bool adobe = false;  // an Adobe marker, whose transform flag every reader goes by
    int adobeTransform = 0;
    // libjpeg's warning of stray bytes between the markers, in its own words,
    // where that is the first thing it warns of; empty otherwise.
    std::string strayBytes;
};

// Reads the markers of the stream with libjpeg, as far as its first scan.
JpegMarkers readJpegMarkers(const SourceFile& file, const ImageData& stream, const ImageLimits& limits);

// The work libjpeg may spend on the scans of a stream, counted in blocks
// (8 x 8 samples of one component) read: every block of the picture read
// this many times over (a small picture may read its blocks more often, up
// to a fixed amount of work). Real progressive files read their blocks 2.3
// to 5.3 times on average (33 files of Debian's wallpaper and theme packages
// and of the test corpora; libjpeg's own progression reads a grey picture's
// blocks 6 times): twice that is left to files made otherwise. One whose
// scans go on past it is made to spend the decoder's time, whose picture is
// drawn from the scans within it; with refinement scans, which libjpeg reads
// coefficient by coefficient, that is a few decodes' time.
inline constexpr int JpegBlockReadsPerBlock = 12;

struct JpegReadCheck {
    bool clean = false;
    // The scan reader (jpegscanread.h) found the stream clean: libjpeg read
    // the markers only.
    bool readQuickly = false;
    // What libjpeg met where the stream is not clean: its first warning or
    // the error it stopped at, in its own words, or that the scans went past
    // the work budget.
    std::string damage;
};

// Reads every scan of the stream and answers whether libjpeg met neither a
// warning nor an error; it stops at the first. The single scan of a
// sequential Huffman stream whose file is in memory is read by the scan
// reader, which finds every code without decoding a coefficient, where it
// is sure of libjpeg's answer; other single-scan streams are decoded at an
// eighth of their size, which reads every coded value but spends next to
// nothing on the samples. The scans of a multi-scan stream are read into
// libjpeg's coefficients without drawing them, within the work budget; a
// progressive stream in memory whose scan headers libjpeg would warn of as
// out of order is judged by them first, before any scan is read, with
// libjpeg's words for the first such scan.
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
// is written; where it stops before, nothing is. Scans past the work budget
// are not read: the picture of the scans before them is written, with a
// warning that says so. Memory stays within the limits: the coefficients of
// multi-scan files are held whole, and beyond the decoded byte limit the file
// is refused.
JpegDecodeResult decodeJpegSamples(const SourceFile& file, const ImageData& stream, SpoolFile& spool,
                                   const ImageLimits& limits, ImageDescription& d);

}  // namespace pdfengine::image
