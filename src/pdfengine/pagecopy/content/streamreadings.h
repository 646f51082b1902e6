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
// to resource operators (null: not told, see OperatorNames and
// streamNamesIn): each stream read once, by whoever asks first. With
// `checksRead` (the stored copy's checks or the page's form will read the
// streams: storedCopyReadsContent), by the one reading that tells their
// ContentEffect (cachedContentEffect; past the budget for content of several
// parts, as those checks read it); otherwise, and where that reading does
// not tell them, decoded and read for their names alone (within the
// checks' budget for content of one part, which the checks' reading then
// does not spend again). A stream read either way is not read again.
std::vector<const StreamNames*> streamNamesRead(ContextImpl& ctx, ContentSource& source,
                                                const std::vector<QPDFObjectHandle>& streams, bool checksRead);

}  // namespace pdfengine
