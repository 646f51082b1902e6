#pragma once
// Option lists: the texts of key-value items that the engine calls take, such
// as " boxsize {595.0 842.0} position {50 50} fitmethod meet adjustpage ".
//
// Grammar (whitespace separates items; keys and keywords are case-insensitive):
//   item    := key [ '=' ] value | key          (the bare form only for booleans)
//   value   := word | '{' list '}'              (braces nest; a word ends at blank, '=', '{' or '}')
// A boolean key written alone means true; it may be followed by true or false.
// Numbers are read in the C locale whatever the process locale is.
// Each call states the keys it accepts with a schema; an unknown key, a value
// of the wrong kind or broken braces is an Error (errc::BadOptionList or
// errc::BadOptionValue) whose message names the key but never the value.

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdfengine {

enum class OptionType {
    Boolean,   // bare key, or key followed by true/false
    Number,    // one number
    Numbers,   // one number or a braced list of numbers
    Keyword,   // one word from OptionSpec::keywords, stored lower-case
    String,    // one word or the raw text inside one pair of braces
};

struct OptionSpec {
    std::string_view key;  // lower-case
    OptionType type;
    std::initializer_list<std::string_view> keywords = {};  // lower-case, for OptionType::Keyword
};

class OptionList {
public:
    OptionList() = default;

    // Parses `text` against `schema`. Later items replace earlier ones of the same key.
    static OptionList parse(std::string_view text, std::span<const OptionSpec> schema);
    static OptionList parse(std::string_view text, std::initializer_list<OptionSpec> schema)
    {
        return parse(text, std::span<const OptionSpec>(schema.begin(), schema.size()));
    }

    bool has(std::string_view key) const;
    bool boolean(std::string_view key, bool fallback = false) const;
    std::optional<double> number(std::string_view key) const;
    // The numbers of a Numbers item; a single number is a list of one.
    std::vector<double> numbers(std::string_view key) const;
    std::optional<std::string> keyword(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;

private:
    struct Value {
        OptionType type;
        bool flag = false;
        std::vector<double> numbers;
        std::string text;
    };
    std::map<std::string, Value, std::less<>> m_values;
};

// Reads a number in the C locale (optional sign, digits, optional fraction,
// optional exponent). Returns nothing when `text` is not entirely a finite number.
std::optional<double> parseNumber(std::string_view text);

// Lower-case copy of an ASCII text.
std::string asciiLower(std::string_view text);

}  // namespace pdfengine
