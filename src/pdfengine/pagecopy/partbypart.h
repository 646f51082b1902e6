#pragma once
// Source pages whose /Contents has several parts, drawn part by part:
// whether they may be, and how. Private to the page copy.

#include <memory>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/pdisource.h"

namespace pdfengine {

// How a page's form draws its parts one by one: after each part's form,
// the state the part leaves set again (leftstate.h), and the matrix, from
// the page form's space, in which the part's form is drawn.
struct PartByPart {
    std::vector<std::string> after;
    std::vector<Matrix> matrices;
    int savedOpen = 0;  // q's the replays leave open, closed after the last part
    bool namesResources = false;  // whether a replay names the page's resources
};

// How the parts of a page are drawn part by part, where they name some
// stream more than once, or one that other pages name too (`sharesPart`),
// and every part that other drawing follows leaves a state that can be set
// again after its form (it draws alone, or leftstate.h): each distinct part
// is then a form of its own. The last part's state needs no replay: what it
// leaves, its form's end sets back with nothing of the page's after it.
// But where the replays before it leave a q open, it must not restore more
// than it saves (its Q would restore the q in the source, but not out of
// its form). Nullopt where the page is joined.
std::optional<PartByPart> drawnPartByPart(ContextImpl& ctx, SourceDocument& source,
                                          const std::vector<QPDFObjectHandle>& parts, bool sharesPart);

// The prefix of names for the forms of a page's `parts` parts ("/P", as
// long as needed) that the page's resources `resources` do not name.
std::string partNamePrefix(QPDFObjectHandle resources, std::size_t parts);

// The box, in the space `matrix` maps onto the page form's, that shows
// `crop` of the page form; nullopt where the matrix has no inverse.
std::optional<Rect> boxUnder(const Matrix& matrix, const Rect& crop);

}  // namespace pdfengine
