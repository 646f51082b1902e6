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

// The line of the streams of a page's content `streams` of `source` that
// do not decode to their end (cutShortLine); empty where all do.
std::string damagedPartsLine(ContextImpl& ctx, ContentSource& source, const std::vector<QPDFObjectHandle>& streams);

}  // namespace pdfengine
