#pragma once
// Content streams that several pages of a source show as their one content
// although they show it differently. Each goes into an output document once,
// as an inner form that every such page's own form draws (pdisource.cpp).
// Private to the engine.

#include <map>
#include <optional>

#include <qpdf/QPDFObjGen.hh>

#include "pdfengine/pagegeometry.h"

namespace pdfengine {

class SourcePageList;

// Found in one pass over the pages' /Contents that reads no stream: a page
// counts when its /Contents names one object (itself a reference, or the
// one item of an array). Only the pages that name an object some other page
// names too are read further, for their boxes. A page that names its stream
// otherwise (through an array object of its own) is not counted: its form
// holds the stream by itself, as an unshared page's does.
class SharedContentStreams {
public:
    SharedContentStreams() = default;
    explicit SharedContentStreams(const SourcePageList& pages);

    // The box that holds what each page naming `stream` as its one content
    // shows of it (the union of their crop boxes, in the content's own
    // space), when those pages show it differently: other crop boxes, turned
    // otherwise, or a transparency group (which stays on the page's own
    // form). nullopt when one page names it, or when all of them draw it
    // alike (they share one form whole).
    std::optional<Rect> box(QPDFObjGen stream) const;

private:
    std::map<QPDFObjGen, Rect> m_boxes;
};

}  // namespace pdfengine
