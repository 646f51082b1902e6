// The fit engine: places an XObject (imported page or image) on the current
// page from a reference point and the fit options.

#include <cmath>

#include "pdfengine/contextimpl.h"

namespace pdfengine {

namespace {

// Keys, kinds and keyword choices that parseFitOptions gives OptionList::parse for checking the
// option text.
const OptionSpec FitSchema[] = {
    {"boxsize", OptionType::Numbers},
    {"position", OptionType::Numbers},
    {"fitmethod", OptionType::Keyword, {"nofit", "clip", "meet", "slice", "entire", "auto"}},
    {"scale", OptionType::Numbers},
    {"orientate", OptionType::Keyword, {"north", "west", "south", "east"}},
    {"adjustpage", OptionType::Boolean},
    {"dpi", OptionType::Numbers},
};

Error badFit(std::string_view key) { return Error(errc::BadOptionValue, "Bad value for option '" + std::string(key) + "'"); }

// Composition: apply a, then b.
Matrix then(const Matrix& a, const Matrix& b)
{
    // A point is multiplied by a and then by b, in PDF's [a b c d e f] layout. Example: a scale
    // {2,0,0,2,0,0} then a shift {1,0,0,1,5,0} gives {2,0,0,2,5,0}, so the shift is not scaled.
    return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

// Bound in points for box sizes, the reference point and the placed width and height.
constexpr double MaxExtent = 1e6;

}  // namespace

std::span<const OptionSpec> fitOptionSchema() { return FitSchema; }

// Absent keys keep the FitOptions defaults; every value out of range throws BadOptionValue naming
// its key.
FitOptions fitOptionsFrom(const OptionList& list)
{
    FitOptions fit;
    // One number fills both entries and two give x and y; more than two throws. Example: "scale 2"
    // gives {2, 2}.
    auto pair = [&](std::string_view key, std::array<double, 2>& target) {
        std::vector<double> v = list.numbers(key);
        if (v.empty())
            return;
        if (v.size() > 2)
            throw badFit(key);
        target = {v[0], v.size() == 2 ? v[1] : v[0]};
    };
    if (list.has("boxsize")) {
        std::array<double, 2> box{};
        // Unlike position and scale, boxsize must have exactly two numbers; one is not doubled.
        if (list.numbers("boxsize").size() != 2)
            throw badFit("boxsize");
        pair("boxsize", box);
        // A zero box passes here; only meet, slice and entire need a positive one later.
        if (box[0] < 0 || box[1] < 0 || box[0] > MaxExtent || box[1] > MaxExtent)
            throw badFit("boxsize");
        fit.boxsize = box;
    }
    pair("position", fit.position);
    for (double p : fit.position)
        if (std::fabs(p) > 1e4)
            throw badFit("position");
    pair("scale", fit.scale);
    // A zero scale would collapse the object; negative scales stay and mirror in fitObject.
    for (double s : fit.scale)
        if (s == 0 || std::fabs(s) > 1e4)
            throw badFit("scale");
    if (auto method = list.keyword("fitmethod"))
        fit.fitmethod = *method;
    if (auto o = list.keyword("orientate"))
        fit.orientate = *o == "west" ? 90 : *o == "south" ? 180 : *o == "east" ? 270 : 0;
    fit.adjustpage = list.boolean("adjustpage");
    if (list.has("dpi")) {
        std::vector<double> d = list.numbers("dpi");
        // One resolution serves both axes, so a second value must repeat the first.
        if (d.size() > 2 || d[0] < 0 || d[0] > 1e5 || (d.size() == 2 && d[1] != d[0]))
            throw badFit("dpi");
        fit.dpi = d[0];
    }
    return fit;
}

FitOptions parseFitOptions(std::string_view text) { return fitOptionsFrom(OptionList::parse(text, FitSchema)); }

void fitObject(ContextImpl& ctx, const Placeable& object, double x, double y, std::string_view options)
{
    fitObject(ctx, object, x, y, parseFitOptions(options));
}

void fitObject(ContextImpl& ctx, const Placeable& object, double x, double y, const FitOptions& fit)
{
    PageState& page = ctx.currentPage("Placing an object");
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > MaxExtent || std::fabs(y) > MaxExtent)
        throw Error(errc::BadOptionValue, "The reference point is out of range");

    // Natural size, at the requested resolution for images.
    double w0 = object.width, h0 = object.height;
    // Example: 300 pixels at 150 dpi give a natural width of 144 points; objects without pixel
    // sizes keep width and height.
    if (fit.dpi > 0 && object.pixelWidth > 0 && object.pixelHeight > 0) {
        w0 = object.pixelWidth * 72.0 / fit.dpi;
        h0 = object.pixelHeight * 72.0 / fit.dpi;
    }
    // The negated test also rejects NaN sizes.
    if (!(w0 > 0 && h0 > 0) || !std::isfinite(w0) || !std::isfinite(h0))
        throw Error(errc::BadOptionValue, "The object to place has no size");

