/*
 * Collects the names that decoded content hands to resource operators, and by which category each
 * operator looks them up in. scanFrom reads most tokens with the fast WordFinder masks and the
 * ContentLexer for the rest, feeding each token in order to a ResourceNameCollector, which keeps
 * the last name seen before every resource operator. When a scan stops at an inline image's ID,
 * libqpdf's tokenizer is asked where the image data ends and the scan resumes there. When it stops
 * at a name only libqpdf reads alike, the whole text is read again through Pl_QPDFTokenizer and
 * CollectingFilter. A bad token from either reader gives nullopt.
 */
#include "pdfengine/pagecopy/content/contentnames.h"

#include <algorithm>
#include <exception>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_QPDFTokenizer.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/content/contentoperators.h"

namespace pdfengine {

namespace {

bool isResourceOperator(std::string_view op) { return contentOperator(op).namesResource; }

// Gives -1 for any byte that is not a hex digit; callers test for a negative value rather than for
// a range.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// libqpdf's tokens into a collector.
class CollectingFilter : public QPDFObjectHandle::TokenFilter {
public:
    explicit CollectingFilter(ResourceNameCollector& collector) : m_collector(collector) {}
    // Maps libqpdf token types onto the collector's calls: names go to name(), number-like and
    // keyword tokens go to word(), white space and comments are dropped, and all other tokens
    // (strings, brackets, inline images) reset the word count through other().
    void handleToken(QPDFTokenizer::Token const& token) override
    {
        switch (token.getType()) {
        case QPDFTokenizer::tt_name:
            m_collector.name(token.getValue());
            break;
        case QPDFTokenizer::tt_word:
        case QPDFTokenizer::tt_integer:
        case QPDFTokenizer::tt_real:
        case QPDFTokenizer::tt_bool:
        case QPDFTokenizer::tt_null:
            // Words to the lexer above too (numbers count as operands).
            m_collector.word(token.getValue());
            break;
        case QPDFTokenizer::tt_bad:
            // A bad token does not stop libqpdf's pipeline, so it is only flagged here;
            // resourceNamesByLibqpdf checks the flag after finish().
            m_bad = true;
            break;
        case QPDFTokenizer::tt_space:
        case QPDFTokenizer::tt_comment:
            break;
        default:
            m_collector.other();
            break;
        }
    }
    bool bad() const { return m_bad; }

private:
    ResourceNameCollector& m_collector;
    bool m_bad = false;
};

}  // namespace

// The category of resources in which operator `op` looks up the name it
// is given, and how many operands stand between that name and it; null
// where it names none.
struct OperandCategory {
    const char* category;
    int wordsAfterName;
};
// wordsAfterName is the count of words between the name and the operator. For example, in "/F1 12
// Tf" the number 12 raises the collector's count to 1 before Tf arrives, which matches Tf's entry.
// The map's string_view keys point at string literals, so they stay valid for the life of the
// static table.
const OperandCategory* operandCategory(std::string_view op)
{
    static const std::map<std::string_view, OperandCategory> table{
        {"Tf", {"/Font", 1}},        {"Do", {"/XObject", 0}},    {"gs", {"/ExtGState", 0}},
        {"sh", {"/Shading", 0}},     {"cs", {"/ColorSpace", 0}}, {"CS", {"/ColorSpace", 0}},
        {"scn", {"/Pattern", 0}},    {"SCN", {"/Pattern", 0}},   {"BDC", {"/Properties", 0}},
        {"DP", {"/Properties", 0}},
    };
    const auto found = table.find(op);
    return found == table.end() ? nullptr : &found->second;
}

// These are names a cs or CS operand may take that are not looked up in /ColorSpace; nameUsed
// leaves them out of that category.
bool namesDeviceSpace(std::string_view name)
{
    return name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" || name == "/Pattern";
}

void ResourceNameCollector::word(std::string_view word)
{
    // Most words are numbers: no operator begins with a digit, a sign or a
    // point, and they are passed over before the operator table is asked.
    const char first = word.empty() ? '0' : word[0];
    const bool mayBeOperator = !((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.');
    op(word, mayBeOperator && !m_last.empty() && isResourceOperator(word));
}

void ResourceNameCollector::nameUsed(std::string_view op)
{
    // Every resource operator marks its last name as used, whatever the count of words between
    // them; only the category map checks that count.
    m_names.insert(m_last);
    if (m_byCategory) {
        const OperandCategory* category = operandCategory(op);
        if (category && category->wordsAfterName == m_wordsAfterName &&
            !(category->category == std::string_view("/ColorSpace") && namesDeviceSpace(m_last)))
            (*m_byCategory)[category->category].insert(m_last);
    }
}

std::optional<StreamNames> OperatorNames::take(bool readWhole, std::uint64_t decoded)
{
    // The collector's names are moved out, so take gives a full result only once.
    if (!readWhole || !m_alike)
        return std::nullopt;
    return StreamNames{std::move(m_collector.names()), std::move(m_operands), decoded, m_operatorBeforeName};
}

std::optional<StreamNames> joinedStreamNames(const std::vector<const StreamNames*>& streams)
{
    StreamNames joined;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const StreamNames* stream = streams[i];
        // A stream after the first that uses a resource before naming any would, once joined, take
        // the previous stream's last name, which a separate reading cannot tell.
        if (!stream || (i > 0 && stream->operatorBeforeName))
            return std::nullopt;
        joined.names.insert(stream->names.begin(), stream->names.end());
        for (const auto& [category, names] : stream->operands)
            joined.operands[category].insert(names.begin(), names.end());
        joined.decoded += stream->decoded;
    }
    // Only the first stream's flag carries over, since it is the one that follows whatever content
    // came before the joined text. An empty list gives empty names with the flag false.
    joined.operatorBeforeName = !streams.empty() && streams.front()->operatorBeforeName;
    return joined;
}

ByteMasks byteMasksAt(std::string_view text, std::size_t from)
{
    ByteMasks masks;
    if (from >= text.size())
        return masks;
    // When fewer than 64 bytes remain, the bits for bytes past the text stay zero, so they fall in
    // no class. The SIMD path runs only on a full 64.
    const std::size_t count = std::min<std::size_t>(64, text.size() - from);
#if defined(__SSE2__)
    if (count == 64) {
        // Per 16 bytes: white space (0, 9 to 13, 32), delimiters, digits,
        // with pairs that differ in one bit told at once: 0 and 32, ( and ),
        // < and >, [ and {, ] and }.
        const auto in = [](__m128i x, char low, char high) {
            // An unsigned range test: x - low wraps above high - low for bytes below low. For the
            // tab to carriage return range (9 to 13), byte 11 gives 2 and min(2, 4) equals 2, so
            // it is in; byte 8 gives 255, and min is 4, so it is out.
            const __m128i above = _mm_sub_epi8(x, _mm_set1_epi8(low));
            return _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(static_cast<char>(high - low))), above);
        };
        const auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
        const auto with = [](__m128i x, char bits) { return _mm_or_si128(x, _mm_set1_epi8(bits)); };
        for (int part = 0; part < 4; ++part) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from + 16 * part));
            // Clearing bit 0x20 maps the space (32) onto 0, '{' onto '[' and '}' onto ']'. One
            // comparison on no32 thus catches each pair.
            const __m128i no32 = _mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xdf)));
            const __m128i space = _mm_or_si128(is(no32, '\0'), in(x, '\t', '\r'));
            const __m128i delimiter =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(is(with(x, 0x01), ')'), is(with(x, 0x02), '>')),
                                          _mm_or_si128(is(no32, '['), is(no32, ']'))),
                             _mm_or_si128(is(x, '/'), is(x, '%')));
            const auto bits = [part](__m128i set) {
                // The movemask result is cast through uint16_t before widening so that bit 15 does
                // not sign-extend. It is then shifted to this 16-byte part's place in the 64-bit
                // mask.
                return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(set))) << (16 * part);
            };
            masks.space |= bits(space);
            // Regular bytes are those that are neither white space nor a delimiter.
            masks.regular |= bits(_mm_cmpeq_epi8(_mm_or_si128(space, delimiter), _mm_setzero_si128()));
            masks.digit |= bits(in(x, '0', '9'));
        }
        return masks;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[from + i];
        const ContentChar kind = contentCharOf(c);
        masks.space |= std::uint64_t{kind == ContentChar::Space} << i;
        masks.regular |= std::uint64_t{kind == ContentChar::Regular} << i;
        masks.digit |= std::uint64_t{c >= '0' && c <= '9'} << i;
    }
    return masks;
}

