#pragma once
// Content streams that several pages of a source show differently: as their
// one content, each with other boxes, or as a part of a /Contents of several.
// Each goes into an output document once, as an inner form that every such
// page's own form draws (innerforms.h). Private to the engine.

#include <map>
#include <set>
#include <optional>

#include <qpdf/QPDFObjGen.hh>

#include "pdfengine/pagecopy/pagegeometry.h"

namespace pdfengine {

class SourcePageList;

// Found in one pass over the pages' /Contents that reads no stream: a page
// counts for each object its /Contents names (itself a reference, or the
// items of a direct array), once however often it names it, and a page
// object listed again counts once. Only the pages that name an object some
// other page names too are read further, for their boxes. A page that names
// its streams otherwise (through an array object of its own) is not
// counted: its form holds them by itself, as an unshared page's does.
class SharedContentStreams {
public:
    SharedContentStreams() = default;
    explicit SharedContentStreams(const SourcePageList& pages);

    // The box that holds what each page naming `stream` shows of it (the
    // union of their crop boxes, in the content's own space), when those
    // pages show it differently: other crop boxes, turned otherwise, with a
    // transparency group (which stays on the page's own form), or as a part
    // of several. nullopt when one page names it, or when all of them name
    // it as their one content and draw it alike (they share one form whole).
    std::optional<Rect> box(QPDFObjGen stream) const;
    // Whether more pages than one name `stream` in their /Contents: as
    // counted above, and also as an item of a /Contents array object (read
    // with the first page that names it, and once more where another page
    // names it too: each of its items is then named by more pages than one).
    bool namedByPages(QPDFObjGen stream) const { return m_namedByPages.count(stream) > 0; }

private:
    std::map<QPDFObjGen, Rect> m_boxes;
    std::set<QPDFObjGen> m_namedByPages;
};

}  // namespace pdfengine
