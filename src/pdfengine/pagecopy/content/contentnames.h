#pragma once
// The names decoded page content hands to resource operators. Private to the
// engine.
//
// For each resource operator (Tf, Do, gs, cs, CS, scn, SCN, sh, BDC, DP) the
// last name met before it counts as used, as libqpdf's own ResourceFinder
// (QPDFPageObjectHelper::removeUnreferencedResources) counts it. That name
// need not be the operator's operand (in "/P <</MCID 0>> BDC" it is /MCID):
// such a name only keeps a resource that might have gone.
//
// libqpdf's tokenizer (Pl_QPDFTokenizer) costs about 850 instructions a
// token, space tokens included; the lexer here (ContentLexer, which the
// check of what a part leaves reads with too) reads names and words and
// passes over everything else, at a few instructions a byte. What libqpdf reads
// in a way of its own is left to libqpdf's tokenizer, so that both reads
// always agree: where an inline image's binary data ends (at an EI, a
// guess) is asked of it, and the lexer goes on after that; content with a
// name with a # that is not followed by two hex digits (libqpdf keeps such
// a name, with a warning) is read by it whole.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pdfengine {

// What a byte is to content's tokens: PDF's white space (the vertical tab
// too, as libqpdf reads it), a delimiter, or a regular character.
enum class ContentChar : unsigned char { Regular, Space, Delimiter };

constexpr std::array<ContentChar, 256> contentChars()
{
    std::array<ContentChar, 256> kinds{};
    for (unsigned char c : std::string_view("\0\t\n\v\f\r ", 7))
        kinds[c] = ContentChar::Space;
    for (unsigned char c : std::string_view("()<>[]{}/%"))
        kinds[c] = ContentChar::Delimiter;
    return kinds;
}

inline constexpr std::array<ContentChar, 256> ContentChars = contentChars();

inline ContentChar contentCharOf(char c)
{
    return ContentChars[static_cast<unsigned char>(c)];
}

// Whether `c` ends a name or a word: white space or a delimiter.
inline bool endsToken(char c)
{
    return contentCharOf(c) != ContentChar::Regular;
}

// One token of decoded content as ContentLexer reads it: its kind and where
// it lies in the text (`end` is after it).
struct ContentToken {
    enum Kind {
        End,         // only white space and comments from `start` on
        Name,        // a name whose # escapes are all two hex digits, none a null byte
        Word,        // a run of regular characters: an operator, a number, true, false, null
        String,      // a literal string (nested parentheses balance) or a hex string
        ArrayOpen,
        ArrayClose,
        DictOpen,
        DictClose,
        Brace,       // { or }
        Bad,         // what libqpdf's tokenizer also rejects (see scanContentNames)
        ForLibqpdf,  // a name only libqpdf's tokenizer reads alike: one with a # that is
                     // not followed by two hex digits or that escapes a null byte
    };
    Kind kind;
    std::size_t start;
    std::size_t end;
};

// Lexes decoded content at a few instructions a byte: the tokens it reads
// are the tokens libqpdf's tokenizer reads there, text for text, except
// where it says ForLibqpdf or Bad. It knows nothing of inline images: what
// follows an ID is for libqpdf's tokenizer (where the data ends is its guess).
class ContentLexer {
public:
    explicit ContentLexer(std::string_view text) : m_text(text) {}

    // The token at `from` or after the white space and comments there; a
    // token of a Bad or ForLibqpdf kind ends where its reading stopped.
    ContentToken tokenAt(std::size_t from) const;
    std::string_view textOf(const ContentToken& token) const
    {
        return m_text.substr(token.start, token.end - token.start);
    }
    // A Name token's name with its # escapes decoded, as libqpdf's tokenizer gives it.
    static std::string decodedName(std::string_view raw);

private:
    std::size_t literalStringEnd(std::size_t at) const;  // npos: left open
    ContentToken hexStringOrDictionaryStart(std::size_t at) const;
    std::size_t regularRunEnd(std::size_t from) const;
    static bool escapesReadAlike(std::string_view name);

    std::string_view m_text;
};

