/*
 * Turns a typed page-number list into range entries in three steps: parsePageNumberText keeps the
 * text's first kPageNumberTextMaxBytes UTF-8 bytes, SplitPageListTokens cuts them at commas, and
 * ParsePageList keeps the entries of the tokens parseToken accepts. parseToken checks each side of
 * a dash with pageNumberText, which uses pageNumberOfText for the at-least-1 rule. Nothing is kept
 * between calls.
 */
#include "settings/pagerangeparser.h"

#include <algorithm>
#include <optional>

namespace tamvero::settings {
namespace {

// Removes only space characters at both ends; tabs stay. An empty or all-space text gives an empty
// view.
std::string_view trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A page number text: digits only (no inner blank, sign or junk), short
// enough for its entry field, and a value of at least 1.
std::optional<std::string> pageNumberText(std::string_view part)
{
    const std::string_view trimmed = trimBlanks(part);
    if (trimmed.empty() || trimmed.size() > kPageRangeTextMaxChars)
        return std::nullopt;
    if (!std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // The digit check alone lets "0" or "000" through; their value 0 is refused here. The returned
    // text is the trimmed digits as typed, so "007" stays "007".
    if (pageNumberOfText(trimmed) < 1)
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<PAGERANGETEXT> parseToken(std::string_view token)
{
    // Dashes are counted on the raw token, so "1-2-3" is refused whole rather than split.
    if (token.empty() || std::count(token.begin(), token.end(), '-') >= 2)
        return std::nullopt;
    const std::string_view trimmed = trimBlanks(token);
    const std::size_t dash = trimmed.find('-');
    if (dash == std::string_view::npos) {
        const auto page = pageNumberText(trimmed);
        if (!page)
            return std::nullopt;
        return PAGERANGETEXT{*page, *page};
    }
    // Blanks around the dash go later, when each side passes through pageNumberText: "6 - 20"
    // splits at position 2 into "6 " and " 20".
    if (trimmed.size() == 1)
        return std::nullopt;  // a lone dash
    if (dash == 0) {
        const auto last = pageNumberText(trimmed.substr(1));
        if (!last)
            return std::nullopt;
        return PAGERANGETEXT{"1", *last};
    }
    if (dash == trimmed.size() - 1) {
        const auto first = pageNumberText(trimmed.substr(0, dash));
        if (!first)
            return std::nullopt;
        // "6-" gives the entry {"6", kOpenEndPageText}.
        return PAGERANGETEXT{*first, std::string(kOpenEndPageText)};
    }
    const auto first = pageNumberText(trimmed.substr(0, dash));
    const auto last = pageNumberText(trimmed.substr(dash + 1));
    if (!first || !last)
        return std::nullopt;
    return PAGERANGETEXT{*first, *last};
}

}  // namespace

std::vector<std::string> SplitPageListTokens(std::string_view text)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    // Stops after kMaxPageRangeEntries tokens, ignoring the rest of the text. "1,,3," gives "1",
    // "", "3" and "", and ParsePageList later drops the empty ones.
    while (tokens.size() < kMaxPageRangeEntries) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        tokens.emplace_back(text.substr(start, std::min(end - start, kPageNumberTextMaxBytes)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return tokens;
}

std::vector<PAGERANGETEXT> ParsePageList(const std::vector<std::string>& tokens)
{
    std::vector<PAGERANGETEXT> entries;
    for (const std::string& token : tokens) {
        // Caps the entries even when a caller passes more tokens than SplitPageListTokens makes.
        if (entries.size() >= kMaxPageRangeEntries)
            break;
        if (auto entry = parseToken(token))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<PAGERANGETEXT> parsePageNumberText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (std::size_t(bytes.size()) > kPageNumberTextMaxBytes) {
        // bytes[cut] is the first byte cut off. If it is a continuation byte (10xxxxxx), its
        // character began earlier and is dropped whole. Example: a three-byte character at bytes
        // 510 to 512 moves cut from 511 to 510.
        qsizetype cut = qsizetype(kPageNumberTextMaxBytes);
        // Never end inside a character: step back over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return ParsePageList(SplitPageListTokens(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

int pageNumberOfText(std::string_view text)
{
    const std::string_view trimmed = trimBlanks(text);
    long long value = 0;
    for (char c : trimmed) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Values are capped at nine nines, so a long digit run cannot overflow the int. Reading
        // stops at the first non-digit, so "12ab" gives 12 and "" gives 0.
        if (value > 999999999)
            return 999999999;
    }
    return int(value);
}

}  // namespace tamvero::settings
