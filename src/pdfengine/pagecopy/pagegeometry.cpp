/*
 * Reads page and annotation boxes from PDF arrays and works out where a source page's default
 * space lands in the upright box of its form. readRect and numbersOf refuse any non-finite number
 * or one beyond 1e7 in size, and matrixOf falls back to the identity. The rectangle helpers
 * intersect, bound, contain and transform boxes. pageGeometry chains them: media box (US Letter
 * when unreadable), crop clipped to it, rotation cut to quarter turns, then the toBox matrix and
 * the upright size.
 */
#include "pdfengine/pagecopy/pagegeometry.h"

#include <algorithm>
#include <cmath>

#include "pdfengine/pagecopy/pagetree.h"

namespace pdfengine {

std::optional<Rect> readRect(QPDFObjectHandle box, bool allowEmpty)
{
    if (!box.isArray() || box.getArrayNItems() != 4)
        return std::nullopt;
    double v[4];
    // One unreadable, infinite or oversized corner number refuses the whole box.
    for (int i = 0; i < 4; ++i)
        if (!box.getArrayItem(i).getValueAsNumber(v[i]) || !std::isfinite(v[i]) || std::fabs(v[i]) > 1e7)
            return std::nullopt;
    // Corners are sorted, so [100 200 0 0] reads as llx 0, lly 0, urx 100, ury 200.
    Rect r{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    if (r.empty() && !allowEmpty)
        return std::nullopt;
    return r;
}

Rect intersection(const Rect& a, const Rect& b)
{
    return {std::max(a.llx, b.llx), std::max(a.lly, b.lly), std::min(a.urx, b.urx), std::min(a.ury, b.ury)};
}

Rect bounding(const Rect& a, const Rect& b)
{
    return {std::min(a.llx, b.llx), std::min(a.lly, b.lly), std::max(a.urx, b.urx), std::max(a.ury, b.ury)};
}

bool contains(const Rect& outer, const Rect& inner, double tolerance)
{
    return inner.llx >= outer.llx - tolerance && inner.lly >= outer.lly - tolerance &&
           inner.urx <= outer.urx + tolerance && inner.ury <= outer.ury + tolerance;
}

std::optional<std::vector<double>> numbersOf(QPDFObjectHandle array)
{
    constexpr std::size_t MaxNumbers = 1'000'000;
    // The count is checked before any item is read, so an oversized array is refused without
    // walking it.
    if (!array.isArray() || static_cast<std::size_t>(array.getArrayNItems()) > MaxNumbers)
        return std::nullopt;
    std::vector<double> numbers;
    for (QPDFObjectHandle& item : array.getArrayAsVector()) {
        double v = 0;
        if (!item.getValueAsNumber(v) || !std::isfinite(v) || std::fabs(v) > 1e7)
            return std::nullopt;
        numbers.push_back(v);
    }
    return numbers;
}

Matrix matrixOf(QPDFObjectHandle array)
{
    std::optional<std::vector<double>> v = numbersOf(array);
    if (!v || v->size() != 6)
        return {1, 0, 0, 1, 0, 0};
    return {(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]};
}

Rect transformRect(const Matrix& m, const Rect& r)
{
    const Point corners[] = {transformPoint(m, {r.llx, r.lly}), transformPoint(m, {r.urx, r.lly}),
                             transformPoint(m, {r.urx, r.ury}), transformPoint(m, {r.llx, r.ury})};
    // Seeded with the first corner; taking the bounds of all four corners keeps rotated or skewed
    // rectangles whole.
    Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners) {
        out.llx = std::min(out.llx, p.x);
        out.lly = std::min(out.lly, p.y);
        out.urx = std::max(out.urx, p.x);
        out.ury = std::max(out.ury, p.y);
    }
    return out;
}

Rect clippedToFit(const FitPlacement& placed, const Rect& area)
{
    if (!placed.clip)
        return area;
    // The clip is given as origin plus width and height, turned here into corners.
    const auto& [x, y, w, h] = *placed.clip;
    return intersection(area, Rect{x, y, x + w, y + h});
}

PageGeometry pageGeometry(const SourcePageInfo& info)
{
    PageGeometry g;
    const std::optional<Rect> mediaBox = readRect(info.mediaBox);
    g.mediaBoxAssumed = !mediaBox;
    const Rect media = mediaBox.value_or(Rect{0, 0, 612, 792});
    // A crop box wholly outside the media box intersects to empty, so the page falls back to the
    // media box.
    g.crop = intersection(readRect(info.cropBox).value_or(media), media);
    if (g.crop.empty())
        g.crop = media;
    if (QPDFObjectHandle rotate = info.rotate; rotate.isInteger())
        g.rotate = static_cast<int>(((rotate.getIntValue() % 360) + 360) % 360);
    if (g.rotate % 90 != 0)
        g.rotate = 0;
    const Rect& c = g.crop;
    const double cw = c.width(), ch = c.height();
    switch (g.rotate) {
    // Crop [0 0 612 792] gives {0,-1,1,0,0,612}: point (612,792) maps to (792,0) and (0,0) to
    // (0,612), filling a 792 x 612 box.
    case 90: g.toBox = {0, -1, 1, 0, -c.lly, c.llx + cw}; break;
    case 180: g.toBox = {-1, 0, 0, -1, cw + c.llx, ch + c.lly}; break;
    case 270: g.toBox = {0, 1, -1, 0, c.lly + ch, -c.llx}; break;
    // Unrotated, the crop's lower-left corner moves to the origin.
    default: g.toBox = {1, 0, 0, 1, -c.llx, -c.lly}; break;
    }
    if (QPDFObjectHandle page = info.page; page.isDictionary())
        if (double unit = 0; page.getKey("/UserUnit").getValueAsNumber(unit) && std::isfinite(unit) && unit > 0)
            g.userUnit = unit;
    // A quarter or three-quarter turn swaps width and height.
    const bool turned = g.rotate == 90 || g.rotate == 270;
    g.width = turned ? ch : cw;
    g.height = turned ? cw : ch;
    return g;
}

}  // namespace pdfengine
