// Damaged content streams of a source, as reading them once told
// (streamreadings.h).
#include "pdfengine/pagecopy/content/contentdamage.h"

#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/streamreadings.h"

namespace pdfengine {

// Whether `stream`, a content stream of `source`, is damaged: copied as
// stored, it would carry the damage into the output.
bool damagedContent(ContextImpl& ctx, ContentSource& source, QPDFObjectHandle stream)
{
    return contentDecode(ctx, source, stream).outcome == ContentDecode::Outcome::Damaged;
}

// The line of the streams of a page's content `streams` of `source` that
// do not decode to their end (cutShortLine); empty where all do.
std::string damagedPartsLine(ContextImpl& ctx, ContentSource& source, const std::vector<QPDFObjectHandle>& streams)
{
    std::vector<PartDamage> damaged;
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (const ContentDecode& decoded = contentDecode(ctx, source, streams[i]);
            decoded.outcome == ContentDecode::Outcome::Damaged)
            damaged.push_back({i + 1, decoded.damage});
    return cutShortLine(damaged, streams.size());
}

}  // namespace pdfengine
