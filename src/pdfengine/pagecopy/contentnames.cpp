/*
 * Finds the names a content stream hands to resource operators such as Tf, Do, gs, cs, scn and
 * BDC, with ResourceNameCollector adding its m_last each time a resource operator word comes.
 * resourceNamesIn first runs a small lexer of its own over the text, which only finds token bounds
 * and decodes names. At inline image data, or at a name escape it will not decode, the lexer hands
 * the whole text to libqpdf's tokenizer. At a malformed token the result is nullopt. Both paths
 * feed the same collector the same kinds of tokens, names and words.
 */
#include "pdfengine/pagecopy/contentnames.h"

#include <array>
#include <exception>

#include <qpdf/Pl_QPDFTokenizer.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfengine {

namespace {

// Checks the length first, so most words, such as numbers or other operators, fail on one size
// compare; the two- and three-letter operators here are the only words the collector acts on.
bool isResourceOperator(std::string_view op)
{
    switch (op.size()) {
    case 2:
        return op == "Tf" || op == "Do" || op == "gs" || op == "cs" || op == "CS" || op == "sh" || op == "DP";
    case 3:
        return op == "scn" || op == "SCN" || op == "BDC";
    default:
        return false;
    }
}

enum class CharKind : unsigned char { Regular, Space, Delimiter };

constexpr std::array<CharKind, 256> charKinds()
{
    // Every byte not listed below stays Regular, the enum's zero value, because the array is
    // value-initialised.
    std::array<CharKind, 256> kinds{};
    // PDF's white space, and the vertical tab, which libqpdf takes as such too.
    for (unsigned char c : std::string_view("\0\t\n\v\f\r ", 7))
        kinds[c] = CharKind::Space;
    // Built without a length, this string_view stops at its terminator, so NUL is not a delimiter;
    // the list above gives its length so that NUL counts as a space.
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

// Reads content token by token; each function leaves m_at after what it
// read.
class ContentLexer {
public:
    ContentLexer(std::string_view text, ResourceNameCollector& collector) : m_text(text), m_collector(collector) {}

    // Gives Read when the whole text lexed, ForLibqpdf at inline image data or a name this lexer
    // will not decode, and BadToken at an unclosed string or hex string, a stray ')' or a lone
    // '>'.
    ContentScan run()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            bool good = true;
            switch (c) {
            case '%':
                skipComment();
                break;
            case '(':
                good = skipLiteralString();
                break;
            case '<':
                good = skipHexStringOrDictionaryStart();
                break;
            case '>':
                // Hex strings end inside skipHexStringOrDictionaryStart, so a '>' seen here is
                // good only as '>>'; m_at moves two bytes either way, but a bad one ends the scan.
                good = m_at + 1 < m_text.size() && m_text[m_at + 1] == '>';
                m_at += 2;
                break;
            case ')':
                // A ')' met outside a literal string closes nothing.
                good = false;
                break;
            case '/':
                if (!readName())
                    return ContentScan::ForLibqpdf;
                break;
            default:
                if (kindOf(c) != CharKind::Regular) {
                    ++m_at;  // space, [ ] { }
                } else if (readWord() == "ID") {
                    // ID starts inline image data, raw bytes this lexer cannot bound, so the whole
                    // text goes to libqpdf's tokenizer instead.
                    return ContentScan::ForLibqpdf;
                }
                break;
            }
            if (!good)
                return ContentScan::BadToken;
        }
        return ContentScan::Read;
    }

private:
    void skipComment()
    {
        const std::size_t end = m_text.find_first_of("\r\n", m_at);
        m_at = end == std::string_view::npos ? m_text.size() : end;
    }

