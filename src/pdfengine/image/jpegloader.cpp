// JPEG files go into the PDF as DCTDecode data, unchanged but for stray bytes
// between the markers (left out, with a warning), when libjpeg reads every
// scan of that stream without a warning and every reader takes its colour as
// libjpeg does; the markers tell size, components, resolution and colour
// profile. Files that DCTDecode cannot take (arithmetic coding), that end
// before their end-of-image marker, whose data libjpeg finds damaged or
// whose colour coding readers would take otherwise are decoded with libjpeg
// and written losslessly instead, damage named in a warning: the page shows
// what libjpeg recovers, where readers would differ or draw nothing.
#include "pdfengine/image/codedcheck.h"
#include "pdfengine/image/iccprofile.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/jpegdecoder.h"
#include "pdfengine/image/jpegheader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"

#include <algorithm>

namespace pdfengine::image {

namespace {
ColorFamily familyOf(int components)
{
    return components == 1 ? ColorFamily::Gray : components == 3 ? ColorFamily::Rgb : ColorFamily::Cmyk;
}

// Fills the colour part of a description from a JPEG header, for samples as
// libjpeg gives them and as DCTDecode reads them; false when the embedded
// profile does not fit. A profile that cannot map colours is left out, its
// line in `profileLine`.
bool describeJpegColour(const JpegHeader& header, const LoadOptions& options, ImageDescription& d,
                        std::string& error, std::string& profileLine)
{
    d.width = header.width;
    d.height = header.height;
    d.bitsPerComponent = 8;
    const ColorFamily family = familyOf(header.components);
    d.colorSpace = ColorSpace::device(family);
    if (options.honorIccProfile && (header.iccIncomplete || !header.iccProfile.empty())) {
        const std::string misfit = header.iccIncomplete ? "it is cut short, some of its JPEG chunks missing"
                                                        : iccProfileMisfit(header.iccProfile, header.components);
        if (!misfit.empty()) {
            error = iccProfileRefusal(misfit);
            return false;
        }
        profileLine = useIccProfile(d, header.iccProfile, "JPEG");
    }
    // Adobe's CMYK JPEGs store inverted values.
    if (header.components == 4 && header.adobe)
        d.decode = {1, 0, 1, 0, 1, 0, 1, 0};
    return true;
}

}  // namespace

// Fills the colour and filter part of a description from a JPEG header; false
// when the stream is not plain DCTDecode data or its profile does not fit.
bool describeJpegStream(const JpegHeader& header, const LoadOptions& options, ImageDescription& d,
                        std::string& error, std::string& profileLine)
{
    if (!header.decodableByDct()) {
        error = "JPEG coding not supported (12-bit, arithmetic, lossless or hierarchical)";
        return false;
    }
    if (!describeJpegColour(header, options, d, error, profileLine))
        return false;
    d.filter = Filter::Dct;
    return true;
}

namespace {

// How a stream goes into the PDF so that every reader takes its colour as
// libjpeg decodes it. Readers go by the Adobe marker's transform flag where
// there is one, where libjpeg lets a JFIF marker decide first; without one,
// poppler and MuPDF go by /ColorTransform, while Ghostscript takes three
// components for YCbCr whatever it says. So a stream libjpeg reads as RGB
// without an Adobe marker gets one, and a JFIF stream whose Adobe marker says
// RGB is decoded.
struct DctColourForm {
    bool passable = false;
    int colorTransform = -1;              // /ColorTransform, written when 0 or 1
    bool addUntransformedMarker = false;  // an Adobe marker of transform 0 after SOI
};

DctColourForm dctColourForm(const JpegMarkers& m, int components)
{
    using Coding = JpegMarkers::Coding;
    DctColourForm form;
    if (!m.read)
        return form;
    if (components == 1) {
        form.passable = m.coding == Coding::Gray;
    } else if (components == 3 && m.coding == Coding::YCbCr) {
        form.passable = !m.adobe || m.adobeTransform == 1;
        form.colorTransform = 1;
    } else if (components == 3 && m.coding == Coding::Rgb) {
        form.passable = true;
        form.colorTransform = 0;
        form.addUntransformedMarker = !m.adobe;
    } else if (components == 4 && m.coding == Coding::Cmyk) {
        form.passable = !m.adobe || m.adobeTransform == 0;
        form.colorTransform = 0;
    } else if (components == 4 && m.coding == Coding::Ycck) {
        form.passable = m.adobe && m.adobeTransform == 2;
        form.colorTransform = 1;
    }
    return form;
}

// The stream with an Adobe marker after its SOI marker: version 100, no
// flags, transform 0 (no colour transform).
ImageData withUntransformedMarker(const ImageData& stream, SpoolFile& spool)
{
    static const std::uint8_t segment[] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00,
                                           0x64, 0x00, 0x00, 0x00, 0x00, 0x00};
    ImageData out;
    out.source = stream.source;
    const DataSegment& start = stream.segments.front();  // from SOI on
    out.append(start.origin, start.offset, 2);
    const std::uint64_t at = spool.append(segment, sizeof segment);
    out.append(DataSegment::Origin::Spool, at, sizeof segment);
    out.append(start.origin, start.offset + 2, start.length - 2);
    for (std::size_t i = 1; i < stream.segments.size(); ++i)
        out.append(stream.segments[i].origin, stream.segments[i].offset, stream.segments[i].length);
    return out;
}

}  // namespace