// The classes of the 64 bytes of `text` from `from` as masks, byte i at bit
// i: white space, regular characters, digits (bytes past the text are in
// none). Without a branch a byte (SSE2 where the machine has it).
struct ByteMasks {
    std::uint64_t space = 0;
    std::uint64_t regular = 0;
    std::uint64_t digit = 0;
};
ByteMasks byteMasksAt(std::string_view text, std::size_t from);

// Finds the commonest tokens of content, words (numbers and operators), at
// a few instructions a word and without a branch a byte: the bytes are
// classed 64 at a time (ByteMasks), and the words among them, up to the
// first delimiter, read off the masks at once, each independent of the
// word before it. Content is mostly such words.
class WordFinder {
public:
    explicit WordFinder(std::string_view text) : m_text(text) {}

    struct Word {
        std::size_t start = 0;
        std::size_t end = 0;  // 0: none
        bool digits = false;  // all digits: an integer without a sign
    };
    // Where the token at `from` is a Word that a byte after it ends, found
    // with the words after it that only white space (no comment) parts from
    // it within the 64 bytes from `from`: that Word, as ContentLexer::tokenAt
    // reads it. Otherwise none, and tokenAt tells what lies there. Fastest
    // asked word after word, each at the end of the one before.
    Word wordAt(std::size_t from)
    {
        if (from != m_nextFrom || m_starts == 0)
            find(from);
        if (m_starts == 0)
            return {};
        const auto start = static_cast<unsigned>(std::countr_zero(m_starts));
        const auto end = static_cast<unsigned>(std::countr_zero(m_ends)) + 1;
        m_starts &= m_starts - 1;
        m_ends &= m_ends - 1;
        const std::uint64_t all = (std::uint64_t{1} << (end - start)) - 1;
        m_nextFrom = m_base + end;
        return {m_base + start, m_base + end, ((m_digits >> start) & all) == all};
    }

private:
    // Finds the words from `from` on.
    void find(std::size_t from);

    std::string_view m_text;
    bool m_classed = false;
    std::size_t m_block = 0;  // the block of 64 bytes that m_first classes; m_second, the next
    ByteMasks m_first;
    ByteMasks m_second;
    // The words found and not yet handed out: their first and their last
    // bytes, as bits from m_base; the digits from m_base.
    std::size_t m_base = 0;
    std::uint64_t m_starts = 0;
    std::uint64_t m_ends = 0;
    std::uint64_t m_digits = 0;
    std::size_t m_nextFrom = 0;  // where the next word found is asked for
};

// The names content hands to resource operators as their operand, by the
// category of resources the operator looks them up in ("/Font" for Tf,
// "/XObject" for Do, ...).
using NamesByCategory = std::map<std::string, std::set<std::string>>;

// Takes the tokens of content in order and keeps the names used.
class ResourceNameCollector {
public:
    // With `byCategory`, also keeps there each name that stands as an
    // operator's resource operand, in its operator's category (a device
    // colour space and /Pattern before cs name none; nor does a property
    // list written inline before BDC).
    explicit ResourceNameCollector(NamesByCategory* byCategory = nullptr) : m_byCategory(byCategory) {}
    // `name` with its slash, # escapes decoded.
    void name(std::string_view name)
    {
        m_last.assign(name);
        m_wordsAfterName = 0;
    }
    void word(std::string_view word);
    // A word known to be a number, or an operator known to name a resource
    // or not (`namesResource`): word() without asking the operator table.
    void number()
    {
        if (m_wordsAfterName < 2)
            ++m_wordsAfterName;
    }
    void op(std::string_view op, bool namesResource)
    {
        if (namesResource && !m_last.empty())
            nameUsed(op);
        number();
    }
    // Any other token (a string, a bracket).
    void other() { m_wordsAfterName = 2; }
    std::set<std::string>& names() { return m_names; }

private:
    // Keeps m_last as used by resource operator `op`.
    void nameUsed(std::string_view op);

    std::string m_last;
    std::set<std::string> m_names;
    NamesByCategory* m_byCategory;
    int m_wordsAfterName = 2;  // words since the last name, up to 2
};

