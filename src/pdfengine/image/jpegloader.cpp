// JPEG files go into the PDF unchanged as DCTDecode data; only the markers are
// read, to learn size, components, resolution and colour profile.
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/jpegheader.h"
#include "pdfengine/image/sourcefile.h"

namespace pdfengine::image {

namespace {
ColorFamily familyOf(int components)
{
    return components == 1 ? ColorFamily::Gray : components == 3 ? ColorFamily::Rgb : ColorFamily::Cmyk;
}
}  // namespace

// Fills the colour and filter part of a description from a JPEG header; false
// when the stream is not plain DCTDecode data or its profile does not fit.
bool describeJpegStream(const JpegHeader& header, const LoadOptions& options, ImageDescription& d,
                        std::string& error)
{
    if (!header.decodableByDct()) {
        error = "JPEG coding not supported (12-bit, arithmetic, lossless or hierarchical)";
        return false;
    }
    d.width = header.width;
    d.height = header.height;
    d.bitsPerComponent = 8;
    d.filter = Filter::Dct;
    const ColorFamily family = familyOf(header.components);
    d.colorSpace = ColorSpace::device(family);
    if (options.honorIccProfile && (header.iccIncomplete || !header.iccProfile.empty())) {
        if (header.iccIncomplete || !iccProfileFits(header.iccProfile, header.components)) {
            error = "embedded ICC profile does not fit the image";
            return false;
        }
        d.colorSpace.kind = ColorSpace::Kind::IccBased;
        d.colorSpace.iccProfile = header.iccProfile;
    }
    // Adobe's CMYK JPEGs store inverted values.
    if (header.components == 4 && header.adobe)
        d.decode = {1, 0, 1, 0, 1, 0, 1, 0};
    if (header.components == 3 && header.adobe && header.adobeTransform == 0)
        d.decodeParms.emplace_back("ColorTransform", 0);
    return true;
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
    if (!describeJpegStream(header, options, d, error))
        return loadFailure(error);
    d.dpiX = header.dpiX();
    d.dpiY = header.dpiY();
    d.orientation = header.exifOrientation;
    d.data.source = file.identity();
    d.data.append(DataSegment::Origin::SourceFile, 0, file.size());
    LoadResult r;
    r.image = std::move(d);
    return r;
}

}  // namespace pdfengine::image
