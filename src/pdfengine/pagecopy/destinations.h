#pragma once
// Destinations of links of a source PDF: which of its pages a link goes to
// and the view, and the destination again for the page where that page was
// placed. Private to the engine.

#include <optional>
#include <string>
#include <utility>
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
    // link names, looked up in /Dests or /Names /Dests), as the source's
    // /Dests or name tree holds it; uninitialized for an explicit
    // destination.
    QPDFObjectHandle name;
};

// Every named destination of a source that goes to one of its pages: the
// names of its catalog's /Dests and the strings of its /Names /Dests tree,
// each with the destination it names (PageDestination::name set), sorted
// by page.
struct SourceNamedDestinations {
    std::vector<PageDestination> byPage;
    // The named destinations of `page`, in byPage.
    std::pair<const PageDestination*, const PageDestination*> on(int page) const;
};

// The destination `destination` of `source` names: an explicit destination
// (an array whose first item is a page of the source), a dictionary with one
// under /D, or a name or string looked up in the source's /Dests or
// /Names /Dests (the whole tree, read once for the source), which the
// answer keeps. nullopt when it goes to no page of the source (another
// document's page number, a missing name, damage).
std::optional<PageDestination> readDestination(SourceDocument& source, QPDFObjectHandle destination);

// The named destinations of `source` (read once for the source, in one pass
// over its /Dests and its name tree; a name whose destination cannot be
// read or goes to no page of the source is not among them).
const SourceNamedDestinations& sourceNamedDestinations(SourceDocument& source);

// The destination's array once its page was placed with `toPage` (source
// page space onto the output page `page`): the view's coordinates follow the
// placement, and a quarter turn turns a horizontal view into a vertical one.
QPDFObjectHandle placedDestination(const PageDestination& destination, QPDFObjectHandle page, const Matrix& toPage);

}  // namespace pdfengine
