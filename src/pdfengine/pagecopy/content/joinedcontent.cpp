#include "pdfengine/pagecopy/content/joinedcontent.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include "pdfengine/pagecopy/content/partcheck.h"
#include "pdfengine/stop.h"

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
        pollStop();
        const auto taken = static_cast<size_t>(std::min<std::uint64_t>(length, m_limit - m_passed));
        if (taken > 0 && m_to)
            m_to->write(data, taken);
        m_passed += taken;
        if (taken < length) {
            m_reachedBound = true;
            throw std::length_error("joined content reached its bound");
        }
    }
    void finish() override {}

    std::uint64_t passed() const { return m_passed; }
    bool reachedBound() const { return m_reachedBound; }

private:
    Pipeline* m_to;
    std::uint64_t m_limit;
    std::uint64_t m_passed = 0;
    bool m_reachedBound = false;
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

// libqpdf's warning of a stream it could not decode to its end (qpdf 11).
constexpr std::string_view DecodeWarning = "error decoding stream data for object ";
// libqpdf's warning of Flate data that ends before its stream's data do: it
// decodes what came and takes the stream as decoded whole (qpdf 11).
constexpr std::string_view FlateEndsEarly = "input stream is complete but output may still be valid";

// What decoding a part told: whether libqpdf decoded it to its end, and its
// reason where it did not.
struct DecodedPart {
    bool whole = false;
    std::string damage;  // libqpdf's reason where it is not whole
};

// Decodes `part` into `next` (libqpdf's pipeStreamData) and tells whether
// it decoded to its end: not where decoding failed, threw (an exception of
// `next` too, which ends the decoding), or its Flate data end early. The
// warnings libqpdf gave of this decoding are taken; those the source held
// before stay.
DecodedPart decodeWatched(QPDFObjectHandle part, Pipeline* next)
{
    QPDF* q = part.getOwningQPDF();
    std::vector<QPDFExc> kept;
    if (q)
        kept = q->getWarnings();
    DecodedPart decoded;
    try {
        decoded.whole = part.pipeStreamData(next, nullptr, 0, DecodeLevel, false, false);
    } catch (const std::exception& e) {
        decoded.damage = e.what();
    }
    if (q) {
        const std::string prefix = std::string(DecodeWarning) + part.getObjGen().unparse(' ') + ": ";
        std::string given;
        for (QPDFExc& warning : q->getWarnings()) {
            const std::string& detail = warning.getMessageDetail();
            if (given.empty() && detail.rfind(prefix, 0) == 0)
                given = detail.substr(prefix.size());
            else if (given.empty() && detail.find(FlateEndsEarly) != std::string::npos)
                given = "its Flate data ends early";
            else
                kept.push_back(std::move(warning));
        }
        for (const QPDFExc& warning : kept)
            q->warn(warning);
        if (!given.empty()) {
            decoded.whole = false;
            if (decoded.damage.empty())
                decoded.damage = std::move(given);
        }
    }
    return decoded;
}

// Decodes `part` into `bounded`, with libqpdf's reason where it does not
// decode to its end (out of memory, say: decoded as far as it went).
DecodedPart decodeTelling(QPDFObjectHandle part, BoundedPart& bounded)
{
    return decodeWatched(part, &bounded);
}

// Decoded bytes of a part cut short that are read again for where its last
// whole operator ends; beyond, the part goes out as far as it decodes.
constexpr std::uint64_t MaxTrimmedPart = 16u << 20;

// Where the last whole operator of content ends, as libqpdf's content
// parser reads it.
class OperatorEnds : public QPDFObjectHandle::ParserCallbacks {
public:
    void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override
    {
        if (object.isOperator())
            end = offset + length;
    }
    void handleEOF() override {}

    std::uint64_t end = 0;
};

