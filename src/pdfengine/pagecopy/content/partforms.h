#pragma once
// Source pages whose /Contents has several parts, drawn part by part:
// whether they may be, and how. Private to the page copy.

#include <functional>
#include <memory>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/content/contentsource.h"

namespace pdfengine {

// How a page's form draws its parts one by one: after each part's form,
// the state the part leaves set again (statereplay.h), and the matrix, from
// the page form's space, in which the part's form is drawn.
struct PartByPart {
    std::vector<std::string> after;
    std::vector<Matrix> matrices;
    std::vector<int> savedBy;  // q's each part's replay leaves open
    int savedOpen = 0;  // q's the replays leave open, closed after the last part
    bool namesResources = false;  // whether a replay names the page's resources
};

// How the parts of a page are drawn part by part, where they name some
// stream more than once, or one that other pages name too (`sharesPart`),
// and every part that other drawing follows leaves a state that can be set
// again after its form (it draws alone, or statereplay.h): each distinct part
// is then a form of its own. The last part's state needs no replay: what it
// leaves, its form's end sets back with nothing of the page's after it.
// But where the replays before it leave a q open, it must not restore more
// than it saves (its Q would restore the q in the source, but not out of
// its form). Nullopt where the page is joined.
std::optional<PartByPart> drawnPartByPart(ContextImpl& ctx, ContentSource& source,
                                          const std::vector<QPDFObjectHandle>& parts, bool sharesPart);

// Each distinct part of a page drawn part by part (or the inner form of
// its one content): its form, its name in the page form's content, and
// whether it is the inner form of a stream that other pages
// show too (made with its resources for every page that shows it).
struct PartForm {
    QPDFObjectHandle form;
    std::string name;
    bool inner = false;
    Rect box;  // in the part's own space, what shows of the page form's box
    QPDFObjGen part;  // the source's stream
};

// The inner form of a part that other pages show too, differently
// (innerforms.h), drawn in the page's form, which clips it to the page's
// box; null for a part of the page's own.
using InnerForm = std::function<const Placeable*(const QPDFObjectHandle& part)>;

// The form of a page drawn part by part, and whether its own content holds
// parts of the page (which draw with the page's resources).
struct PartByPartForm {
    QPDFObjectHandle form;
    bool holdsParts = false;
};

// The form of a page whose `streams` are drawn part by part as `byPart`
// says, within the page form's box `crop`: each distinct part gets a form in
// `partForms` (its inner form, else its data as stored), under a name the
// page's `resources` do not use, with the box that shows of it; each is
// drawn where the page names it, followed by the state it leaves set again.
// But the parts at the end that would each be a form drawn by this page
// alone, once, go into the form's own content, decoded, where that costs
// about what they take as stored (ownTail). Uninitialized, with `partForms`
// empty, where a part cannot be drawn so (its filters cannot be copied, or
// its space has no box): the page's parts are then joined.
PartByPartForm partByPartForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& sourceHandle,
                              const std::vector<QPDFObjectHandle>& streams, const PartByPart& byPart,
                              QPDFObjectHandle resources, const Rect& crop, const InnerForm& innerForm,
                              std::vector<PartForm>& partForms);

}  // namespace pdfengine
