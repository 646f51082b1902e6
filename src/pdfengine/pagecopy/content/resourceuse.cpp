#include "pdfengine/pagecopy/content/resourceuse.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>

#include "pdfengine/pagecopy/content/contentnames.h"
#include "pdfengine/stop.h"

namespace pdfengine {

namespace {

// Decoded content beyond this is not read for its names: its resources stay.
constexpr std::size_t MaxDecodedContent = 32 * 1024 * 1024;
constexpr int MaxFormNesting = 16;
// What decoded content of at least this size (or content that cannot be read
// for its names) was found to name is kept for pages that share it.
constexpr std::size_t MemoizedContent = 64 * 1024;
// With up to this many fonts and XObjects, each name is first looked for as
// it is written in the content while the content is decoded, which costs
// less than reading every token and ends the decoding once every name was
// seen; only when some name is not found so is the content read token by
// token.
constexpr std::size_t LiteralCandidates = 16;

// Names that stand in decoded content as they are, as whole names, looked
// for in the content as it is decoded, piece by piece. Where a name is not
// found so, it may still be there with # escapes.
class LiteralNames {
public:
    explicit LiteralNames(const std::set<std::string>& names) : m_missing(names.begin(), names.end())
    {
        for (const std::string& name : m_missing)
            m_kept = std::max(m_kept, name.size());
    }

    // True once every name was found in the content decoded so far, of
    // which `piece` is what came last.
    bool allFoundIn(std::string_view piece)
    {
        m_window.append(piece);
        std::erase_if(m_missing, [&](const std::string& name) { return foundIn(m_window, name); });
        // A name found later may begin in what is kept: the last bytes, as
        // many as the longest name has (one that ended the content so far
        // is found once the byte after it came).
        if (m_window.size() > m_kept)
            m_window.erase(0, m_window.size() - m_kept);
        return m_missing.empty();
    }

private:
    static bool foundIn(std::string_view text, std::string_view name)
    {
        for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if (end < text.size() && endsToken(text[end]))
                return true;
        }
        return false;
    }

    std::vector<std::string> m_missing;
    std::size_t m_kept = 0;
    std::string m_window;  // the end of the content decoded so far, and the piece that came last
};

// Where the regular characters of `text` from `from` on end: the end of a
// name written there.
std::size_t regularEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && !endsToken(text[from]))
        ++from;
    return from;
}

// The names a name written as `raw` ('/' and its regular characters) may
// be read as: its # escapes decoded as libqpdf decodes them, and as written
// where that differs (libqpdf keeps a name whose # escapes are not two hex
// digits).
std::vector<std::string> writtenForms(std::string_view raw)
{
    std::vector<std::string> forms{ContentLexer::decodedName(raw)};
    if (raw.find('#') != std::string_view::npos)
        forms.emplace_back(raw);
    return forms;
}

// The names written in decoded content, wherever they stand (namesWrittenIn),
// taken as the content is decoded, piece by piece: nothing of the content is
// held but a name a piece cuts short. Holds at most MaxHeld bytes of names;
// content that names more is not told.
class WrittenNames {
public:
    static constexpr std::size_t MaxHeld = 4 * 1024 * 1024;

    // Takes `piece`, the content decoded after what came before.
    void take(std::string_view piece)
    {
        std::size_t at = 0;
        if (m_inName) {
            const std::size_t end = regularEnd(piece, 0);
            m_name.append(piece.substr(0, end));
            if (end == piece.size()) {
                if (m_name.size() > MaxHeld)
                    m_tooMany = true;
                return;
            }
            nameEnded();
            at = end;
        }
        for (at = piece.find('/', at); at != std::string_view::npos && !m_tooMany; at = piece.find('/', at)) {
            const std::size_t end = regularEnd(piece, at + 1);
            m_name.assign(piece.substr(at, end - at));
            m_inName = true;
            if (end == piece.size())
                return;
            nameEnded();
            at = end;
        }
    }
    // The names of the content taken whole; nullopt where they passed what
    // is held.
    std::optional<std::set<std::string>> names()
    {
        if (m_inName)
            nameEnded();
        if (m_tooMany)
            return std::nullopt;
        return std::move(m_names);
    }

private:
    void nameEnded()
    {
        m_inName = false;
        // Each name held costs its bytes and a node of the set.
        constexpr std::size_t NodeCost = 64;
        for (std::string& name : writtenForms(m_name)) {
            const std::size_t cost = name.size() + NodeCost;
            if (m_names.insert(std::move(name)).second)
                m_held += cost;
        }
        if (m_held > MaxHeld)
            m_tooMany = true;
    }

