#pragma once
// CIE L*a*b* colours shown as colour-managed viewers show them on an sRGB
// screen: the values are relative to the image's white, which becomes the
// screen's white (relative colorimetric, as ICC colour management renders
// it). The white, D50 as an ICC connection space has it, is adapted to
// sRGB's D65 by the Bradford transform. A white point the image names
// changes nothing here: its Lab values are already relative to it.
#include <array>

namespace pdfengine::image {

class LabToSrgb {
public:
    LabToSrgb();
    // L* from 0 to 100, a* and b* as they are; answers encoded sRGB
    // components from 0 to 1, colours beyond sRGB clipped.
    std::array<double, 3> operator()(double lightness, double a, double b) const;

private:
    // Lab's white as XYZ, and XYZ to linear sRGB with the adaptation in it.
    std::array<double, 3> m_white;
    std::array<std::array<double, 3>, 3> m_toLinearRgb;
};

}  // namespace pdfengine::image
