/*
 * Parses an option text of keys, each with an optional "=" and a value that may be a braced group,
 * against a schema that fixes each key's type and allowed keywords. Tokenizer splits the text,
 * parse converts each value by its type and keeps it under the lower-cased key, and the accessors
 * read the stored values back, answering a fallback, an empty list or nothing for an absent key. A
 * malformed or unknown key or value throws an Error rather than being skipped.
 */
#include "pdfengine/output/optionlist.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "pdfengine/error.h"

namespace pdfengine {

// Only ASCII letters change, so UTF-8 bytes pass through untouched.
std::string asciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::optional<double> parseNumber(std::string_view text)
{
    // from_chars takes no leading '+', so one is stripped here; a second one, as in "++1", is
    // refused.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be the number, and the infinities and NaN that from_chars accepts are
    // refused.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Splits an option text into tokens: words, "=", and braced groups (kept with
// their braces so that the parser can tell them from words).
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : m_text(text) {}

    // Next token, or empty at the end.
    std::string_view next()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return {};
        size_t start = m_pos;
        char c = m_text[m_pos];
        if (c == '=') {
            ++m_pos;
        } else if (c == '{') {
            // Nested groups are kept whole: "{a {b} c}" ends at the last brace, when depth returns
            // to 0.
            int depth = 0;
            while (m_pos < m_text.size()) {
                char d = m_text[m_pos++];
                if (d == '{')
                    ++depth;
                else if (d == '}' && --depth == 0)
                    break;
            }
            if (depth != 0)
                throw Error(errc::BadOptionList, "Option list has an unclosed brace");
        } else if (c == '}') {
            throw Error(errc::BadOptionList, "Option list has an unexpected closing brace");
        } else {
            // A word ends at a blank, '=' or brace, so "dpi=72" gives three tokens.
            while (m_pos < m_text.size() && !isBlank(m_text[m_pos]) && m_text[m_pos] != '=' &&
                   m_text[m_pos] != '{' && m_text[m_pos] != '}')
                ++m_pos;
        }
        return m_text.substr(start, m_pos - start);
    }

    std::string_view peek()
    {
        // Reads ahead without consuming anything by restoring the position.
        size_t saved = m_pos;
        std::string_view token = next();
        m_pos = saved;
        return token;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

bool isBraced(std::string_view token) { return !token.empty() && token.front() == '{'; }

// Only called on tokens from next(), which end in their matching brace, so dropping the first and
// last characters leaves the contents.
std::string_view inner(std::string_view braced) { return braced.substr(1, braced.size() - 2); }

Error badValue(std::string_view key)
{
    return Error(errc::BadOptionValue, "Bad value for option '" + std::string(key) + "'");
}

std::vector<double> numberList(std::string_view key, std::string_view token)
{
    std::vector<double> numbers;
    if (!isBraced(token)) {
        auto n = parseNumber(token);
        if (!n)
            throw badValue(key);
        numbers.push_back(*n);
        return numbers;
    }
    // List items are tokenized again; a nested group or '=' inside fails parseNumber and throws.
    Tokenizer items(inner(token));
    for (std::string_view item = items.next(); !item.empty(); item = items.next()) {
        auto n = parseNumber(item);
        if (!n)
            throw badValue(key);
        numbers.push_back(*n);
        if (numbers.size() > 64)
            throw badValue(key);
    }
    // An empty group "{}" is not a list.
    if (numbers.empty())
        throw badValue(key);
    return numbers;
}

}  // namespace

OptionList OptionList::parse(std::string_view text, std::span<const OptionSpec> schema)
{
    OptionList list;
    Tokenizer tokens(text);
    for (std::string_view token = tokens.next(); !token.empty(); token = tokens.next()) {
        if (token == "=" || isBraced(token))
            throw Error(errc::BadOptionList, "Option list has a value without a key");
        std::string key = asciiLower(token);
        auto spec = std::find_if(schema.begin(), schema.end(), [&](const OptionSpec& s) { return s.key == key; });
        if (spec == schema.end()) {
            // The word is not shown: it may be a stray value, and values never appear in messages.
            throw Error(errc::BadOptionList, "Unknown option in option list");
        }
        bool explicitValue = false;
        // The '=' is optional: "dpi 72" and "dpi=72" parse alike.
        if (tokens.peek() == "=") {
            tokens.next();
            explicitValue = true;
        }
        Value value{spec->type, false, {}, {}};
        if (spec->type == OptionType::Boolean) {
            std::string next = asciiLower(tokens.peek());
            // A Boolean key alone means true and leaves the next token, such as the next key, for
            // the loop; after '=' a true or false must follow.
            if (next == "true" || next == "false") {
                tokens.next();
                value.flag = next == "true";
            } else if (explicitValue) {
                throw badValue(key);
            } else {
                value.flag = true;
            }
        } else {
            std::string_view raw = tokens.next();
            // A missing value at the end of the text, or a second '=', is refused.
            if (raw.empty() || raw == "=")
                throw badValue(key);
            switch (spec->type) {
            case OptionType::Number: {
                // Number takes a single unbraced value; Numbers below also accepts a braced list.
                auto n = isBraced(raw) ? std::nullopt : parseNumber(raw);
                if (!n)
                    throw badValue(key);
                value.numbers.push_back(*n);
                break;
            }
            case OptionType::Numbers:
                value.numbers = numberList(key, raw);
                break;
            case OptionType::Keyword: {
                std::string word = asciiLower(isBraced(raw) ? inner(raw) : raw);
                // A braced keyword may hold blanks around it: "{ meet }".
                word.erase(0, word.find_first_not_of(" \t"));
                // An all-blank word ends up empty here, as find_last_not_of gives npos and npos +
                // 1 wraps to 0.
                word.erase(word.find_last_not_of(" \t") + 1);
                if (std::find(spec->keywords.begin(), spec->keywords.end(), word) == spec->keywords.end())
                    throw badValue(key);
                value.text = word;
                break;
            }
            case OptionType::String:
                // Strings keep their inner blanks and are not lower-cased.
                value.text = std::string(isBraced(raw) ? inner(raw) : raw);
                break;
            case OptionType::Boolean:
                break;
            }
        }
        // A key given twice keeps its last value.
        list.m_values.insert_or_assign(std::move(key), std::move(value));
    }
    return list;
}

bool OptionList::has(std::string_view key) const { return m_values.find(key) != m_values.end(); }

bool OptionList::boolean(std::string_view key, bool fallback) const
{
    auto it = m_values.find(key);
    // Answers fallback only when the key is absent; a key of another type reads its flag, which is
    // false as Value was built.
    return it == m_values.end() ? fallback : it->second.flag;
}

std::optional<double> OptionList::number(std::string_view key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.numbers.empty())
        return std::nullopt;
    return it->second.numbers.front();
}

std::vector<double> OptionList::numbers(std::string_view key) const
{
    auto it = m_values.find(key);
    // Returns a copy; an absent key gives an empty list.
    return it == m_values.end() ? std::vector<double>{} : it->second.numbers;
}

std::optional<std::string> OptionList::keyword(std::string_view key) const
{
    auto it = m_values.find(key);
    // The type check keeps a String value from being read as a keyword, and string() below does
    // the reverse.
    if (it == m_values.end() || it->second.type != OptionType::Keyword)
        return std::nullopt;
    return it->second.text;
}

std::optional<std::string> OptionList::string(std::string_view key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.type != OptionType::String)
        return std::nullopt;
    return it->second.text;
}

}  // namespace pdfengine
