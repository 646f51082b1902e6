#pragma once
// What the files that draw source pages share (pageforms.cpp,
// sharedforms.cpp, partbypart.cpp, storedpage.cpp): the forms a source made
// for the output document, found again and named on the open page; content
// streams made forms; what reading a content stream told, within the
// source's budget; small readers of a page's values and content. Private to
// the page copy.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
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

// A form stream with the data of the source's `stream`, a content stream, as
// stored, its filters kept; uninitialized when its filters cannot be
// copied or its data is damaged (it is then decoded: joinedForm).
QPDFObjectHandle storedForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, QPDFObjectHandle stream);
// The same, damaged data too: a stream that does not decode to its end is
// then drawn by each reader as far as it decodes it, as the reader draws
// the source (say so: damagedPartsLine).
QPDFObjectHandle storedFormAsItIs(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source,
                                  QPDFObjectHandle stream);
// The line of the streams of a page's content `streams` of `source` that
// do not decode to their end (cutShortLine); empty where all do.
std::string damagedPartsLine(ContextImpl& ctx, SourceDocument& source, const std::vector<QPDFObjectHandle>& streams);
// Makes `dict` a form XObject's that draws within `box`.
void makeForm(QPDFObjectHandle dict, const Rect& box);
// The streams of a page's /Contents, in order.
std::vector<QPDFObjectHandle> contentStreams(QPDFObjectHandle page);

// What decoding `stream`, a content stream of `source`, to its end tells:
// read once for the source, within its budget (contentBudget).
const ContentDecode& contentDecode(ContextImpl& ctx, SourceDocument& source, QPDFObjectHandle stream);

// Whether `stream`, a content stream of `source`, is damaged: copied as
// stored, it would carry the damage into the output.
bool damagedContent(ContextImpl& ctx, SourceDocument& source, QPDFObjectHandle stream);

// What the content of `stream` of `source` does to the state that closing
// it needs (ContentEffect), read once for the source within its budget (of
// what can be read where it cannot be read to its end); nullopt where
// nothing can be told. With `pastBudget`, a stream the budget did not cover
// is read once more, past it: for a caller whose other way would decode the
// stream whole anyway (joining it, for every page that draws it).
const std::optional<ContentEffect>& cachedContentEffect(ContextImpl& ctx, SourceDocument& source,
                                                        const QPDFObjectHandle& stream, bool pastBudget = false);

// A form stream with the parts of a page's content joined (pagecontent.h);
// what they lose goes to `problem`.
QPDFObjectHandle joinedForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source,
                            std::vector<QPDFObjectHandle> parts, std::string& problem);

}  // namespace pdfengine
