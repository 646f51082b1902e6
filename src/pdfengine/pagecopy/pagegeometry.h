#pragma once
// Boxes of pages and annotations, and where a source page's own space lands
// once the page is placed. Private to the engine.

#include <optional>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

// A PDF rectangle array of four finite numbers of sensible size, corners in
// any order. nullopt for anything else, and for a box without area unless
// `allowEmpty`.
std::optional<Rect> readRect(QPDFObjectHandle box, bool allowEmpty = false);
// The numbers of a PDF array of finite numbers of sensible size (at most a
// million of them); nullopt for anything else.
std::optional<std::vector<double>> numbersOf(QPDFObjectHandle array);
// A PDF matrix array (/Matrix of a form or pattern); the identity, as
// readers take it, for anything but six such numbers.
Matrix matrixOf(QPDFObjectHandle array);
// The part both rectangles cover (empty() when they do not meet).
Rect intersection(const Rect& a, const Rect& b);
// The smallest rectangle that holds both.
Rect bounding(const Rect& a, const Rect& b);
// Whether `inner` lies within `outer`, give or take `tolerance`.
bool contains(const Rect& outer, const Rect& inner, double tolerance);
// The bounding box of the rectangle once transformed.
Rect transformRect(const Matrix& m, const Rect& r);
// The part of `area` (on the page) that an object placed as `placed` says
// may draw on: within the fit box when the placement clips, else all of it.
Rect clippedToFit(const FitPlacement& placed, const Rect& area);

// What of a source page shows and how its default space maps onto the upright
// box [0 width] x [0 height] of its form (crop box inside the media box,
// rotation in quarter turns).
struct PageGeometry {
    Rect crop;
    int rotate = 0;                   // 0, 90, 180 or 270
    Matrix toBox{1, 0, 0, 1, 0, 0};
    double width = 0, height = 0;     // upright, in the page's own units
    // How many points a unit of the page's space is: its /UserUnit where
    // that is a positive number, else 1. Readers that honour it (MuPDF,
    // Ghostscript) draw the page that many times its size in units.
    double userUnit = 1;
    // The page has no /MediaBox that is a rectangle (none, or not four
    // numbers): it is taken as US Letter, where readers take it each their
    // own way.
    bool mediaBoxAssumed = false;
};
// The line of a page whose media box is assumed.
inline constexpr const char* AssumedMediaBoxLine =
    "the page's /MediaBox is missing or not a rectangle: taken as US Letter (612 x 792 pt)";
struct SourcePageInfo;
PageGeometry pageGeometry(const SourcePageInfo& info);

}  // namespace pdfengine