// The first `decoded` bytes of `part` (which decodes only that far), up to
// the end of its last whole operator: a reader drops the token its damage
// cuts, and the operands before it, which joined with what follows would
// be read otherwise (or, left at the end, make the output's content a bad
// one).
std::uint64_t wholeOperatorsOf(QPDFObjectHandle part, std::uint64_t decoded)
{
    if (decoded == 0 || decoded > MaxTrimmedPart)
        return decoded;
    Pl_Buffer buffer("cut content");
    BoundedPart bounded(&buffer, decoded);
    decodeInto(part, bounded);
    buffer.finish();
    QPDF scratch;
    scratch.setSuppressWarnings(true);
    scratch.emptyPDF();
    OperatorEnds ends;
    try {
        QPDFObjectHandle::parseContentStream(
            QPDFObjectHandle::newStream(&scratch, buffer.getBufferSharedPointer()), &ends);
    } catch (const std::exception&) {
        // what was read so far stands
    }
    return std::min(ends.end, decoded);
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

namespace {

// Reads `part` whole, operator by operator, into `operators` within the
// budget: true where it decoded to its end, every operator was taken and
// no operand is left for an operator that would follow.
bool readWholePart(QPDFObjectHandle part, ContentReadBudget& budget, ContentOperators& operators)
{
    if (!decodable(part) || budget.left() == 0)
        return false;
    PartStateCheck check(budget.left(), PartStateCheck::DefaultWindow, &operators);
    bool whole = false;
    try {
        whole = part.pipeStreamData(&check, nullptr, 0, DecodeLevel, true, false);
    } catch (const std::exception&) {
        // the reader's verdict came before the end, or decoding failed
    }
    budget.spend(check.overLimit() ? budget.left() : check.bytesWritten());
    return whole && check.verdict().value_or(false) && !check.operandsLeft();
}

}  // namespace

std::uint64_t storedBytes(QPDFObjectHandle part)
{
    QPDFObjectHandle length = part.getDict().getKey("/Length");
    return length.isInteger() && length.getIntValue() > 0 ? static_cast<std::uint64_t>(length.getIntValue()) : 0;
}

std::optional<LeftState> partLeftState(QPDFObjectHandle part, ContentReadBudget& budget)
{
    LeftStateRecorder recorder(static_cast<std::size_t>(
        std::min<std::uint64_t>(addedBytesBudget(storedBytes(part)), LeftStateRecorder::MaxReplay)));
    if (!readWholePart(part, budget, recorder))
        return std::nullopt;
    return recorder.leftState();
}

std::optional<ContentEffect> contentEffect(QPDFObjectHandle part, ContentReadBudget& budget,
                                           std::optional<StreamNames>* names)
{
    if (!decodable(part) || budget.left() == 0)
        return std::nullopt;
    ContentEffectReader reader;
    OperatorNames operatorNames;
    PartStateCheck check(budget.left(), PartStateCheck::DefaultWindow, &reader, PartStateCheck::Tokens::Lexed,
                         names ? &operatorNames : nullptr);
    // Not where decoding failed or its data end early, nor where the check
    // read a token that ends the reading.
    const bool decoded = decodeWatched(part, &check).whole;
    if (check.overLimit()) {
        budget.spend(budget.left());
        return std::nullopt;
    }
    if (!decoded) {
        // What decoded is read to its end, as a reader that stops where
        // the data fails reads it.
        try {
            check.finish();
        } catch (const std::exception&) {
        }
    }
    budget.spend(check.bytesWritten());
    ContentEffect effect = reader.effect();
    effect.readToEnd = decoded && check.verdict().value_or(false) && !check.operandsLeft();
    effect.endsClean = effect.readToEnd && check.endsClean();
    if (names)
        *names = operatorNames.take(effect.readToEnd, check.bytesWritten());
    return effect;
}

JoinedContent joinContent(std::vector<QPDFObjectHandle> parts, Pipeline* next)
{
    JoinedContent joined;
    joined.parts = std::move(parts);
    joined.lengths.reserve(joined.parts.size());
    std::vector<std::size_t> undecodable;
    std::vector<PartDamage> cutShort;
    for (std::size_t i = 0; i < joined.parts.size(); ++i) {
        QPDFObjectHandle part = joined.parts[i];
        std::uint64_t length = 0;
        if (!decodable(part)) {
            undecodable.push_back(i + 1);
        } else {
            BoundedPart counted(next, std::numeric_limits<std::uint64_t>::max());
            DecodedPart decoded = decodeTelling(part, counted);
            length = counted.passed();
            if (!decoded.whole) {
                cutShort.push_back({i + 1, std::move(decoded.damage)});
                length = wholeOperatorsOf(part, length);
                joined.trimmed = joined.trimmed || length < counted.passed();
            }
        }
        joined.lengths.push_back(length);
        if (next)
            next->write(&Separator, 1);
    }
    if (!undecodable.empty())
        addProblem(joined.problem, partList(undecodable) + " of the page's content cannot be decoded: left out");
    addProblem(joined.problem, cutShortLine(cutShort, joined.parts.size()));
    return joined;
}

std::optional<std::string> decodedWithin(QPDFObjectHandle part, std::uint64_t maxBytes, ContentReadBudget& budget)
{
    if (budget.left() == 0 || !decodable(part))
        return std::nullopt;
    std::string decoded;
    Pl_String into("decoded part", nullptr, decoded);
    BoundedPart bounded(&into, std::min(maxBytes, budget.left()));
    const bool whole = decodeInto(part, bounded);
    budget.spend(bounded.passed());
    if (!whole || bounded.reachedBound())
        return std::nullopt;
    return decoded;
}

ContentDecode checkDecodes(QPDFObjectHandle part, ContentReadBudget& budget)
{
    ContentDecode checked;
    if (budget.left() == 0 || !decodable(part))
        return checked;
    BoundedPart counted(nullptr, budget.left());
    DecodedPart decoded = decodeTelling(part, counted);
    budget.spend(counted.reachedBound() ? budget.left() : counted.passed());
    if (decoded.whole) {
        checked.outcome = ContentDecode::Outcome::Whole;
    } else if (!counted.reachedBound()) {
        checked.outcome = ContentDecode::Outcome::Damaged;
        checked.damage = decoded.damage.empty() ? std::string("its data ends early") : std::move(decoded.damage);
    }
    return checked;
}

std::string cutShortLine(const std::vector<PartDamage>& damaged, std::size_t parts)
{
    if (damaged.empty())
        return {};
    std::vector<std::size_t> numbers;
    for (const PartDamage& part : damaged)
        numbers.push_back(part.part);
    const std::string which = parts == 1 ? "the page's content" : partList(numbers) + " of the page's content";
    const std::string& reason = damaged.front().damage;
    return which + " cannot be decoded to the end" + (reason.empty() ? "" : " (libqpdf: " + reason + ")") +
           ": drawn as far as it decodes";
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
