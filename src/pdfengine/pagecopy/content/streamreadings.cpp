// What reading a content stream of a source told, kept with the source
// (ContentSource::contentReadings): each stream is read once, within the
// source's budget.
#include "pdfengine/pagecopy/content/streamreadings.h"

#include <limits>
#include <string>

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
        std::optional<StreamNames> names;
        try {
            *reading.effect = contentEffect(stream, budget, reading.namesReadAlone ? nullptr : &names);
        } catch (const std::exception&) {
            reading.effect->reset();
            names.reset();
        }
        if (!reading.namesReadAlone)
            reading.names = std::move(names);
        dropSourceWarnings(source);
    };
    if (!reading.effect && reading.budgetSpent) {
        // Its bytes were spent by the reading of its names.
        ContentReadBudget spent(std::numeric_limits<std::uint64_t>::max());
        read(spent);
    } else if (!reading.effect) {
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

namespace {

// Decoded bytes of a stream at most that are read for its names alone, as
// the names reading's bound on a page's content (resourceuse.cpp).
constexpr std::uint64_t MaxNamesRead = 32u << 20;

// Decodes `stream` of `source` and reads it for its names alone, once:
// within the checks' budget where `withinBudget` (content of one part, as
// the checks read it), past it otherwise; what it reads is spent from that
// budget either way. Within it, the checks' reading does not spend it again. Not told where it does not decode
// whole (readers draw a damaged stream as far as it decodes, which the
// reading of the page's joined content tells) or the lexer does not read it
// to its end.
void readNamesAlone(ContextImpl& ctx, ContentSource& source, const QPDFObjectHandle& stream,
                    ContentSource::ContentReading& reading, bool withinBudget)
{
    reading.namesReadAlone = true;
    ContentReadBudget& checks = contentBudget(ctx, source);
    ContentReadBudget past(std::numeric_limits<std::uint64_t>::max());
    std::string text;
    ContentDecode decode;
    try {
        decode = decodedChecked(stream, MaxNamesRead, withinBudget ? checks : past, text);
    } catch (const std::exception&) {
        decode = ContentDecode{};
    }
    // Past the budget, what was read is spent from it all the same, as the
    // checks' reading of content of several parts spends it before it reads
    // past it: the checks after it find as much left as they would have.
    if (!withinBudget)
        checks.spend(past.spent());
    dropSourceWarnings(source);
    // What the check of its decoding would tell, where that check's budget
    // was spent on it or it decodes whole.
    if (!reading.decode && (decode.outcome == ContentDecode::Outcome::Whole ||
                            (withinBudget && decode.outcome == ContentDecode::Outcome::Damaged)))
        reading.decode = decode;
    if (decode.outcome != ContentDecode::Outcome::Whole)
        return;
    reading.budgetSpent = withinBudget;
    reading.names = streamNamesIn(text);
}

}  // namespace

std::vector<const StreamNames*> streamNamesRead(ContextImpl& ctx, ContentSource& source,
                                                const std::vector<QPDFObjectHandle>& streams, bool checksRead)
{
    std::vector<const StreamNames*> read;
    read.reserve(streams.size());
    const bool pastBudget = streams.size() > 1;
    for (const QPDFObjectHandle& stream : streams) {
        ContentSource::ContentReading& reading = source.contentReadings[stream.getObjGen()];
        if (checksRead || reading.effect)
            cachedContentEffect(ctx, source, stream, pastBudget);
        if (!reading.names && !reading.namesReadAlone)
            readNamesAlone(ctx, source, stream, reading, !pastBudget);
        read.push_back(reading.names ? &*reading.names : nullptr);
    }
    return read;
}

}  // namespace pdfengine
