#pragma once
// What reading a content stream of a source told: whether it decodes to its
// end, and what it does to the state that closing it needs; each asked once
// for the source, within its budget (sourcebudgets.h). Private to the page
// copy.

#include <optional>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/contentclosing.h"

namespace pdfengine {

// What decoding `stream`, a content stream of `source`, to its end tells:
// read once for the source, within its budget (contentBudget).
const ContentDecode& contentDecode(ContextImpl& ctx, ContentSource& source, QPDFObjectHandle stream);

// What the content of `stream` of `source` does to the state that closing
// it needs (ContentEffect), read once for the source within its budget (of
// what can be read where it cannot be read to its end); nullopt where
// nothing can be told. With `pastBudget`, a stream the budget did not cover
// is read once more, past it: for a caller whose other way would decode the
// stream whole anyway (joining it, for every page that draws it).
const std::optional<ContentEffect>& cachedContentEffect(ContextImpl& ctx, ContentSource& source,
                                                        const QPDFObjectHandle& stream, bool pastBudget = false);

// What each of `streams`, the content streams of a page of `source`, hands
// to resource operators, as the one reading that tells its ContentEffect
// told it (cachedContentEffect; past the budget for content of several
// parts, as the stored copy's checks read it): null for a stream whose
// reading does not tell them (see OperatorNames).
std::vector<const StreamNames*> streamNamesRead(ContextImpl& ctx, ContentSource& source,
                                                const std::vector<QPDFObjectHandle>& streams);

}  // namespace pdfengine