    std::set<std::string> m_names;
    std::string m_name;  // the last name, which the next piece may go on
    bool m_inName = false;
    std::size_t m_held = 0;
    bool m_tooMany = false;
};

// Takes decoded content: counts it, keeps it in `text` if given, hands it
// to `written` if given where it keeps no text, and looks for the
// LiteralNames if given, taking no more once all were found. Throws beyond
// `limit` (libqpdf's reading reports that as a failure). With both `text`
// and `written`, text that would pass `held` bytes goes to `written`, what
// was kept first, and nothing more is kept (spilled()): content past the
// bound on what is held whole is read on in the same pass, never decoded
// again.
class ContentSink : public Pipeline {
public:
    ContentSink(std::string* text, LiteralNames* wanted, std::size_t limit, WrittenNames* written = nullptr,
                std::size_t held = std::numeric_limits<std::size_t>::max())
        : Pipeline("content names", nullptr), m_text(text), m_wanted(wanted), m_written(written), m_limit(limit),
          m_held(held)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        if (!take(length))
            return;
        const std::string_view piece(reinterpret_cast<const char*>(data), length);
        spillPast(length);
        if (m_text)
            m_text->append(piece);
        else if (m_written)
            m_written->take(piece);
        m_enough = m_wanted && m_wanted->allFoundIn(piece);
    }
    void finish() override {}
    // Takes again the `size` bytes that came from byte `from` on: a stream
    // listed again decodes as it did. Counted and kept as they were; no name
    // is looked for in them, as none can be found there that was not found
    // the first time (what came before them ends with a newline, as they do).
    void repeat(std::size_t from, std::size_t size)
    {
        if (!take(size))
            return;
        spillPast(size);
        if (m_text)
            m_text->append(*m_text, from, size);
    }
    // Forgets what came after the first `size` bytes (a stream decoded
    // again, as libqpdf repairs it: what it takes again begins as what was
    // taken, so names handed on already stay).
    void cutTo(std::size_t size)
    {
        m_size = std::min(m_size, size);
        if (m_text)
            m_text->resize(m_size);
    }
    std::size_t size() const { return m_size; }
    bool enough() const { return m_enough; }
    bool overflowed() const { return m_overflowed; }
    bool spilled() const { return m_spilled; }

private:
    // Hands the text kept to `written` where `length` more bytes would
    // pass what is held.
    void spillPast(std::size_t length)
    {
        if (!m_text || !m_written || m_text->size() + length <= m_held)
            return;
        m_written->take(*m_text);
        std::string().swap(*m_text);
        m_text = nullptr;
        m_spilled = true;
    }
    // Counts `length` more bytes; false once all wanted names were found
    // (the bytes are not taken). Throws beyond the limit.
    bool take(std::size_t length)
    {
        pollStop();
        if (m_enough)
            return false;
        if (m_size + length > m_limit) {
            m_overflowed = true;
            throw std::length_error("content too long to read for its names");
        }
        m_size += length;
        return true;
    }

    std::string* m_text;
    LiteralNames* m_wanted;
    WrittenNames* m_written;
    std::size_t m_limit;
    std::size_t m_held;
    std::size_t m_size = 0;
    bool m_enough = false;
    bool m_overflowed = false;
    bool m_spilled = false;
};

// Inflates the stored data of a stream into a ContentSink, handing
// libqpdf's inflater the data in pieces that grow from a few dozen bytes:
// a page that names its fonts and images at its start is decoded little
// further once the sink has seen them.
class PiecewiseInflate : public Pipeline {
public:
    explicit PiecewiseInflate(ContentSink& sink)
        : Pipeline("content pieces", nullptr), m_sink(sink), m_inflate("content names", &sink, Pl_Flate::a_inflate, 4096)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        while (length > 0 && !m_sink.enough()) {
            const size_t piece = std::min(length, m_piece);
            m_inflate.write(data, piece);
            data += piece;
            length -= piece;
            m_piece = std::min<size_t>(m_piece * 2, 64 * 1024);
        }
    }
    void finish() override
    {
        if (!m_sink.enough())
            m_inflate.finish();
    }

