#include "pdfengine/image/codedcheck.h"

#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"

namespace pdfengine::image {

std::optional<CodedDataVerdict> checkImageFile(const std::string& path, const ImageLimits& limits,
                                               FileIdentity& identity, const std::shared_ptr<HeldBytesBudget>& held)
{
    std::string error;
    const auto file = SourceFile::open(path, error);
    if (!file)
        return std::nullopt;
    identity = file->identity();
    unsigned char head[16] = {};
    const std::size_t got = file->readSome(0, head, sizeof head);
    const ImageType type = sniffImageType(head, got);
    if (type != ImageType::Jpeg && type != ImageType::Jpeg2000)
        return std::nullopt;
    // Read once for the check, and handed on where there is room; read
    // whole for the check alone where there is not.
    const bool handedOn = held && file->readWhole(WholeReadLimit, held);
    if (!handedOn)
        file->readWhole(WholeReadLimit);
    try {
        CodedDataVerdict verdict = type == ImageType::Jpeg ? checkJpegFile(*file, limits) : checkJpeg2000File(*file, limits);
        if (handedOn)
            verdict.bytes = file->bytes();
        return verdict;
    } catch (const std::exception&) {
        // Its load meets the same and says why.
        return std::nullopt;
    }
}

}  // namespace pdfengine::image
