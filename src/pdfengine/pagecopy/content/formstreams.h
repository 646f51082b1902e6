#pragma once
// The streams of a form made of a source page's content: a content stream
// as stored (its filters kept), or the parts of a page's content joined
// (joinedcontent.h); and the streams of a page's /Contents. Private to the
// page copy.

#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"

namespace pdfengine {

// A form stream with the data of the source's `stream`, a content stream, as
// stored, its filters kept; uninitialized when its filters cannot be
// copied or its data is damaged (it is then decoded: joinedForm).
QPDFObjectHandle storedForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, QPDFObjectHandle stream);
// The same, damaged data too: a stream that does not decode to its end is
// then drawn by each reader as far as it decodes it, as the reader draws
// the source (say so: damagedPartsLine).
QPDFObjectHandle storedFormAsItIs(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                                  QPDFObjectHandle stream);

// A form stream with the parts of a page's content joined (joinedcontent.h);
// what they lose goes to `problem`.
QPDFObjectHandle joinedForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                            std::vector<QPDFObjectHandle> parts, std::string& problem);

// The streams of a page's /Contents, in order.
std::vector<QPDFObjectHandle> contentStreams(QPDFObjectHandle page);

// The streams of a page's /Contents: as listed, in order (a stream as often
// as it is listed), and each of them once, in the order first listed (what
// is asked of a stream, not of its place, is asked of these).
struct ContentParts {
    std::vector<QPDFObjectHandle> listed;
    std::vector<QPDFObjectHandle> distinct;
};

// The parts of `page`'s /Contents, a page of `source`. An indirect array is
// listed once for the source (ContentSource::contentParts): pages that share
// an array of many thousand parts share its list too.
std::shared_ptr<const ContentParts> pageContentParts(ContentSource& source, QPDFObjectHandle page);

}  // namespace pdfengine