private:
    ContentSink& m_sink;
    Pl_Flate m_inflate;
    size_t m_piece = 64;
};

// Whether `stream` is stored with /FlateDecode alone and no parameters, as
// content streams nearly always are: its data is inflated here, piece by
// piece. Other streams are decoded by libqpdf as a whole.
bool isPlainFlate(QPDFObjectHandle stream)
{
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    return filter.isNameAndEquals("/FlateDecode") && dict.getKey("/DecodeParms").isNull();
}

// The filters content is decoded through for its names: libqpdf's general
// ones, which content streams use.
constexpr qpdf_stream_decode_level_e NamesDecodeLevel = qpdf_dl_generalized;

enum class StreamDecoding { Whole, Damaged, Undecodable };

// Decodes `stream` into `sink`, after what it took before: Whole; Damaged
// where it decodes only so far (taken as libqpdf decodes it, with its
// repairs: readers draw it as far as it decodes); Undecodable where libqpdf
// cannot decode its filters (nothing of it is taken: its names cannot be
// read). What it tells once the sink found its names or overflowed does
// not count.
StreamDecoding decodeStream(QPDFObjectHandle stream, ContentSink& sink)
{
    const std::size_t before = sink.size();
    if (isPlainFlate(stream)) {
        PiecewiseInflate inflate(sink);
        if (stream.pipeStreamData(&inflate, nullptr, 0, qpdf_dl_none, true, false) || sink.enough() ||
            sink.overflowed())
            return StreamDecoding::Whole;
    }
    // Asked first: libqpdf would hand on the data as stored.
    bool decodable = false;
    stream.pipeStreamData(nullptr, &decodable, 0, NamesDecodeLevel, true, false);
    if (!decodable)
        return StreamDecoding::Undecodable;
    sink.cutTo(before);
    return stream.pipeStreamData(&sink, nullptr, 0, NamesDecodeLevel, true, false) ? StreamDecoding::Whole
                                                                              : StreamDecoding::Damaged;
}

enum class Decoding { Whole, Enough, Failed };

// Decodes `streams` one after the other into `sink`, each followed by a
// newline; Enough when the sink found all its names before the end. Failed
// when any stream cannot be decoded to its end, or, with `asFarAsDecodes`,
// when one cannot be decoded at all (a damaged one is then taken as far as
// it decodes, and the next goes on). A stream listed again is taken again
// as it decoded (ContentSink::repeat), not decoded again.
Decoding decodeInto(const std::vector<QPDFObjectHandle>& streams, ContentSink& sink, bool asFarAsDecodes = false)
{
    // Where each stream's decoded bytes begin in the sink, and how many.
    std::map<QPDFObjGen, std::pair<std::size_t, std::size_t>> decodedAt;
    try {
        for (QPDFObjectHandle stream : streams) {
            const std::size_t before = sink.size();
            if (const auto known = decodedAt.find(stream.getObjGen()); known != decodedAt.end()) {
                sink.repeat(known->second.first, known->second.second);
                sink.write(reinterpret_cast<const unsigned char*>("\n"), 1);
                continue;
            }
            const StreamDecoding decoding = decodeStream(stream, sink);
            if (sink.enough())
                return Decoding::Enough;
            if (sink.overflowed() || decoding == StreamDecoding::Undecodable ||
                (decoding == StreamDecoding::Damaged && !asFarAsDecodes))
                return Decoding::Failed;
            decodedAt.emplace(stream.getObjGen(), std::make_pair(before, sink.size() - before));
            sink.write(reinterpret_cast<const unsigned char*>("\n"), 1);
        }
    } catch (const std::exception&) {
        return Decoding::Failed;
    }
    return sink.enough() ? Decoding::Enough : Decoding::Whole;
}

