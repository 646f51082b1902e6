#pragma once
// Content streams of a source that do not decode to their end: whether one
// is damaged, and the line that says which parts of a page's content are.
// Private to the page copy.

#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"

namespace pdfengine {

// Whether `stream`, a content stream of `source`, is damaged: copied as
// stored, it would carry the damage into the output.
bool damagedContent(ContextImpl& ctx, ContentSource& source, QPDFObjectHandle stream);

struct ContentParts;  // formstreams.h

// The line of the parts of a page's content `parts` of `source` that do not
// decode to their end, by their places in the page's /Contents
// (cutShortLine); empty where all do. Each distinct stream is asked once.
std::string damagedPartsLine(ContextImpl& ctx, ContentSource& source, const ContentParts& parts);

}  // namespace pdfengine
