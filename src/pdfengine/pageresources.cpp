#include "pdfengine/pageresources.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_QPDFTokenizer.hh>

namespace pdfengine {

namespace {

// Decoded content beyond this is not read for its names: its resources stay.
constexpr std::size_t MaxDecodedContent = 32 * 1024 * 1024;
constexpr int MaxFormNesting = 16;
// With up to this many fonts and XObjects, each name is first looked for as
// it is written in the content, which costs less than reading every token;
// only names not found so are then looked for token by token.
constexpr std::size_t LiteralCandidates = 16;

bool isResourceOperator(const std::string& op)
{
    static const char* const operators[] = {"Tf", "Do", "gs", "cs", "CS", "scn", "SCN", "sh", "BDC", "DP"};
    return std::any_of(std::begin(operators), std::end(operators), [&](const char* o) { return op == o; });
}

// Collects decoded stream data; throws beyond MaxDecodedContent (qpdf's
// reading reports that as a failure).
class BoundedText : public Pipeline {
public:
    explicit BoundedText(std::string& text) : Pipeline("content names", nullptr), m_text(text) {}
    void write(unsigned char const* data, size_t length) override
    {
        if (m_text.size() + length > MaxDecodedContent)
            throw std::length_error("content too long to read for its names");
        m_text.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

private:
    std::string& m_text;
};

// The decoded data of `streams`, one after the other; nullopt when any
// cannot be decoded.
std::optional<std::string> decodedContent(const std::vector<QPDFObjectHandle>& streams)
{
    std::string text;
    BoundedText sink(text);
    try {
        for (QPDFObjectHandle stream : streams) {
            bool filtered = false;
            if (!stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true, false) || !filtered)
                return std::nullopt;  // still encoded, or damaged: its names cannot be read
            text += '\n';
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return text;
}

// The names that are operands of resource operators, found as libqpdf's
// own ResourceFinder finds them: the last name before the operator.
class ResourceNameFinder : public QPDFObjectHandle::TokenFilter {
public:
    void handleToken(QPDFTokenizer::Token const& token) override
    {
        switch (token.getType()) {
        case QPDFTokenizer::tt_name:
            m_last = token.getValue();
            break;
        case QPDFTokenizer::tt_word:
            if (!m_last.empty() && isResourceOperator(token.getValue()))
                m_names.insert(m_last);
            break;
        case QPDFTokenizer::tt_bad:
            m_bad = true;
            break;
        default:
            break;
        }
    }
    bool bad() const { return m_bad; }
    std::set<std::string>& names() { return m_names; }

private:
    std::string m_last;
    std::set<std::string> m_names;
    bool m_bad = false;
};

std::optional<std::set<std::string>> namesInTokens(const std::string& text)
{
    ResourceNameFinder finder;
    Pl_QPDFTokenizer tokenizer("content names", &finder);
    try {
        tokenizer.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        tokenizer.finish();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (finder.bad())
        return std::nullopt;
    return std::move(finder.names());
}

bool isPdfDelimiterOrSpace(char c)
{
    return c == '\0' || std::strchr("()<>[]{}/% \t\r\n\f", c) != nullptr;
}

// Whether `name` (with its slash) stands in `text` as it is, as a whole
// name. Where it does not, it may still be there with # escapes.
bool namedLiterally(std::string_view text, std::string_view name)
{
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if (end == text.size() || isPdfDelimiterOrSpace(text[end]))
            return true;
    }
    return false;
}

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

}  // namespace

QPDFObjectHandle SourceResourceUse::forPage(unsigned document, QPDFObjectHandle page, QPDFObjectHandle resources,
                                            const std::vector<QPDFObjectHandle>& contents)
{
    if (document != m_document) {
        m_taken.clear();
        m_document = document;
    }
    try {
        QPDFObjectHandle fonts = resources.getKey("/Font");
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        Names candidates;
        for (QPDFObjectHandle category : {fonts, xobjects})
            if (category.isDictionary())
                for (const std::string& name : category.getKeys())
                    candidates.insert(name);
        if (candidates.empty())
            return resources;
        // A dictionary that pages share: once pages of this output took all
        // its fonts and XObjects, the next page leaves nothing out that is
        // not in the output already.
        Names* taken = resources.isIndirect() ? &m_taken[resources.getObjGen()] : nullptr;
        if (taken && std::includes(taken->begin(), taken->end(), candidates.begin(), candidates.end()))
            return resources;

        std::optional<Names> used = namesDrawn(page, fonts, xobjects, contents, candidates);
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
        auto copy = QPDFObjectHandle::newDictionary();
        for (auto& [key, value] : resources.getDictAsMap()) {
            if ((key == "/Font" || key == "/XObject") && value.isDictionary()) {
                auto kept = QPDFObjectHandle::newDictionary();
                for (auto& [name, entry] : value.getDictAsMap())
                    if (used->count(name))
                        kept.replaceKey(name, entry);
                copy.replaceKey(key, kept);
            } else {
                copy.replaceKey(key, value);
            }
        }
        return copy;
    } catch (const std::exception&) {
        return resources;  // damaged: everything stays, as it is
    }
}

std::optional<SourceResourceUse::Names> SourceResourceUse::namesDrawn(QPDFObjectHandle page, QPDFObjectHandle fonts,
                                                                      QPDFObjectHandle xobjects,
                                                                      const std::vector<QPDFObjectHandle>& contents,
                                                                      const Names& candidates)
{
    const std::optional<std::string> text = decodedContent(contents);
    if (!text)
        return std::nullopt;
    Names used;
    bool allLiterally = candidates.size() <= LiteralCandidates;
    for (auto name = candidates.begin(); allLiterally && name != candidates.end(); ++name) {
        if (namedLiterally(*text, *name))
            used.insert(*name);
        else
            allLiterally = false;
    }
    if (allLiterally)
        return used;  // every candidate is named: nothing could be left out
    if (std::optional<Names> tokens = namesInTokens(*text))
        used.merge(*tokens);
    else
        return std::nullopt;

    // What the forms the page draws and its annotations' appearances take
    // from the page's resources; a form named so is drawn too.
    std::vector<QPDFObjectHandle> streams;
    std::set<QPDFObjGen> queued;
    auto queueForm = [&](const std::string& name) {
        if (!xobjects.isDictionary())
            return;
        QPDFObjectHandle xobject = xobjects.getKey(name);
        if (isForm(xobject) && queued.insert(xobject.getObjGen()).second)
            streams.push_back(xobject);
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

const std::optional<SourceResourceUse::Names>& SourceResourceUse::outsideNames(QPDFObjectHandle stream, int depth)
{
    auto [found, made] = m_outside.try_emplace(stream.getObjGen());
    std::optional<Names>& result = found->second;
    // A stream met again while it is read (a loop) stays unknown, as does
    // one nested too deep.
    if (!made || depth > MaxFormNesting)
        return result;
    const std::optional<std::string> text = decodedContent({stream});
    if (!text)
        return result;
    std::optional<Names> names = namesInTokens(*text);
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
