#pragma once
// Destinations of links of a source PDF: which of its pages a link goes to
// and the view, and the destination again for the page where that page was
// placed. Private to the engine.

#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

struct SourceDocument;

struct PageDestination {
    int page = -1;                          // index in the source's page list
    std::string view = "/Fit";              // /XYZ, /Fit, /FitH, /FitV, /FitR, /FitB, /FitBH, /FitBV
    std::vector<std::optional<double>> arguments;  // the view's numbers; nullopt for null
    // The name or string by which the destination was named (the one the
    // link names, looked up in /Dests or /Names /Dests); uninitialized for
    // an explicit destination.
    QPDFObjectHandle name;
};

// The destination `destination` of `source` names: an explicit destination
// (an array whose first item is a page of the source), a dictionary with one
// under /D, or a name or string looked up in the source's /Dests or
// /Names /Dests (the whole tree, read once for the source), which the
// answer keeps. nullopt when it goes to no page of the source (another
// document's page number, a missing name, damage).
std::optional<PageDestination> readDestination(SourceDocument& source, QPDFObjectHandle destination);

// The destination's array once its page was placed with `toPage` (source
// page space onto the output page `page`): the view's coordinates follow the
// placement, and a quarter turn turns a horizontal view into a vertical one.
QPDFObjectHandle placedDestination(const PageDestination& destination, QPDFObjectHandle page, const Matrix& toPage);

}  // namespace pdfengine
