// The fit engine: the placement that images, imported pages and text lines
// share (placeInFit), and the drawing of an XObject (imported page or image)
// on the current page from a reference point and the fit options.

#include <cmath>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

namespace {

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

constexpr double MaxFitExtent = 1e6;
constexpr double MaxPosition = 1e4;
constexpr double MaxScale = 1e4;
// The largest matrix entry written: far beyond any sensible placement, well
// inside what pdfNumber prints.
constexpr double MaxMatrixEntry = 1e9;

bool withinRange(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

// The limits of the option values, for options parsed here and for options
// built in code alike.
void checkFitOptions(const FitOptions& fit)
{
    if (fit.boxsize)
        for (double b : *fit.boxsize)
            if (!withinRange(b, MaxFitExtent) || b < 0)
                throw badFit("boxsize");
    for (double p : fit.position)
        if (!withinRange(p, MaxPosition))
            throw badFit("position");
    for (double s : fit.scale)
        if (!withinRange(s, MaxScale) || s == 0)
            throw badFit("scale");
    if (!withinRange(fit.dpi, 1e5) || fit.dpi < 0)
        throw badFit("dpi");
}

// Written with five decimals, as pdfNumber writes it.
double asWritten(double v) { return std::fabs(v) < 0.000005 ? 0.0 : std::round(v * 1e5) / 1e5; }

// The matrix as it will be written must place the object somewhere visible:
// finite entries of a printable size and a linear part that does not collapse
// to a line or a point once rounded.
void checkDrawable(const Matrix& m)
{
    for (double v : m)
        if (!withinRange(v, MaxMatrixEntry))
            throw Error(errc::BadOptionValue, "The placed object is too large");
    if (asWritten(m[0]) * asWritten(m[3]) - asWritten(m[1]) * asWritten(m[2]) == 0)
        throw Error(errc::BadOptionValue, "The placed object is too small");
}

}  // namespace

std::span<const OptionSpec> fitOptionSchema() { return FitSchema; }

FitOptions fitOptionsFrom(const OptionList& list)
{
    FitOptions fit;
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
        if (list.numbers("boxsize").size() != 2)
            throw badFit("boxsize");
        pair("boxsize", box);
        fit.boxsize = box;
    }
    pair("position", fit.position);
    pair("scale", fit.scale);
    if (auto method = list.keyword("fitmethod"))
        fit.fitmethod = *method;
    if (auto o = list.keyword("orientate"))
        fit.orientate = *o == "west" ? 90 : *o == "south" ? 180 : *o == "east" ? 270 : 0;
    fit.adjustpage = list.boolean("adjustpage");
    if (list.has("dpi")) {
        std::vector<double> d = list.numbers("dpi");
        if (d.size() > 2 || (d.size() == 2 && d[1] != d[0]))
            throw badFit("dpi");
        fit.dpi = d[0];
    }
    checkFitOptions(fit);
    return fit;
}

FitOptions parseFitOptions(std::string_view text) { return fitOptionsFrom(OptionList::parse(text, FitSchema)); }

std::string FitPlacement::openingOperators() const
{
    std::string ops = "q\n";
    if (clip)
        ops += pdfNumber((*clip)[0]) + " " + pdfNumber((*clip)[1]) + " " + pdfNumber((*clip)[2]) + " " +
               pdfNumber((*clip)[3]) + " re W n\n";
    return ops + pdfMatrix(matrix) + "cm\n";
}

