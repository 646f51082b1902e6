#include "pdfengine/pagecopy/content/contentnames.h"

#include <array>
#include <exception>

#include <qpdf/Pl_QPDFTokenizer.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/content/contentoperators.h"

namespace pdfengine {

namespace {

bool isResourceOperator(std::string_view op) { return contentOperator(op).namesResource; }

enum class CharKind : unsigned char { Regular, Space, Delimiter };

constexpr std::array<CharKind, 256> charKinds()
{
    std::array<CharKind, 256> kinds{};
    // PDF's white space, and the vertical tab, which libqpdf takes as such too.
    for (unsigned char c : std::string_view("\0\t\n\v\f\r ", 7))
        kinds[c] = CharKind::Space;
    for (unsigned char c : std::string_view("()<>[]{}/%"))
        kinds[c] = CharKind::Delimiter;
    return kinds;
}

constexpr std::array<CharKind, 256> CharKinds = charKinds();

CharKind kindOf(char c)
{
    return CharKinds[static_cast<unsigned char>(c)];
}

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
    void handleToken(QPDFTokenizer::Token const& token) override
    {
        switch (token.getType()) {
        case QPDFTokenizer::tt_name:
            m_collector.name(token.getValue());
            break;
        case QPDFTokenizer::tt_word:
            m_collector.word(token.getValue());
            break;
        case QPDFTokenizer::tt_bad:
            m_bad = true;
            break;
        default:
            break;
        }
    }
    bool bad() const { return m_bad; }

private:
    ResourceNameCollector& m_collector;
    bool m_bad = false;
};

}  // namespace

bool endsToken(char c)
{
    return kindOf(c) != CharKind::Regular;
}

void ResourceNameCollector::word(std::string_view word)
{
    if (!m_last.empty() && isResourceOperator(word))
        m_names.insert(m_last);
}

ContentToken ContentLexer::tokenAt(std::size_t from) const
{
    std::size_t at = from;
    while (at < m_text.size()) {
        const char c = m_text[at];
        if (c == '%') {
            const std::size_t lineEnd = m_text.find_first_of("\r\n", at);
            at = lineEnd == std::string_view::npos ? m_text.size() : lineEnd;
        } else if (kindOf(c) == CharKind::Space) {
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
        return end == std::string_view::npos ? ContentToken{ContentToken::Bad, at, m_text.size()}
                                             : ContentToken{ContentToken::String, at, end};
    }
    case '<':
        return hexStringOrDictionaryStart(at);
    case '>':
        if (at + 1 < m_text.size() && m_text[at + 1] == '>')
            return {ContentToken::DictClose, at, at + 2};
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
    if (at + 1 < m_text.size() && m_text[at + 1] == '<')
        return {ContentToken::DictOpen, at, at + 2};
    for (std::size_t i = at + 1; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (c == '>')
            return {ContentToken::String, at, i + 1};
        if (hexValue(c) < 0 && kindOf(c) != CharKind::Space)
            return {ContentToken::Bad, at, i + 1};
    }
    return {ContentToken::Bad, at, m_text.size()};
}

std::size_t ContentLexer::regularRunEnd(std::size_t from) const
{
    std::size_t end = from;
    while (end < m_text.size() && kindOf(m_text[end]) == CharKind::Regular)
        ++end;
    return end;
}

bool ContentLexer::escapesReadAlike(std::string_view name)
{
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
        if (raw[i] == '#' && i + 2 < raw.size()) {
            decoded += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            decoded += raw[i];
        }
    }
    return decoded;
}

ContentScan scanContentNames(std::string_view text, ResourceNameCollector& collector)
{
    const ContentLexer lexer(text);
    for (std::size_t at = 0;;) {
        const ContentToken token = lexer.tokenAt(at);
        at = token.end;
        switch (token.kind) {
        case ContentToken::End:
            return ContentScan::Read;
        case ContentToken::Bad:
            return ContentScan::BadToken;
        case ContentToken::ForLibqpdf:
            return ContentScan::ForLibqpdf;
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
            if (word == "ID")
                return ContentScan::ForLibqpdf;  // an inline image's data follows
            break;
        }
        default:
            break;  // strings, brackets, braces
        }
    }
}

std::optional<std::set<std::string>> resourceNamesByLibqpdf(std::string_view text)
{
    ResourceNameCollector collector;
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

std::optional<std::set<std::string>> resourceNamesIn(std::string_view text)
{
    ResourceNameCollector collector;
    switch (scanContentNames(text, collector)) {
    case ContentScan::Read:
        return std::move(collector.names());
    case ContentScan::ForLibqpdf:
        return resourceNamesByLibqpdf(text);
    case ContentScan::BadToken:
        break;
    }
    return std::nullopt;
}

}  // namespace pdfengine