// Decodes `streams` into `text` (as decodeInto), `decoded` bytes as far as
// it read, or, with `wanted` to look for, first looks for them without keeping what is decoded: only content
// whose names are not all found so, and which fits within the bound, is
// decoded again to be kept (in a buffer of its known size). Content that
// passes the bound is never held, nor copied as it grows. The budget is
// spent once, by what the content decodes to.
Decoding decodeContent(const std::vector<QPDFObjectHandle>& streams, std::string& text, std::size_t& decoded,
                       LiteralNames* wanted, ContentReadBudget* budget)
{
    const std::size_t limit = budget ? static_cast<std::size_t>(std::min<std::uint64_t>(MaxDecodedContent, budget->left()))
                                     : MaxDecodedContent;
    ContentSink sink(wanted ? nullptr : &text, wanted, limit);
    // What was read is spent, all that is left where the budget ended it.
    struct Spend {
        ContentReadBudget* budget;
        const ContentSink& sink;
        std::size_t limit;
        ~Spend()
        {
            if (budget)
                budget->spend(sink.overflowed() && limit < MaxDecodedContent ? budget->left() : sink.size());
        }
    } spend{budget, sink, limit};
    const Decoding decoding = decodeInto(streams, sink);
    decoded = sink.size();
    if (!wanted || decoding != Decoding::Whole)
        return decoding;
    text.reserve(sink.size());
    ContentSink kept(&text, nullptr, limit);
    return decodeInto(streams, kept);
}

// Decoded content that the names of content of several parts (read with no
// budget: their form decodes them whole anyway) are looked for in, past the
// bound on what is held whole.
constexpr std::uint64_t MaxStreamedContent = 256ull * 1024 * 1024;

bool isForm(QPDFObjectHandle object)
{
    return object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Form");
}

// The appearance streams of an annotation (/N, /R, /D, each one stream or a
// stream for each state).
void appearanceStreams(QPDFObjectHandle annotation, std::vector<QPDFObjectHandle>& streams)
{
    QPDFObjectHandle appearances = annotation.getKey("/AP");
    if (!appearances.isDictionary())
        return;
    for (auto& [which, item] : appearances.getDictAsMap()) {
        if (item.isStream()) {
            streams.push_back(item);
        } else if (item.isDictionary()) {
            for (auto& [state, stream] : item.getDictAsMap())
                if (stream.isStream())
                    streams.push_back(stream);
        }
    }
}

// Every name listed in any category of `resources`.
std::set<std::string> listedNames(QPDFObjectHandle resources)
{
    std::set<std::string> names;
    for (auto& [category, entries] : resources.getDictAsMap())
        if (entries.isDictionary())
            for (const std::string& name : entries.getKeys())
                names.insert(name);
    return names;
}

// Every name written in `text`, wherever it stands (in a string, a comment
// or an inline image's data too): each '/' and the regular characters after
// it, its # escapes decoded as libqpdf decodes them, and as written where
// that differs (libqpdf keeps a name whose # escapes are not two hex
// digits). More than any reader looks up: what content names where its
// tokens cannot be told.
std::set<std::string> namesWrittenIn(std::string_view text)
{
    std::set<std::string> names;
    for (std::size_t at = text.find('/'); at != std::string_view::npos;) {
        const std::size_t end = regularEnd(text, at + 1);
        for (std::string& name : writtenForms(text.substr(at, end - at)))
            names.insert(std::move(name));
        at = text.find('/', end);
    }
    return names;
}

// The categories whose entries a page that names none of them goes
// without: fonts, XObjects and patterns (a pattern goes into the output as
// a copy of its own for each placement of a page drawn as stored).
bool leftOutWhereUnused(const std::string& category)
{
    return category == "/Font" || category == "/XObject" || category == "/Pattern";
}

// The names of the fonts, XObjects and patterns: the entries that may be
// left out.
std::set<std::string> candidateNames(QPDFObjectHandle fonts, QPDFObjectHandle xobjects, QPDFObjectHandle patterns)
{
    std::set<std::string> names;
    for (QPDFObjectHandle category : {fonts, xobjects, patterns})
        if (category.isDictionary())
            for (const std::string& name : category.getKeys())
                names.insert(name);
    return names;
}