FitPlacement placeInFit(const Matrix& objectToBox, double w0, double h0, double x, double y, const FitOptions& fit)
{
    if (!withinRange(x, MaxFitExtent) || !withinRange(y, MaxFitExtent))
        throw Error(errc::BadOptionValue, "The reference point is out of range");
    checkFitOptions(fit);
    if (!std::isfinite(w0) || !std::isfinite(h0) || w0 < 0 || h0 < 0 || (w0 == 0 && h0 == 0))
        throw Error(errc::BadOptionValue, "The object to place has no size");

    // Orientation (counter-clockwise): upright box -> box [0 W0] x [0 H0].
    Matrix m = objectToBox;
    double W0 = w0, H0 = h0;
    switch (fit.orientate) {
    case 90: m = composeMatrices(m, {0, 1, -1, 0, h0, 0}); W0 = h0; H0 = w0; break;
    case 180: m = composeMatrices(m, {-1, 0, 0, -1, w0, h0}); break;
    case 270: m = composeMatrices(m, {0, -1, 1, 0, 0, w0}); W0 = h0; H0 = w0; break;
    default: break;
    }

    // Scale by the fit method.
    std::string method = fit.fitmethod;
    double kx = fit.scale[0], ky = fit.scale[1];
    if (fit.boxsize) {
        double bw = (*fit.boxsize)[0], bh = (*fit.boxsize)[1];
        if (method == "auto")
            method = (W0 * kx > bw || H0 * ky > bh) ? "meet" : "nofit";
        if (method == "meet" || method == "slice" || method == "entire") {
            if (!(bw > 0 && bh > 0))
                throw badFit("boxsize");
            // A box without width or height scales by its other side.
            double sx = W0 > 0 ? bw / W0 : bh / H0, sy = H0 > 0 ? bh / H0 : sx;
            if (method == "meet")
                kx = ky = std::min(sx, sy);
            else if (method == "slice")
                kx = ky = std::max(sx, sy);
            else
                kx = sx, ky = sy;
        }
    }
    double W = W0 * std::fabs(kx), H = H0 * std::fabs(ky);
    if (!withinRange(W, MaxFitExtent) || !withinRange(H, MaxFitExtent))
        throw Error(errc::BadOptionValue, "The placed object is too large");
    // A negative scale mirrors within the same box.
    m = composeMatrices(m, {kx, 0, 0, ky, kx < 0 ? W : 0, ky < 0 ? H : 0});

    // Position: inside the box, or around the reference point.
    FitPlacement placed;
    double ox, oy;
    if (fit.boxsize) {
        double bw = (*fit.boxsize)[0], bh = (*fit.boxsize)[1];
        ox = x + (bw - W) * fit.position[0] / 100.0;
        oy = y + (bh - H) * fit.position[1] / 100.0;
        placed.right = x + bw;
        placed.top = y + bh;
        if (method == "clip" || method == "slice")
            placed.clip = std::array<double, 4>{x, y, bw, bh};
    } else {
        ox = x - W * fit.position[0] / 100.0;
        oy = y - H * fit.position[1] / 100.0;
        placed.right = ox + W;
        placed.top = oy + H;
    }
    placed.matrix = composeMatrices(m, {1, 0, 0, 1, ox, oy});
    checkDrawable(placed.matrix);
    return placed;
}

FitPlacement fitObject(ContextImpl& ctx, const Placeable& object, double x, double y, std::string_view options)
{
    return fitObject(ctx, object, x, y, parseFitOptions(options));
}

FitPlacement placeObject(ContextImpl& ctx, const Placeable& object, double x, double y, const FitOptions& fit)
{
    PageState& page = ctx.currentPage("Placing an object");

    // Natural size, at the requested resolution for images.
    double w0 = object.width, h0 = object.height;
    if (fit.dpi > 0 && object.pixelWidth > 0 && object.pixelHeight > 0) {
        w0 = object.pixelWidth * 72.0 / fit.dpi;
        h0 = object.pixelHeight * 72.0 / fit.dpi;
    }
    // An image paints the unit square; a form is upright in [0 w0] x [0 h0]
    // already, in its own units.
    const Matrix objectToBox =
        object.unitSquare ? Matrix{w0, 0, 0, h0, 0, 0} : Matrix{object.unit, 0, 0, object.unit, 0, 0};
    const FitPlacement placed = placeInFit(objectToBox, w0, h0, x, y, fit);

    if (fit.adjustpage) {
        if (!(placed.right > 0 && placed.top > 0) || placed.right > 200000 || placed.top > 200000)
            throw Error(errc::BadPageSize, "The adjusted page size is out of range");
        page.width = placed.right;
        page.height = placed.top;
        if (page.dict.hasKey("/CropBox"))
            page.dict.removeKey("/CropBox");
    }
    return placed;
}

FitPlacement fitObject(ContextImpl& ctx, const Placeable& object, double x, double y, const FitOptions& fit)
{
    const FitPlacement placed = placeObject(ctx, object, x, y, fit);
    std::string name = ctx.resourceName("/XObject", object.xobject, object.unitSquare ? "Im" : "Fm", object.objects);
    ctx.appendContent(placed.openingOperators() + name + " Do\nQ");
    return placed;
}

}  // namespace pdfengine
