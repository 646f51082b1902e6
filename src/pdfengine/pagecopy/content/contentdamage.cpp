// Damaged content streams of a source, as reading them once told
// (streamreadings.h).
#include "pdfengine/pagecopy/content/contentdamage.h"

#include <map>

#include "pdfengine/pagecopy/content/formstreams.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/streamreadings.h"

namespace pdfengine {

// Whether `stream`, a content stream of `source`, is damaged: copied as
// stored, it would carry the damage into the output.
bool damagedContent(ContextImpl& ctx, ContentSource& source, QPDFObjectHandle stream)
{
    return contentDecode(ctx, source, stream).outcome == ContentDecode::Outcome::Damaged;
}

// The line of the parts of a page's content `parts` of `source` that do not
// decode to their end (cutShortLine); empty where all do. Each distinct
// stream is asked once; the places of a damaged one are found in one walk
// over the list, only where there is one.
std::string damagedPartsLine(ContextImpl& ctx, ContentSource& source, const ContentParts& parts)
{
    std::map<QPDFObjGen, const std::string*> damage;
    for (const QPDFObjectHandle& stream : parts.distinct)
        if (const ContentDecode& decoded = contentDecode(ctx, source, stream);
            decoded.outcome == ContentDecode::Outcome::Damaged)
            damage.emplace(stream.getObjGen(), &decoded.damage);
    if (damage.empty())
        return {};
    std::vector<PartDamage> damaged;
    for (std::size_t i = 0; i < parts.listed.size(); ++i)
        if (const auto found = damage.find(parts.listed[i].getObjGen()); found != damage.end())
            damaged.push_back({i + 1, *found->second});
    return cutShortLine(damaged, parts.listed.size());
}

}  // namespace pdfengine