// `resources` with only the fonts, XObjects and patterns `used` names.
QPDFObjectHandle withOnly(QPDFObjectHandle resources, const std::set<std::string>& used)
{
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : resources.getDictAsMap()) {
        if (leftOutWhereUnused(key) && value.isDictionary()) {
            auto kept = QPDFObjectHandle::newDictionary();
            for (const std::string& name : used)
                if (value.hasKey(name))
                    kept.replaceKey(name, value.getKey(name));
            copy.replaceKey(key, kept);
        } else {
            copy.replaceKey(key, value);
        }
    }
    return copy;
}

}  // namespace

QPDFObjectHandle SourceResourceUse::forPage(unsigned document, QPDFObjectHandle page, QPDFObjectHandle resources,
                                            const std::vector<QPDFObjectHandle>& contents, ContentReadBudget* budget,
                                            const NamesRead* read)
{
    struct Budget {
        ContentReadBudget*& in;
        ~Budget() { in = nullptr; }
    } during{m_budget = budget};
    if (document != m_document) {
        m_taken.clear();
        m_document = document;
    }
    try {
        QPDFObjectHandle fonts = resources.getKey("/Font");
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        QPDFObjectHandle patterns = resources.getKey("/Pattern");
        Names pageOwn;
        const Names& candidates = resources.isIndirect() ? sharedCandidates(resources, fonts, xobjects, patterns)
                                                         : (pageOwn = candidateNames(fonts, xobjects, patterns));
        if (candidates.empty())
            return resources;
        // A dictionary that pages share: once pages of this output took all
        // its fonts, XObjects and patterns, the next page leaves nothing out that is
        // not in the output already.
        Names* taken = resources.isIndirect() ? &m_taken[resources.getObjGen()] : nullptr;
        if (taken && std::includes(taken->begin(), taken->end(), candidates.begin(), candidates.end()))
            return resources;

        std::optional<Names> used = namesDrawn(page, fonts, xobjects, patterns, contents, candidates, read);
        if (!used) {
            if (taken)
                *taken = candidates;
            return resources;
        }
        std::size_t keptCount = 0;
        for (const std::string& name : candidates) {
            if (used->count(name)) {
                ++keptCount;
                if (taken)
                    taken->insert(name);
            }
        }
        if (keptCount == candidates.size())
            return resources;
        return withOnly(resources, *used);
    } catch (const std::exception&) {
        return resources;  // damaged: everything stays, as it is
    }
}

const SourceResourceUse::Names& SourceResourceUse::sharedCandidates(QPDFObjectHandle resources,
                                                                    QPDFObjectHandle fonts, QPDFObjectHandle xobjects,
                                                                    QPDFObjectHandle patterns)
{
    auto [found, made] = m_candidates.try_emplace(resources.getObjGen());
    if (made)
        found->second = candidateNames(fonts, xobjects, patterns);
    return found->second;
}

std::optional<SourceResourceUse::Names> SourceResourceUse::namesDrawn(QPDFObjectHandle page, QPDFObjectHandle fonts,
                                                                      QPDFObjectHandle xobjects,
                                                                      QPDFObjectHandle patterns,
                                                                      const std::vector<QPDFObjectHandle>& contents,
                                                                      const Names& candidates, const NamesRead* read)
{
    bool readWhole = false;
    std::optional<Names> tokens = contentNames(contents, candidates, readWhole, read);
    if (!tokens)
        return std::nullopt;
    if (!readWhole)
        return candidates;  // every candidate is named: nothing could be left out
    return withOutsideNames(page, fonts, xobjects, patterns, std::move(*tokens));
}