void WordFinder::find(std::size_t from)
{
    m_starts = m_ends = 0;
    if (from >= m_text.size())
        return;
    const std::size_t block = from / 64;
    if (!m_classed || block != m_block) {
        // Moving on by exactly one block reuses the masks already computed for the next block, so
        // each block is classed only once in a forward scan.
        m_first = m_classed && block == m_block + 1 ? m_second : byteMasksAt(m_text, block * 64);
        m_second = byteMasksAt(m_text, block * 64 + 64);
        m_block = block;
        m_classed = true;
    }
    // The masks of the 64 bytes from `from`.
    const unsigned shift = from % 64;
    const auto from64 = [shift](std::uint64_t first, std::uint64_t second) {
        // Joins two adjacent masks into the 64 bits that start at `from`. The second mask is
        // shifted in two steps so that a shift of 0 never shifts by 64. For example, with shift 10
        // it becomes second << 54; with shift 0 it contributes nothing.
        return (first >> shift) | ((second << 1) << (63 - shift));
    };
    const std::uint64_t regular = from64(m_first.regular, m_second.regular);
    // Up to the first byte that is neither white space nor regular: a
    // delimiter, a comment, or the text's end.
    const auto plain = static_cast<unsigned>(std::countr_one(from64(m_first.space, m_second.space) | regular));
    // Word bytes are counted only up to the first byte that ends the plain run.
    std::uint64_t words = plain == 64 ? regular : regular & ((std::uint64_t{1} << plain) - 1);
    // A word that reaches the 64th byte or the text's end may go on beyond
    // it (the text may be a window that cuts it); a delimiter ends it.
    const bool ended = plain < 64 && from + plain < m_text.size();
    // If the last word in the run touches the window's end, it is dropped by keeping bits only up
    // to the highest non-word byte. If no such byte exists, no words are kept, and the lexer reads
    // the token instead.
    if (!ended && plain > 0 && (words >> (plain - 1)) & 1) {
        const std::uint64_t others = ~words & (plain == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << plain) - 1);
        words = others == 0 ? 0 : words & ((std::uint64_t{2} << (63 - std::countl_zero(others))) - 1);
    }
    m_base = from;
    // A start is a word byte with no word byte before it, and an end is one with no word byte
    // after it. wordAt pairs them off lowest bit first.
    m_starts = words & ~(words << 1);
    m_ends = words & ~(words >> 1);
    m_digits = from64(m_first.digit, m_second.digit);
    // This lets the next wordAt call at the same offset use these masks without calling find
    // again.
    m_nextFrom = from;
}