    // Nested parentheses balance; a backslash escapes the character after it.
    bool skipLiteralString()
    {
        // depth starts at 0 with m_at on the opening '(', which brings it to 1; for example
        // "(a(b)c)" goes 1, 2, 1, 0 and ends after the last ')'. A backslash skips the byte after
        // it, so an escaped ')' closes nothing, and text with no closing ')' fails.
        int depth = 0;
        for (std::size_t i = m_at; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == '\\') {
                ++i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                m_at = i + 1;
                return true;
            }
        }
        return false;
    }

    bool skipHexStringOrDictionaryStart()
    {
        // A '<<' opens a dictionary operand; the bytes after it are lexed as usual.
        if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '<') {
            m_at += 2;
            return true;
        }
        // Otherwise this is a hex string: only hex digits and white space may come before its '>';
        // any other byte, or no '>' at all, fails.
        for (std::size_t i = m_at + 1; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == '>') {
                m_at = i + 1;
                return true;
            }
            if (hexValue(c) < 0 && kindOf(c) != CharKind::Space)
                return false;
        }
        return false;
    }

    std::string_view regularRun(std::size_t from)
    {
        std::size_t end = from;
        while (end < m_text.size() && kindOf(m_text[end]) == CharKind::Regular)
            ++end;
        // Leaves m_at at the first space or delimiter, or at the end; the run can be empty, so a
        // '/' followed by a space gives an empty body.
        m_at = end;
        return m_text.substr(from, end - from);
    }

    // False at a # escape that is not two hex digits or escapes a null.
    bool readName()
    {
        const std::size_t start = m_at;
        const std::string_view body = regularRun(start + 1);
        // With no escapes, the name is handed on as it stands in the text, slash included, without
        // building a copy.
        if (body.find('#') == std::string_view::npos) {
            m_collector.name(m_text.substr(start, body.size() + 1));
            return true;
        }
        m_decoded.assign(1, '/');
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] != '#') {
                m_decoded += body[i];
                continue;
            }
            // Each # needs two hex digits after it, so '/A#20B' gives '/A B'; '#00' would put a
            // NUL in the name, and it fails along with short or bad escapes, so run hands the text
            // to libqpdf.
            const int high = i + 1 < body.size() ? hexValue(body[i + 1]) : -1;
            const int low = i + 2 < body.size() ? hexValue(body[i + 2]) : -1;
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            m_decoded += static_cast<char>(high * 16 + low);
            i += 2;
        }
        m_collector.name(m_decoded);
        return true;
    }

    std::string_view readWord()
    {
        const std::string_view word = regularRun(m_at);
        // Every run of regular bytes is a word here, operands such as numbers as well as
        // operators; the collector decides which ones matter.
        m_collector.word(word);
        return word;
    }

    std::string_view m_text;
    ResourceNameCollector& m_collector;
    std::size_t m_at = 0;
    std::string m_decoded;
};

// libqpdf's tokens into a collector.
class CollectingFilter : public QPDFObjectHandle::TokenFilter {
public:
    explicit CollectingFilter(ResourceNameCollector& collector) : m_collector(collector) {}
    // Only names and words reach the collector, as with ContentLexer; a bad token marks the whole
    // reading bad, which is checked after the tokenizer finishes.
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
    // True for white space (NUL included) and delimiters, the bytes that end a regular run in the
    // lexer.
    return kindOf(c) != CharKind::Regular;
}

void ResourceNameCollector::word(std::string_view word)
{
    // Adds m_last only when it is non-empty and the word is a resource operator; every other word
    // leaves the set as it is.
    if (!m_last.empty() && isResourceOperator(word))
        m_names.insert(m_last);
}

ContentScan scanContentNames(std::string_view text, ResourceNameCollector& collector)
{
    return ContentLexer(text, collector).run();
}

std::optional<std::set<std::string>> resourceNamesByLibqpdf(std::string_view text)
{
    ResourceNameCollector collector;
    CollectingFilter filter(collector);
    Pl_QPDFTokenizer tokenizer("content names", &filter);
    try {
        // The whole text goes in one write, and finish flushes the last token.
        tokenizer.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        tokenizer.finish();
    } catch (const std::exception&) {
        // An exception from libqpdf, like a bad token, gives nullopt rather than a partial set of
        // names.
        return std::nullopt;
    }
    if (filter.bad())
        return std::nullopt;
    return std::move(collector.names());
}

std::optional<std::set<std::string>> resourceNamesIn(std::string_view text)
{
    ResourceNameCollector collector;
    // Only ForLibqpdf brings in libqpdf's tokenizer, so text the lexer reads through to its end
    // never goes through it.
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