std::optional<SourceResourceUse::Names> SourceResourceUse::withOutsideNames(QPDFObjectHandle page,
                                                                            QPDFObjectHandle fonts,
                                                                            QPDFObjectHandle xobjects,
                                                                            QPDFObjectHandle patterns, Names used)
{
    // What the forms the page draws, the tiling patterns it paints with
    // and its annotations' appearances take from the page's resources; a
    // form or pattern named so is drawn too.
    std::vector<QPDFObjectHandle> streams;
    std::set<QPDFObjGen> queued;
    auto queueForm = [&](const std::string& name) {
        QPDFObjectHandle xobject = xobjects.isDictionary() ? xobjects.getKey(name) : QPDFObjectHandle::newNull();
        if (isForm(xobject) && queued.insert(xobject.getObjGen()).second)
            streams.push_back(xobject);
        QPDFObjectHandle pattern = patterns.isDictionary() ? patterns.getKey(name) : QPDFObjectHandle::newNull();
        if (pattern.isStream() && queued.insert(pattern.getObjGen()).second)
            streams.push_back(pattern);
    };
    for (const std::string& name : used)
        queueForm(name);
    if (QPDFObjectHandle annots = page.getKey("/Annots"); annots.isArray())
        for (QPDFObjectHandle& annotation : annots.getArrayAsVector())
            if (annotation.isDictionary())
                appearanceStreams(annotation, streams);
    while (!streams.empty()) {
        QPDFObjectHandle stream = streams.back();
        streams.pop_back();
        const std::optional<Names>& outside = outsideNames(stream, 0);
        if (!outside)
            return std::nullopt;
        for (const std::string& name : *outside)
            if (used.insert(name).second)
                queueForm(name);
    }
    // The glyphs of a Type 3 font without resources of its own name the
    // page's: they are not read here.
    if (fonts.isDictionary()) {
        for (const std::string& name : used) {
            QPDFObjectHandle font = fonts.getKey(name);
            if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3") &&
                !font.getKey("/Resources").isDictionary())
                return std::nullopt;
        }
    }
    return used;
}

std::optional<SourceResourceUse::UsedNames> SourceResourceUse::namesUsed(QPDFObjectHandle page, QPDFObjectHandle resources,
                                                                         const std::vector<QPDFObjectHandle>& contents,
                                                                         ContentReadBudget* budget, const NamesRead* read)
{
    struct Budget {
        ContentReadBudget*& in;
        ~Budget() { in = nullptr; }
    } during{m_budget = budget};
    std::pair<std::vector<QPDFObjGen>, QPDFObjGen> key;
    key.first.reserve(contents.size());
    for (const QPDFObjectHandle& stream : contents)
        key.first.push_back(stream.getObjGen());
    // A direct /Resources (of the page itself) is told by the page.
    key.second = resources.isIndirect() ? resources.getObjGen() : page.getObjGen();
    if (auto known = m_namesUsed.find(key); known != m_namesUsed.end())
        return known->second;
    std::optional<UsedNames>& result = m_namesUsed[key];
    try {
        bool told = true;
        std::optional<StreamNames> content = joinedContentNames(contents, read, told);
        if (!content)
            return result;
        const bool listed = resources.isDictionary();
        std::optional<Names> all =
            withOutsideNames(page, listed ? resources.getKey("/Font") : QPDFObjectHandle(),
                             listed ? resources.getKey("/XObject") : QPDFObjectHandle(),
                             listed ? resources.getKey("/Pattern") : QPDFObjectHandle(), content->names);
        result = all ? UsedNames{std::move(*all), std::move(content->operands), told}
                     : UsedNames{std::move(content->names), std::move(content->operands), false};
    } catch (const std::exception&) {
        result.reset();  // damaged: cannot be told
    }
    return result;
}

std::optional<StreamNames> SourceResourceUse::joinedContentNames(const std::vector<QPDFObjectHandle>& contents,
                                                                 const NamesRead* read, bool& told)
{
    told = true;
    // Told by the one reading of each stream, however long the content:
    // nothing of it is held here.
    if (std::optional<StreamNames> joined = read ? joinedStreamNames(*read) : std::nullopt)
        return joined;
    // Readers draw a damaged stream as far as it decodes, and go on with the
    // next; what it names past that point is never looked up. One pass:
    // past the bound on what is held whole, every name written in the
    // content counts (as for a bad token), taken as it decodes. Content past
    // the budget, or in a filter libqpdf cannot decode, cannot be told.
    std::string text;
    WrittenNames written;
    const std::uint64_t limit = m_budget ? m_budget->left() : MaxStreamedContent;
    ContentSink sink(&text, nullptr, static_cast<std::size_t>(limit), &written, MaxDecodedContent);
    const Decoding decoding = decodeInto(contents, sink, true);
    if (m_budget)
        m_budget->spend(sink.overflowed() ? m_budget->left() : sink.size());
    if (decoding != Decoding::Whole)
        return std::nullopt;
    if (sink.spilled()) {
        std::optional<Names> names = written.names();
        if (!names)
            return std::nullopt;
        told = false;
        return StreamNames{std::move(*names), {}, sink.size(), false};
    }
    StreamNames names;
    std::optional<Names> tokens = resourceNamesIn(text, &names.operands);
    // Content with a bad token (most often one that its end cuts short: a
    // string, a hex string or an inline image's data left open) is drawn as
    // far as each reader reads it, each its own way: which names they hand
    // to operators cannot be told, so every name written in it counts.
    if (!tokens) {
        told = false;
        tokens = namesWrittenIn(text);
        names.operands.clear();
    }
    names.names = std::move(*tokens);
    names.decoded = text.size();
    return names;
}

