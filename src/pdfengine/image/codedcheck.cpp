#include "pdfengine/image/codedcheck.h"

#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"

namespace pdfengine::image {

std::optional<CodedDataVerdict> checkImageFile(const std::string& path, const ImageLimits& limits,
                                               FileIdentity& identity)
{
    std::string error;
    const auto file = SourceFile::open(path, error);
    if (!file)
        return std::nullopt;
    identity = file->identity();
    unsigned char head[16] = {};
    const std::size_t got = file->readSome(0, head, sizeof head);
    try {
        switch (sniffImageType(head, got)) {
        case ImageType::Jpeg: return checkJpegFile(*file, limits);
        case ImageType::Jpeg2000: return checkJpeg2000File(*file, limits);
        default: return std::nullopt;
        }
    } catch (const std::exception&) {
        // Its load meets the same and says why.
        return std::nullopt;
    }
}

}  // namespace pdfengine::image
