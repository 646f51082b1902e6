#pragma once
// Source pages whose /Contents has several parts, drawn part by part:
// whether they may be. Private to the page copy.

#include <memory>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/pdisource.h"

namespace pdfengine {

// Whether the parts of a page name some stream more than once, or one that
// other pages name too (`sharesPart`), and every part that other drawing
// follows draws alone (pagecontent.h): the page is then drawn part by part,
// each distinct part a form of its own. The last part needs no check: what
// state it leaves, its form's end sets back with nothing of the page's
// after it, and the parts before it left the state as they found it. Where
// it is named earlier too, it is checked there.
bool drawnPartByPart(ContextImpl& ctx, SourceDocument& source, const std::vector<QPDFObjectHandle>& parts,
                     bool sharesPart);

}  // namespace pdfengine