std::optional<SourceResourceUse::Names> SourceResourceUse::contentNames(const std::vector<QPDFObjectHandle>& contents,
                                                                        const Names& candidates, bool& readWhole,
                                                                        const NamesRead* told)
{
    // Told by the one reading of each stream: nothing is decoded again.
    if (std::optional<StreamNames> joined = told ? joinedStreamNames(*told) : std::nullopt;
        joined && joined->decoded + contents.size() <= MaxDecodedContent) {
        readWhole = true;
        return std::move(joined->names);
    }
    std::vector<QPDFObjGen> key;
    key.reserve(contents.size());
    for (const QPDFObjectHandle& stream : contents)
        key.push_back(stream.getObjGen());
    if (auto known = m_contentNames.find(key); known != m_contentNames.end()) {
        const ContentNames& names = known->second;
        readWhole = names.readWhole;
        if (names.readWhole)
            return names.names;
        if (std::includes(names.found.begin(), names.found.end(), candidates.begin(), candidates.end()))
            return candidates;
    }
    std::string text;
    std::optional<LiteralNames> literal;
    if (candidates.size() <= LiteralCandidates)
        literal.emplace(candidates);
    std::size_t decoded = 0;
    const Decoding decoding = decodeContent(contents, text, decoded, literal ? &*literal : nullptr, m_budget);
    ContentNames read;
    read.readWhole = decoding != Decoding::Enough;
    if (decoding == Decoding::Whole)
        read.names = resourceNamesIn(text);
    else if (decoding == Decoding::Enough)
        read.found = candidates;
    // Content read in no time is read again rather than kept.
    if (decoded >= MemoizedContent || decoding == Decoding::Failed) {
        ContentNames& kept = m_contentNames[std::move(key)];
        if (!kept.readWhole) {
            read.found.insert(kept.found.begin(), kept.found.end());
            kept = read;
        }
    }
    readWhole = read.readWhole;
    return read.readWhole ? read.names : std::optional<Names>(candidates);
}

const std::optional<SourceResourceUse::Names>& SourceResourceUse::outsideNames(QPDFObjectHandle stream, int depth)
{
    auto [found, made] = m_outside.try_emplace(stream.getObjGen());
    std::optional<Names>& result = found->second;
    // A stream met again while it is read (a loop) stays unknown, as does
    // one nested too deep.
    if (!made || depth > MaxFormNesting)
        return result;
    std::string text;
    std::size_t decoded = 0;
    if (decodeContent({stream}, text, decoded, nullptr, m_budget) != Decoding::Whole)
        return result;
    std::optional<Names> names = resourceNamesIn(text);
    if (!names)
        return result;
    QPDFObjectHandle own = stream.getDict().getKey("/Resources");
    if (!own.isDictionary()) {
        result = std::move(names);  // every name comes from whatever draws it
        return result;
    }
    const Names listed = listedNames(own);
    Names outside;
    QPDFObjectHandle ownXObjects = own.getKey("/XObject");
    for (const std::string& name : *names) {
        if (!listed.count(name)) {
            outside.insert(name);
            continue;
        }
        QPDFObjectHandle nested = ownXObjects.isDictionary() ? ownXObjects.getKey(name) : QPDFObjectHandle();
        if (!nested.isInitialized() || !isForm(nested))
            continue;
        const std::optional<Names>& inner = outsideNames(nested, depth + 1);
        if (!inner)
            return result;
        for (const std::string& innerName : *inner)
            if (!listed.count(innerName))
                outside.insert(innerName);
    }
    result = std::move(outside);
    return result;
}

}  // namespace pdfengine
