#pragma once
// Whether an embedded ICC profile can map an image's colours at all. A
// profile whose header fits the image may still hold nothing a colour
// engine can build a transform from (no tag table, no tone curves) or a
// colorant matrix that folds every colour onto a line or a point (red and
// blue colorants of zero: poppler and Ghostscript then draw a photo as a
// green rectangle). Such a profile is left out of the PDF, as if the image
// had none, and said in a line; a profile the image's decoders would use is
// kept. Colour tables (A2B tags) are taken as they are: only their presence
// is judged.
#include <cstdint>
#include <string>
#include <vector>

namespace pdfengine::image {

struct ImageDescription;

// Why the profile cannot map colours, in words for a warning line ("its red,
// green and blue colorants make a singular matrix"); empty when it can. The
// header's own fit to the image (size, signature, colour space) is
// iccProfileFits' question.
std::string iccProfileFault(const std::vector<std::uint8_t>& profile);

// The line of an image whose embedded profile was left out for `fault`:
// "<kind> colour profile left out: it cannot map colours (<fault>)".
std::string iccProfileLeftOutLine(const std::string& kind, const std::string& fault);

// Makes the image's colour space ICCBased on `profile`, over the device
// family it has, where the profile maps colours; one that cannot is left
// out, and its line (of an image of `kind`) is the answer. Empty: kept.
std::string useIccProfile(ImageDescription& d, std::vector<std::uint8_t> profile, const std::string& kind);

}  // namespace pdfengine::image