ContentToken ContentLexer::tokenAt(std::size_t from) const
{
    std::size_t at = from;
    while (at < m_text.size()) {
        const char c = m_text[at];
        if (c == '%') {
            // A comment runs to the next CR or LF; the line-end byte is then skipped as white
            // space.
            const std::size_t lineEnd = m_text.find_first_of("\r\n", at);
            at = lineEnd == std::string_view::npos ? m_text.size() : lineEnd;
        } else if (contentCharOf(c) == ContentChar::Space) {
            ++at;
        } else {
            break;
        }
    }
    if (at == m_text.size())
        return {ContentToken::End, at, at};
    switch (m_text[at]) {
    case '(': {
        const std::size_t end = literalStringEnd(at);
        // A string left open is Bad, running to the text's end.
        return end == std::string_view::npos ? ContentToken{ContentToken::Bad, at, m_text.size()}
                                             : ContentToken{ContentToken::String, at, end};
    }
    case '<':
        return hexStringOrDictionaryStart(at);
    case '>':
        if (at + 1 < m_text.size() && m_text[at + 1] == '>')
            return {ContentToken::DictClose, at, at + 2};
        // A '>' that is not part of ">>" closes nothing, so it is Bad, as it is to libqpdf.
        return {ContentToken::Bad, at, at + 1};
    case ')':
        return {ContentToken::Bad, at, at + 1};
    case '[':
        return {ContentToken::ArrayOpen, at, at + 1};
    case ']':
        return {ContentToken::ArrayClose, at, at + 1};
    case '{':
    case '}':
        return {ContentToken::Brace, at, at + 1};
    case '/': {
        const std::size_t end = regularRunEnd(at + 1);
        // A name with an escape libqpdf reads its own way becomes ForLibqpdf and is never decoded
        // here.
        const bool alike = escapesReadAlike(m_text.substr(at + 1, end - at - 1));
        return {alike ? ContentToken::Name : ContentToken::ForLibqpdf, at, end};
    }
    default:
        return {ContentToken::Word, at, regularRunEnd(at)};
    }
}

