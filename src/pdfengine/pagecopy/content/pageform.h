#pragma once
// The form XObject of a source page for the output document. Private to
// the engine.

#include <memory>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"

namespace pdfengine {

struct ContentSource;

// Makes (once per output document) the form XObject of page `index` of
// `source`; with `withGroup`, the form carries the page's transparency group
// (/Group) as its own. Pages that draw alike (the same content streams with
// equal resources, boxes and group) share one form. A page's one content
// stream goes out as stored; one that other pages show differently
// (SharedContentStreams) goes out once, as an inner form with the page's
// resources that the page's own form (its box, turn and group) draws. The
// parts of a /Contents that has several are drawn part by part where every
// part but the last draws alone or leaves state that can be set again after
// its form (statereplay.h; a part that other pages name too is then such an
// inner form), or joined (joinedcontent.h), and what they lose is then in
// source.lastFormProblem.
const Placeable& formForPage(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, int index,
                             bool withGroup = true);


}  // namespace pdfengine
