#pragma once
// Whether an embedded ICC profile can map an image's colours, judged by the
// colour engine PDF readers use (Little CMS: poppler and Ghostscript draw
// an /ICCBased image through it). A profile whose header fits the image may
// still be one that engine cannot read or link, or one that maps distinct
// colours to one (constant tone curves draw a photo as a black rectangle,
// a singular colorant matrix as a rectangle of one hue). Such a profile is
// left out of the PDF, as if the image had none, and said in a line; the
// image then goes out in its device colour space. A profile kept is written
// as the source holds it: the colour engine only judges it.
#include <cstdint>
#include <string>
#include <vector>

namespace pdfengine::image {

struct ImageDescription;

// Why the profile's header does not fit an image of `components` colour
// components, in words for a line ("it is cut short, 129 of its 3144
// bytes"; "it does not fit the image's colour space, a grey profile for RGB
// colours"); empty when it fits: a whole header, the declared size equal to
// the data, the profile signature, and the colour space of the components.
std::string iccProfileMisfit(const std::vector<std::uint8_t>& profile, int components);
bool iccProfileFits(const std::vector<std::uint8_t>& profile, int components);

// The load error of an image whose profile does not fit it, for the loaders
// that refuse such an image (the caller may load it again without its
// profile): "embedded ICC profile refused: <misfit>".
std::string iccProfileRefusal(const std::string& misfit);

// Why the profile cannot map colours, in words for a line ("it maps every
// colour to black"); empty when it can. Damage to its header is named as
// iccProfileMisfit names it; the fit of its colour space to an image is
// iccProfileMisfit's question.
std::string iccProfileFault(const std::vector<std::uint8_t>& profile);

// The line of an image whose embedded profile was left out for `cause` (a
// misfit or a fault): "<kind> colour profile left out: <cause>".
std::string iccProfileLeftOutLine(const std::string& kind, const std::string& cause);

// Makes the image's colour space ICCBased on `profile`, over the device
// family it has, where the profile maps colours; one that cannot is left
// out, and its line (of an image of `kind`) is the answer. Empty: kept.
std::string useIccProfile(ImageDescription& d, std::vector<std::uint8_t> profile, const std::string& kind);

}  // namespace pdfengine::image