// True when an end-of-image marker follows the first scan. Entropy-coded data
// cannot hold FF D9, so a file cut short has none; searching from the end
// finds it at once in the usual file, while data appended after the image is
// allowed.
bool hasEndOfImage(const SourceFile& file, std::uint64_t scanStart)
{
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t end = file.size();
    while (end > scanStart + 2) {
        const std::uint64_t start = std::max<std::uint64_t>(scanStart, end > buffer.size() ? end - buffer.size() : 0);
        const std::size_t n = static_cast<std::size_t>(end - start);
        if (!file.readAt(start, buffer.data(), n))
            return false;
        for (std::size_t i = n - 1; i > 0; --i)
            if (buffer[i - 1] == 0xFF && buffer[i] == 0xD9)
                return true;
        end = start + 1;  // keep one byte of overlap for a marker across the edge
    }
    return false;
}

ImageData cleanJpegStream(const SourceFile& file, const JpegHeader& header)
{
    ImageData stream;
    stream.source = file.identity();
    for (const auto& [from, to] : header.cleanRanges)
        stream.append(DataSegment::Origin::SourceFile, from, to - from);
    stream.append(DataSegment::Origin::SourceFile, header.scanStart, file.size() - header.scanStart);
    return stream;
}

CodedDataVerdict checkJpegFile(const SourceFile& file, const ImageLimits& limits)
{
    CodedDataVerdict verdict;
    JpegHeader header;
    if (!readJpegHeader(file, 0, file.size(), limits.maxMetadataBytes, header)) {
        verdict.damage = "damaged JPEG header";
        return verdict;
    }
    if (!pixelCountAllowed(header.width, header.height, limits)) {
        verdict.damage = "JPEG image size out of range";
        return verdict;
    }
    const JpegReadCheck check = checkJpegStream(file, cleanJpegStream(file, header), limits);
    verdict.passable = check.clean;
    verdict.damage = check.damage;
    return verdict;
}

LoadResult loadJpeg(const SourceFile& file, const LoadOptions& options, LoadEnvironment& environment)
{
    JpegHeader header;
    if (!readJpegHeader(file, 0, file.size(), environment.limits.maxMetadataBytes, header))
        return loadFailure("damaged JPEG header");
    if (!pixelCountAllowed(header.width, header.height, environment.limits))
        return loadFailure("JPEG image size out of range");
    ImageDescription d;
    std::string error;
    LoadResult r;
    ImageData stream = cleanJpegStream(file, header);
    std::string damage;
    bool passable = header.decodableByDct() && hasEndOfImage(file, header.scanStart);
    if (passable) {
        std::optional<CodedDataVerdict> verdict = std::move(environment.checkedAhead);
        if (!verdict) {
            const JpegReadCheck check = checkJpegStream(file, stream, environment.limits);
            verdict = CodedDataVerdict {check.clean, check.damage, nullptr};
        }
        passable = verdict->passable;
        damage = verdict->damage;
    }
    // The markers of the file itself: libjpeg names stray bytes between them,
    // which the stream leaves out.
    ImageData wholeFile;
    wholeFile.source = file.identity();
    wholeFile.append(DataSegment::Origin::SourceFile, 0, file.size());
    const JpegMarkers markers = readJpegMarkers(file, wholeFile, environment.limits);
    const DctColourForm form = dctColourForm(markers, header.components);
    passable = passable && form.passable;
    std::string profileLine;
    if (passable) {
        if (!describeJpegStream(header, options, d, error, profileLine))
            return loadFailure(error);
        if (form.colorTransform >= 0)
            d.decodeParms.emplace_back("ColorTransform", form.colorTransform);
        d.data = form.addUntransformedMarker ? withUntransformedMarker(stream, environment.spool) : std::move(stream);
    } else {
        if (!header.decodableByLibjpeg())
            return loadFailure("JPEG coding not supported (12-bit, lossless or hierarchical)");
        if (!describeJpegColour(header, options, d, error, profileLine))
            return loadFailure(error);
        JpegDecodeResult decoded = decodeJpegSamples(file, stream, environment.spool, environment.limits, d);
        if (!decoded.ok)
            return loadFailure(decoded.error);
        r.warning = std::move(decoded.warning);
        // The check met damage that the decode worked around without a word.
        if (r.warning.empty() && !damage.empty())
            r.warning = "damaged JPEG data, drawn as libjpeg decodes it (libjpeg: " + damage + ")";
    }
    if (!profileLine.empty())
        r.warning = r.warning.empty() ? profileLine : r.warning + "; " + profileLine;
    if (!markers.strayBytes.empty()) {
        const std::string stray = "damaged JPEG header, its stray bytes left out (libjpeg: " + markers.strayBytes + ")";
        r.warning = r.warning.empty() ? stray : r.warning + "; " + stray;
    }
    d.dpiX = header.dpiX();
    d.dpiY = header.dpiY();
    d.orientation = header.exifOrientation;
    r.image = std::move(d);
    return r;
}

}  // namespace pdfengine::image