// What a content stream hands to resource operators, as the names reading
// (resourceNamesIn) tells of the stream alone.
struct StreamNames {
    std::set<std::string> names;
    NamesByCategory operands;    // by the category of the operator they stand before
    std::uint64_t decoded = 0;   // the stream's decoded bytes
    // Whether a resource operator comes before the stream's first name:
    // after other content, it would take the last name of what came before.
    bool operatorBeforeName = false;
};

// The names taken off the operands and operators of another reading of a
// content stream, token by token (the stored copy's, PartStateCheck, whose
// tokens are libqpdf's): the names reading's, where that reading
// reaches the stream's end and meets neither an inline image (where its data
// ends, the names reading asks libqpdf's tokenizer, which may end it
// elsewhere than its length) nor a name with a # escape (decoded by
// libqpdf's rules). Holds a collector that points into it: not copied.
class OperatorNames {
public:
    OperatorNames() = default;
    OperatorNames(const OperatorNames&) = delete;
    OperatorNames& operator=(const OperatorNames&) = delete;

    // An operand as written: a name, a number (or true, false, null), or
    // another token (a string, a bracket).
    void operand(std::string_view raw)
    {
        switch (raw.empty() ? '(' : raw[0]) {
        case '/':
            m_named = true;
            m_alike = m_alike && raw.find('#') == std::string_view::npos;
            m_collector.name(raw);
            break;
        case '(':
        case '<':
        case '>':
        case '[':
        case ']':
            m_collector.other();
            break;
        default:
            if (const char c = raw[0]; (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')
                m_collector.number();
            else
                m_collector.word(raw);  // true, false, null
            break;
        }
    }
    // An operand known to be a number, true, false or null.
    void word() { m_collector.number(); }
    // An operator as written, and whether it names a resource
    // (ContentOperator::namesResource).
    void op(std::string_view op, bool namesResource)
    {
        // An inline image's data follows BI's dictionary and ID.
        if (op.size() == 2 && ((op[0] == 'B' && op[1] == 'I') || (op[0] == 'I' && op[1] == 'D')))
            m_alike = false;
        m_operatorBeforeName = m_operatorBeforeName || (namesResource && !m_named);
        m_collector.op(op, namesResource);
    }
    // What was taken from a reading that reached the stream's end
    // (`readWhole`) and decoded `decoded` bytes; nullopt where they are not
    // what the names reading tells.
    std::optional<StreamNames> take(bool readWhole, std::uint64_t decoded);

private:
    NamesByCategory m_operands;
    ResourceNameCollector m_collector{&m_operands};
    bool m_alike = true;
    bool m_named = false;
    bool m_operatorBeforeName = false;
};

// The names of content made of the streams `streams` in order, each as its
// own reading told them (null: not told), as the names reading tells of
// their joined text; nullopt where it cannot be told so: a stream's names are
// not told, or a stream after the first has a resource operator before its
// first name (it takes the last name of the stream before).
std::optional<StreamNames> joinedStreamNames(const std::vector<const StreamNames*>& streams);

enum class ContentScan {
    Read,         // to the end
    BadToken,     // a token no reader can place: the use cannot be told
    ForLibqpdf,   // stopped where only libqpdf's tokenizer reads alike
};

// Lexes decoded content into `collector`, skipping strings, hex strings,
// dictionary and array brackets and comments. Bad tokens are those
// libqpdf's tokenizer also rejects: a ')' or '>' that closes nothing, a
// string or hex string left open, a hex string with a character that is no
// hex digit. Stops at the ID of an inline image and at a name with a #
// not followed by two hex digits or escaping a null byte.
ContentScan scanContentNames(std::string_view text, ResourceNameCollector& collector);

// The names `text` hands to resource operators, read by the lexer above
// (an inline image's data ended where libqpdf's tokenizer ends it) or,
// where it stops at a name for libqpdf, by libqpdf's tokenizer whole;
// nullopt when the text holds a bad token.
std::optional<std::set<std::string>> resourceNamesIn(std::string_view text, NamesByCategory* byCategory = nullptr);

// The same, always read by libqpdf's tokenizer.
std::optional<std::set<std::string>> resourceNamesByLibqpdf(std::string_view text,
                                                            NamesByCategory* byCategory = nullptr);

}  // namespace pdfengine
