#pragma once
// The forms a source made for the output document (ContentSource::Form),
// found again and named on the open page, and kept by their output number
// once their page is written. Private to the page copy.

#include <cstddef>
#include <functional>
#include <memory>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"

namespace pdfengine {

// Forms looked at for a page that draws what other pages draw, with
// resources or groups of their own.
inline constexpr std::size_t MaxSharedFormCandidates = 8;

// `made`, a form made for the output document, as the open page names it;
// null when its page was never written (it is to be made again).
const Placeable* namedOnOpenPage(ContextImpl& ctx, ContentSource::Form& made);
// Once the open page is written (page by page), the form that `find` finds
// again keeps only its output number, if it is still the one made among
// that page's objects: the page's objects go.
void keepOnlyNumberOnceWritten(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                               std::function<ContentSource::Form*(ContentSource&)> find);
// Drops what `source` made for an earlier output document.
void formsForDocument(ContextImpl& ctx, ContentSource& source);

}  // namespace pdfengine