    // Object space -> upright natural box [0 w0] x [0 h0].
    Matrix m = object.unitSquare ? Matrix{w0, 0, 0, h0, 0, 0} : Matrix{1, 0, 0, 1, 0, 0};
    // Orientation (counter-clockwise) -> box [0 W0] x [0 H0].
    double W0 = w0, H0 = h0;
    switch (fit.orientate) {
    // A point (x, y) goes to (h0 - y, x): the box turns counter-clockwise and is shifted back to
    // start at the origin, and width and height swap.
    case 90: m = then(m, {0, 1, -1, 0, h0, 0}); W0 = h0; H0 = w0; break;
    case 180: m = then(m, {-1, 0, 0, -1, w0, h0}); break;
    case 270: m = then(m, {0, -1, 1, 0, 0, w0}); W0 = h0; H0 = w0; break;
    default: break;
    }

    // Scale by the fit method.
    std::string method = fit.fitmethod;
    double kx = fit.scale[0], ky = fit.scale[1];
    if (fit.boxsize) {
        double bw = (*fit.boxsize)[0], bh = (*fit.boxsize)[1];
        // auto only shrinks: it takes meet when the scaled object overflows the box in either
        // direction, otherwise nofit keeps the scale option.
        if (method == "auto")
            method = (W0 * kx > bw || H0 * ky > bh) ? "meet" : "nofit";
        if (method == "meet" || method == "slice" || method == "entire") {
            if (!(bw > 0 && bh > 0))
                throw badFit("boxsize");
            // These methods replace the scale option. Example: a 200 by 100 object in a 100 by 100
            // box gives sx 0.5 and sy 1. meet takes 0.5 (100 by 50), slice takes 1 (200 by 100,
            // clipped), and entire stretches to 100 by 100.
            double sx = bw / W0, sy = bh / H0;
            if (method == "meet")
                kx = ky = std::min(sx, sy);
            else if (method == "slice")
                kx = ky = std::max(sx, sy);
            else
                kx = sx, ky = sy;
        }
    }
    double W = W0 * std::fabs(kx), H = H0 * std::fabs(ky);
    if (W > MaxExtent || H > MaxExtent)
        throw Error(errc::BadOptionValue, "The placed object is too large");
    // A negative scale mirrors within the same box.
    m = then(m, {kx, 0, 0, ky, kx < 0 ? W : 0, ky < 0 ? H : 0});

    // Position the object: inside the box, or around the reference point.
    double ox, oy, right, top;
    // In a box, position is a percentage of the free space. Example: a box 100 wide, an object 60
    // wide and position 50 give ox = x + 20. Without a box, the reference point sits at that
    // percentage of the object, so 50 centres it on (x, y).
    if (fit.boxsize) {
        double bw = (*fit.boxsize)[0], bh = (*fit.boxsize)[1];
        ox = x + (bw - W) * fit.position[0] / 100.0;
        oy = y + (bh - H) * fit.position[1] / 100.0;
        // The extent used by adjustpage is the box's far corner, even when a sliced object
        // overflows it.
        right = x + bw;
        top = y + bh;
    } else {
        ox = x - W * fit.position[0] / 100.0;
        oy = y - H * fit.position[1] / 100.0;
        right = ox + W;
        top = oy + H;
    }
    m = then(m, {1, 0, 0, 1, ox, oy});

    // The name under which the page's /XObject resources list the object, with prefix Im for
    // unit-square objects and Fm for others.
    std::string name = ctx.resourceName("/XObject", object.xobject, object.unitSquare ? "Im" : "Fm");
    std::string ops = "q\n";
    // Only clip and slice cut to the box; the rectangle comes before cm, so it is in page space.
    bool clip = fit.boxsize && (method == "clip" || method == "slice");
    if (clip)
        ops += pdfNumber(x) + " " + pdfNumber(y) + " " + pdfNumber((*fit.boxsize)[0]) + " " +
               pdfNumber((*fit.boxsize)[1]) + " re W n\n";
    // q and Q keep the clip and the matrix from affecting later content of the page.
    ops += pdfMatrix(m) + "cm\n" + name + " Do\nQ";
    ctx.appendContent(ops);

    if (fit.adjustpage) {
        // The new page size must be positive and at most 200000 in each direction.
        if (!(right > 0 && top > 0) || right > 200000 || top > 200000)
            throw Error(errc::BadPageSize, "The adjusted page size is out of range");
        page.width = right;
        page.height = top;
        // A crop box from before would not match the new page size, so it is removed.
        if (page.dict.hasKey("/CropBox"))
            page.dict.removeKey("/CropBox");
    }
}

}  // namespace pdfengine