// Nested parentheses balance; a backslash escapes the character after it.
std::size_t ContentLexer::literalStringEnd(std::size_t at) const
{
    // The opening '(' sets depth to 1, so the string ends at the ')' that brings depth back to 0.
    // For example, "(a(b)c)" ends after its last byte. A backslash skips the next byte, so "\)"
    // closes nothing.
    int depth = 0;
    for (std::size_t i = at; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

ContentToken ContentLexer::hexStringOrDictionaryStart(std::size_t at) const
{
    // "<<" starts a dictionary. Otherwise hex digits and white space are allowed up to '>', and
    // any other byte makes the token Bad, ending just after that byte.
    if (at + 1 < m_text.size() && m_text[at + 1] == '<')
        return {ContentToken::DictOpen, at, at + 2};
    for (std::size_t i = at + 1; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (c == '>')
            return {ContentToken::String, at, i + 1};
        if (hexValue(c) < 0 && contentCharOf(c) != ContentChar::Space)
            return {ContentToken::Bad, at, i + 1};
    }
    return {ContentToken::Bad, at, m_text.size()};
}

std::size_t ContentLexer::regularRunEnd(std::size_t from) const
{
    std::size_t end = from;
    while (end < m_text.size() && contentCharOf(m_text[end]) == ContentChar::Regular)
        ++end;
    return end;
}

bool ContentLexer::escapesReadAlike(std::string_view name)
{
    // Each search resumes past the two escape digits. A '#' with fewer than two hex digits after
    // it, or "#00", fails; for example, "A#2" is not read alike.
    for (std::size_t i = name.find('#'); i != std::string_view::npos; i = name.find('#', i + 3)) {
        const int high = i + 1 < name.size() ? hexValue(name[i + 1]) : -1;
        const int low = i + 2 < name.size() ? hexValue(name[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
    }
    return true;
}

std::string ContentLexer::decodedName(std::string_view raw)
{
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // This is called only for names that passed escapesReadAlike, so every '#' here has two
        // hex digits after it.
        if (raw[i] == '#' && i + 2 < raw.size()) {
            decoded += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            decoded += raw[i];
        }
    }
    return decoded;
}

namespace {

// Where a scan of content stopped: its outcome, and, where it stopped at an
// inline image's ID, the end of that ID.
struct ScanStop {
    ContentScan scan;
    std::size_t imageDataFrom = std::string_view::npos;
};

// scanContentNames from `from` on. Words parted by white space, the
// commonest tokens, are taken off WordFinder's masks; the lexer reads the
// rest.
ScanStop scanFrom(std::string_view text, std::size_t from, ResourceNameCollector& collector)
{
    const ContentLexer lexer(text);
    WordFinder words(text);
    for (std::size_t at = from;;) {
        // WordFinder gives only words that a following byte ends, so a word at the text's end, and
        // every non-word token, falls through to the lexer below.
        for (WordFinder::Word word = words.wordAt(at); word.end != 0; word = words.wordAt(at)) {
            const std::string_view value = text.substr(word.start, word.end - word.start);
            collector.word(value);
            at = word.end;
            if (value == "ID")
                return {ContentScan::ForLibqpdf, at};  // an inline image's data follows
        }
        const ContentToken token = lexer.tokenAt(at);
        at = token.end;
        switch (token.kind) {
        case ContentToken::End:
            return {ContentScan::Read};
        case ContentToken::Bad:
            return {ContentScan::BadToken};
        case ContentToken::ForLibqpdf:
            return {ContentScan::ForLibqpdf};
        case ContentToken::Name: {
            const std::string_view raw = lexer.textOf(token);
            if (raw.find('#') == std::string_view::npos)
                collector.name(raw);
            else
                collector.name(ContentLexer::decodedName(raw));
            break;
        }
        case ContentToken::Word: {
            const std::string_view word = lexer.textOf(token);
            collector.word(word);
            // The same stop as on the fast path, for an ID that the lexer read.
            if (word == "ID")
                return {ContentScan::ForLibqpdf, at};
            break;
        }
        default:
            collector.other();  // strings, brackets, braces
            break;
        }
    }
}

// Where libqpdf's tokenizer, reading all of `text` as Pl_QPDFTokenizer
// does, ends the data of the inline image whose ID ends at `idEnd`: it
// passes the byte after the ID and takes the data up to the EI it finds.
// Nullopt where it finds none (a bad token); npos where it reads something
// else there.
std::optional<std::size_t> inlineImageEnd(std::string_view text, std::size_t idEnd)
{
    Buffer view(reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())), text.size());
    auto input = std::make_shared<BufferInputSource>("content names", &view);
    // Reads past the single byte that follows the ID before the image data starts.
    input->seek(static_cast<qpdf_offset_t>(idEnd), SEEK_SET);
    char space = 0;
    input->read(&space, 1);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    // The next readToken then takes the binary data as a single inline-image token, ending where
    // the tokenizer finds its EI.
    tokenizer.expectInlineImage(input);
    const QPDFTokenizer::Token image = tokenizer.readToken(input, "content names", true);
    if (image.getType() == QPDFTokenizer::tt_bad)
        return std::nullopt;
    if (image.getType() != QPDFTokenizer::tt_inline_image)
        return std::string_view::npos;
    return static_cast<std::size_t>(input->tell());
}

}  // namespace

ContentScan scanContentNames(std::string_view text, ResourceNameCollector& collector)
{
    // Whether the stop came at an inline image's ID or at a name for libqpdf, the caller sees the
    // same ForLibqpdf.
    return scanFrom(text, 0, collector).scan;
}

std::optional<std::set<std::string>> resourceNamesByLibqpdf(std::string_view text, NamesByCategory* byCategory)
{
    ResourceNameCollector collector(byCategory);
    CollectingFilter filter(collector);
    Pl_QPDFTokenizer tokenizer("content names", &filter);
    try {
        tokenizer.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        tokenizer.finish();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (filter.bad())
        return std::nullopt;
    return std::move(collector.names());
}

std::optional<std::set<std::string>> resourceNamesIn(std::string_view text, NamesByCategory* byCategory)
{
    ResourceNameCollector collector(byCategory);
    for (std::size_t at = 0;;) {
        // Every pass shares one collector, so the last name before an inline image still counts
        // for operators after it.
        const ScanStop stop = scanFrom(text, at, collector);
        switch (stop.scan) {
        case ContentScan::Read:
            return std::move(collector.names());
        case ContentScan::BadToken:
            return std::nullopt;
        case ContentScan::ForLibqpdf:
            break;
        }
        // An inline image's data, read as libqpdf's tokenizer reads it: the
        // lexer goes on after it, where that tokenizer would.
        if (stop.imageDataFrom != std::string_view::npos) {
            const std::optional<std::size_t> end = inlineImageEnd(text, stop.imageDataFrom);
            if (!end)
                return std::nullopt;
            if (*end != std::string_view::npos) {
                // The image data counts as a non-word token, so a name before BI is not taken as
                // an operand that is counted by words after it.
                collector.other();
                at = *end;
                continue;
            }
        }
        if (byCategory)
            byCategory->clear();
        return resourceNamesByLibqpdf(text, byCategory);
    }
}

}  // namespace pdfengine
