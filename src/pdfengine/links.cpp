/*
 * Writes URI link annotations into a qpdf document. linkUri escapes a URL's bytes for the /URI
 * string. makeWeblink builds an indirect /Link annotation with its bounding /Rect, /QuadPoints
 * where the area is not an upright rectangle, the border in both /Border and /BS, the color and a
 * /URI action. The annotation is returned and not listed on any page here.
 */
#include "pdfengine/links.h"

#include <algorithm>
#include <cmath>

namespace pdfengine {

namespace {

// Reals with four decimal places, trailing zeros trimmed: 0.5 is written 0.5 and 1/3 is written
// 0.3333.
QPDFObjectHandle real(double value) { return QPDFObjectHandle::newReal(value, 4, true); }

}  // namespace

std::string linkUri(std::string_view url)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : url) {
        // Space, control bytes, DEL and every byte from 0x80 up are escaped. '%' passes unchanged,
        // so an escaped URL is not escaped twice. For example, "a b" becomes "a%20b", and the
        // UTF-8 bytes C3 A9 become "%C3%A9".
        if (b > 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            out += '%';
            // High nibble first: 0xC3 gives 'C' and then '3'.
            out += Digits[b >> 4];
            out += Digits[b & 15];
        }
    }
    return out;
}

QPDFObjectHandle makeWeblink(QPDF& out, const std::array<Point, 4>& corners, const LinkBorder& border,
                             const std::string& uri)
{
    // Starts at corner 0 and widens over all four, so /Rect bounds the corners whatever their
    // order.
    double llx = corners[0].x, lly = corners[0].y, urx = llx, ury = lly;
    for (const Point& p : corners) {
        llx = std::min(llx, p.x);
        lly = std::min(lly, p.y);
        urx = std::max(urx, p.x);
        ury = std::max(ury, p.y);
    }
    QPDFObjectHandle link = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    link.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    link.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    auto rect = QPDFObjectHandle::newArray();
    for (double v : {llx, lly, urx, ury})
        rect.appendItem(real(v));
    link.replaceKey("/Rect", rect);
    // Upright means the lower corners share y and the left corners share x, within 1e-6, so /Rect
    // alone covers the area. Corners (0,0), (10,10), (0,20), (-10,10) fail this, and their eight
    // numbers go to /QuadPoints in the order given.
    bool upright = std::fabs(corners[0].y - corners[1].y) < 1e-6 && std::fabs(corners[0].x - corners[3].x) < 1e-6;
    if (!upright) {
        auto quad = QPDFObjectHandle::newArray();
        for (const Point& p : corners) {
            quad.appendItem(real(p.x));
            quad.appendItem(real(p.y));
        }
        link.replaceKey("/QuadPoints", quad);
    }

    // /Border for older viewers, /BS for the style.
    auto borderArray = QPDFObjectHandle::newArray();
    // Corner radii of 0 horizontally and vertically, then the width; the dash array is added only
    // when dashed.
    borderArray.appendItem(QPDFObjectHandle::newInteger(0));
    borderArray.appendItem(QPDFObjectHandle::newInteger(0));
    borderArray.appendItem(real(border.width));
    auto dash = QPDFObjectHandle::newArray();
    dash.appendItem(real(border.dash[0]));
    dash.appendItem(real(border.dash[1]));
    if (border.dashed)
        borderArray.appendItem(dash);
    link.replaceKey("/Border", borderArray);
    auto bs = QPDFObjectHandle::newDictionary();
    bs.replaceKey("/Type", QPDFObjectHandle::newName("/Border"));
    bs.replaceKey("/W", real(border.width));
    // /D for a dashed style, /S for a solid one.
    bs.replaceKey("/S", QPDFObjectHandle::newName(border.dashed ? "/D" : "/S"));
    if (border.dashed)
        bs.replaceKey("/D", dash);
    link.replaceKey("/BS", bs);
    auto color = QPDFObjectHandle::newArray();
    // Three components, as border.color always holds.
    for (double c : border.color)
        color.appendItem(real(c));
    link.replaceKey("/C", color);

    auto action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/Type", QPDFObjectHandle::newName("/Action"));
    action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
    // The uri is written as given; makeWeblink does not pass it through linkUri.
    action.replaceKey("/URI", QPDFObjectHandle::newString(uri));
    link.replaceKey("/A", action);
    return link;
}

}  // namespace pdfengine
