// What reading a content stream of a source told, kept with the source
// (ContentSource::contentReadings): each stream is read once, within the
// source's budget.
#include "pdfengine/pagecopy/content/streamreadings.h"

#include <limits>

#include "pdfengine/pagecopy/content/sourcebudgets.h"

namespace pdfengine {

// What decoding `stream`, a content stream of `source`, to its end tells:
// read once for the source, within its budget (contentBudget).
const ContentDecode& contentDecode(ContextImpl& ctx, ContentSource& source, QPDFObjectHandle stream)
{
    ContentSource::ContentReading& reading = source.contentReadings[stream.getObjGen()];
    // A stream read to its end for what closes it, or for the state it
    // leaves, decoded whole then: it is not decoded again.
    const auto left = source.partsLeftState.find(stream.getObjGen());
    const bool readWhole = (reading.effect && *reading.effect && (*reading.effect)->readToEnd) ||
                           (left != source.partsLeftState.end() && left->second);
    if (!reading.decode && readWhole) {
        reading.decode = ContentDecode{ContentDecode::Outcome::Whole, {}};
    } else if (!reading.decode) {
        try {
            reading.decode = checkDecodes(stream, contentBudget(ctx, source));
        } catch (const std::exception&) {
            reading.decode = ContentDecode{};
        }
        dropSourceWarnings(source);
    }
    return *reading.decode;
}

// What the content of `stream` of `source` does to the state that closing
// it needs (ContentEffect), read once for the source within its budget (or,
// with `pastBudget`, once more past it where the budget ran out); nullopt
// where that cannot be told.
const std::optional<ContentEffect>& cachedContentEffect(ContextImpl& ctx, ContentSource& source,
                                                        const QPDFObjectHandle& stream, bool pastBudget)
{
    ContentSource::ContentReading& reading = source.contentReadings[stream.getObjGen()];
    const auto read = [&](ContentReadBudget& budget) {
        reading.effect.emplace();
        reading.names.reset();
        try {
            *reading.effect = contentEffect(stream, budget, &reading.names);
        } catch (const std::exception&) {
            reading.effect->reset();
            reading.names.reset();
        }
        dropSourceWarnings(source);
    };
    if (!reading.effect) {
        ContentReadBudget& budget = contentBudget(ctx, source);
        read(budget);
        reading.overBudget = !*reading.effect && budget.left() == 0;
    }
    if (pastBudget && reading.overBudget) {
        reading.overBudget = false;
        ContentReadBudget past(std::numeric_limits<std::uint64_t>::max());
        read(past);
    }
    return *reading.effect;
}

std::vector<const StreamNames*> streamNamesRead(ContextImpl& ctx, ContentSource& source,
                                                const std::vector<QPDFObjectHandle>& streams)
{
    std::vector<const StreamNames*> read;
    read.reserve(streams.size());
    const bool pastBudget = streams.size() > 1;
    for (const QPDFObjectHandle& stream : streams) {
        cachedContentEffect(ctx, source, stream, pastBudget);
        const std::optional<StreamNames>& names = source.contentReadings[stream.getObjGen()].names;
        read.push_back(names ? &*names : nullptr);
    }
    return read;
}

}  // namespace pdfengine
