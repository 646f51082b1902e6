#include "pdfengine/pagecontent.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>


#include "pdfengine/partstate.h"

namespace pdfengine {

namespace {

// Every filter a content stream may use that loses nothing.
constexpr qpdf_stream_decode_level_e DecodeLevel = qpdf_dl_specialized;

// Part numbers listed in a line at most; more are counted.
constexpr std::size_t ListedParts = 5;

const unsigned char Separator = '\n';

// Passes at most `limit` bytes on to `next` (which it never finishes) and
// throws where more come, which ends libqpdf's decoding of the part: a part
// that decodes to more than it did when measured (the source changed).
class BoundedPart : public Pipeline {
public:
    BoundedPart(Pipeline* to, std::uint64_t limit) : Pipeline("joined content", to), m_to(to), m_limit(limit) {}

    void write(unsigned char const* data, size_t length) override
    {
        const auto taken = static_cast<size_t>(std::min<std::uint64_t>(length, m_limit - m_passed));
        if (taken > 0 && m_to)
            m_to->write(data, taken);
        m_passed += taken;
        if (taken < length)
            throw std::length_error("joined content reached its bound");
    }
    void finish() override {}

    std::uint64_t passed() const { return m_passed; }

private:
    Pipeline* m_to;
    std::uint64_t m_limit;
    std::uint64_t m_passed = 0;
};

// Whether libqpdf decodes `part` at DecodeLevel (an unknown filter it
// would pass on as stored).
bool decodable(QPDFObjectHandle part)
{
    bool attempted = false;
    part.pipeStreamData(nullptr, &attempted, 0, DecodeLevel, true, false);
    return attempted;
}

// Decodes `part` into `bounded`; true when it decoded to its end.
bool decodeInto(QPDFObjectHandle part, BoundedPart& bounded)
{
    try {
        return part.pipeStreamData(&bounded, nullptr, 0, DecodeLevel, true, false);
    } catch (const std::exception&) {
        return false;  // out of memory, say: decoded as far as it went
    }
}

std::string partList(const std::vector<std::size_t>& parts)
{
    std::string list = parts.size() == 1 ? "part " : "parts ";
    for (std::size_t i = 0; i < parts.size() && i < ListedParts; ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(parts[i]);
    if (parts.size() > ListedParts)
        list += " and " + std::to_string(parts.size() - ListedParts) + " more";
    return list;
}

void addProblem(std::string& line, const std::string& problem)
{
    line += (line.empty() ? "" : "; ") + problem;
}

}  // namespace

bool partDrawsAlone(QPDFObjectHandle part, ContentReadBudget& budget)
{
    if (!decodable(part) || budget.left() == 0)
        return false;
    PartStateCheck check(budget.left());
    bool alone = false;
    try {
        alone = part.pipeStreamData(&check, nullptr, 0, DecodeLevel, true, false) && check.verdict().value_or(false);
    } catch (const std::exception&) {
        // the check's verdict came before the end, or decoding failed
    }
    budget.spend(check.overLimit() ? budget.left() : check.bytesWritten());
    return alone;
}

std::optional<LeftState> partLeftState(QPDFObjectHandle part, ContentReadBudget& budget)
{
    if (!decodable(part) || budget.left() == 0)
        return std::nullopt;
    LeftStateRecorder recorder;
    PartStateCheck check(budget.left(), PartStateCheck::DefaultWindow, &recorder);
    bool whole = false;
    try {
        whole = part.pipeStreamData(&check, nullptr, 0, DecodeLevel, true, false);
    } catch (const std::exception&) {
        // the recorder's verdict came before the end, or decoding failed
    }
    budget.spend(check.overLimit() ? budget.left() : check.bytesWritten());
    if (!whole || !check.verdict().value_or(false) || check.operandsLeft())
        return std::nullopt;
    return recorder.leftState();
}

std::optional<ContentEffect> contentEffect(QPDFObjectHandle part, ContentReadBudget& budget)
{
    if (!decodable(part) || budget.left() == 0)
        return std::nullopt;
    ContentEffectReader effect;
    PartStateCheck check(budget.left(), PartStateCheck::DefaultWindow, &effect);
    bool whole = false;
    try {
        whole = part.pipeStreamData(&check, nullptr, 0, DecodeLevel, true, false);
    } catch (const std::exception&) {
        // a bad token ended the reading, or decoding failed
    }
    budget.spend(check.overLimit() ? budget.left() : check.bytesWritten());
    if (!whole || !check.verdict().value_or(false) || check.operandsLeft())
        return std::nullopt;
    return effect.effect();
}

JoinedContent joinContent(std::vector<QPDFObjectHandle> parts, Pipeline* next)
{
    JoinedContent joined;
    joined.parts = std::move(parts);
    joined.lengths.reserve(joined.parts.size());
    std::vector<std::size_t> undecodable, cutShort;
    for (std::size_t i = 0; i < joined.parts.size(); ++i) {
        QPDFObjectHandle part = joined.parts[i];
        std::uint64_t length = 0;
        if (!decodable(part)) {
            undecodable.push_back(i + 1);
        } else {
            BoundedPart counted(next, std::numeric_limits<std::uint64_t>::max());
            if (!decodeInto(part, counted))
                cutShort.push_back(i + 1);
            length = counted.passed();
        }
        joined.lengths.push_back(length);
        if (next)
            next->write(&Separator, 1);
    }
    if (!undecodable.empty())
        addProblem(joined.problem, partList(undecodable) + " of the page's content cannot be decoded: left out");
    if (!cutShort.empty())
        addProblem(joined.problem, partList(cutShort) +
                                       " of the page's content cannot be decoded to the end: drawn as far as "
                                       "it decodes");
    return joined;
}

void writeJoinedContent(const JoinedContent& content, Pipeline& next)
{
    for (std::size_t i = 0; i < content.parts.size(); ++i) {
        if (const std::uint64_t length = content.lengths.at(i); length > 0) {
            BoundedPart bounded(&next, length);
            decodeInto(content.parts[i], bounded);
            if (bounded.passed() != length)
                throw std::runtime_error("a content stream of the source PDF decodes otherwise than before");
        }
        next.write(&Separator, 1);
    }
}

JoinedContentData::JoinedContentData(std::shared_ptr<void> keepAlive, JoinedContent content)
    : m_keepAlive(std::move(keepAlive)), m_content(std::move(content))
{
}

void JoinedContentData::provideStreamData(QPDFObjGen const&, Pipeline* pipeline)
{
    writeJoinedContent(m_content, *pipeline);
    pipeline->finish();
}

}  // namespace pdfengine
