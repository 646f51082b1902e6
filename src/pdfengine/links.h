#pragma once
// Link annotations with URI actions.

#include <array>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/graphicsstate.h"

namespace pdfengine {

// The border drawn around the links added afterwards.
struct LinkBorder {
    std::array<double, 3> color{0, 0, 0};
    bool dashed = false;
    double width = 1;                   // 0: no visible border
    std::array<double, 2> dash{3, 3};   // on and off lengths of a dashed border
};

// The URI of a link as written: bytes outside printable ASCII are
// percent-encoded (the text is taken as UTF-8); relative URIs stay relative
// and are resolved by viewers against the document's /URI /Base.
std::string linkUri(std::string_view url);

// A /Link annotation over the quadrilateral `corners` (lower left, lower right,
// upper right, upper left, in default page coordinates): its bounding box is
// the /Rect; a quadrilateral that is not an upright rectangle is also given as
// /QuadPoints.
QPDFObjectHandle makeWeblink(QPDF& out, const std::array<Point, 4>& corners, const LinkBorder& border,
                             const std::string& uri);

}  // namespace pdfengine
