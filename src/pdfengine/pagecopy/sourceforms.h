#pragma once
// What the files that draw source pages share (pageforms.cpp,
// sharedforms.cpp, partbypart.cpp, storedpage.cpp): the forms a source made
// for the output document, found again and named on the open page; the
// budgets its content reads spend; small readers of a page's values and
// content. Private to the page copy.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/pdisource.h"

namespace pdfengine {

// Forms looked at for a page that draws what other pages draw, with
// resources or groups of their own.
inline constexpr std::size_t MaxSharedFormCandidates = 8;

// Whether `a` and `b`, values of one source, are the same: one indirect
// object, or direct values equal item by item (up to a bound of items;
// beyond it they count as unequal).
bool sameValue(QPDFObjectHandle a, QPDFObjectHandle b);

// The budget of decoded content that the checks of `source` spend (made on
// first need: its size is then read).
ContentReadBudget& contentBudget(ContextImpl& ctx, SourceDocument& source);
// The budget of decoded content that the reading of what resources the
// pages of `source` use spends.
ContentReadBudget& namesBudget(ContextImpl& ctx, SourceDocument& source);

// `made`, a form made for the output document, as the open page names it;
// null when its page was never written (it is to be made again).
const Placeable* namedOnOpenPage(ContextImpl& ctx, SourceDocument::Form& made);
// Once the open page is written (page by page), the form that `find` finds
// again keeps only its output number, if it is still the one made among
// that page's objects: the page's objects go.
void keepOnlyNumberOnceWritten(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source,
                               std::function<SourceDocument::Form*(SourceDocument&)> find);
// Drops what `source` made for an earlier output document.
void formsForDocument(ContextImpl& ctx, SourceDocument& source);

// A form stream with the data of the source's `stream` as stored, its
// filters kept; uninitialized when its filters cannot be copied.
QPDFObjectHandle storedForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, QPDFObjectHandle stream);
// Makes `dict` a form XObject's that draws within `box`.
void makeForm(QPDFObjectHandle dict, const Rect& box);
// The streams of a page's /Contents, in order.
std::vector<QPDFObjectHandle> contentStreams(QPDFObjectHandle page);

}  // namespace pdfengine
