#pragma once
// Checks of an image file's coded data by the decoder of its kind, which
// decide whether a JPEG or JPEG 2000 stream may go into the PDF as it is:
// only what our own decoder reads cleanly, in a layout that every mainstream
// reader draws. A build checks its upcoming sources on other cores while it
// writes (checkahead.h); a load takes the verdict made for the very file it
// opened, or checks the file itself.
#include "pdfengine/image/imagedescription.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pdfengine::image {

class HeldBytesBudget;
class SourceBytes;
class SourceFile;
struct ImageLimits;

struct CodedDataVerdict {
    bool passable = false;   // the stream may go into the PDF as it is
    std::string damage;      // what the decoder met, where it may not
    // The file's bytes as the check read them, for its load to take instead
    // of reading the file again; null where the check did not hold them.
    std::shared_ptr<const SourceBytes> bytes;
};

// A check and a load read a file of at most this size whole into memory,
// once: what is checked is what goes into the PDF. Larger files are read
// piece by piece, by each of them.
inline constexpr std::uint64_t WholeReadLimit = 16ull << 20;

// The checks of the single kinds, on an open file of that kind. JPEG: libjpeg
// reads every scan of the stream as the PDF would hold it without a warning,
// within the work budget of its scans (jpegdecoder.h).
// JPEG 2000: a kind every reader draws as the decoders do (8-bit sRGB or
// grey JP2 files, see jpeg2000loader.cpp) that openjpeg decodes without an
// error; the other kinds are not decoded here, since their load decodes them.
CodedDataVerdict checkJpegFile(const SourceFile& file, const ImageLimits& limits);
CodedDataVerdict checkJpeg2000File(const SourceFile& file, const ImageLimits& limits);

// Opens the file and checks it by its first bytes; nullopt for the kinds
// that have nothing to check and for files that do not open (their load
// then says why). `identity` gets the identity of the file checked. A file
// the check reads whole gives its bytes with the verdict where `held` has
// room for them (charged there until they are freed).
std::optional<CodedDataVerdict> checkImageFile(const std::string& path, const ImageLimits& limits,
                                               FileIdentity& identity,
                                               const std::shared_ptr<HeldBytesBudget>& held = nullptr);

// Verdicts made elsewhere, for the loads to take.
class CodedDataChecks {
public:
    virtual ~CodedDataChecks() = default;
    // The verdict on the file of this identity, waiting while it is being
    // made; nullopt when none is made for it (the load then checks itself).
    virtual std::optional<CodedDataVerdict> take(const FileIdentity& file) = 0;
};

}  // namespace pdfengine::image
