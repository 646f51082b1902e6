/*
 * Works out, from an inline image's dictionary, how long its unfiltered data is, and where the EI
 * that ends it lies. InlineImageDictionary is cleared at BI and then fed each operand token up to
 * ID through take. It keeps each top-level key's first value token and, for an array, the array's
 * first item, and dataLength computes the byte count from these. imageEndAfter then finds the EI
 * readers stop at, and imageEndsAtItsEI tells whether the length-based end and that EI agree.
 */
#include "pdfengine/pagecopy/content/inlineimage.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "pdfengine/pagecopy/content/contentnames.h"

namespace pdfengine {

namespace {

// The full name of an inline image's dictionary key (as written, with its
// slash and # escapes decoded).
std::string fullKey(const std::string& key)
{
    // Keys not listed here, already full or unknown, pass through unchanged, so both spellings
    // land on one entry.
    static const std::map<std::string, std::string> full = {
        {"/W", "/Width"},   {"/H", "/Height"},   {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"},
        {"/IM", "/ImageMask"}, {"/F", "/Filter"}, {"/DP", "/DecodeParms"},      {"/D", "/Decode"},
        {"/I", "/Interpolate"}, {"/L", "/Length"},
    };
    const auto found = full.find(key);
    return found != full.end() ? found->second : key;
}

std::optional<std::uint64_t> positiveInteger(const std::string& raw)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // The whole token must be the number: a sign, a fraction, trailing text, overflow or zero all
    // give nullopt.
    if (error != std::errc() || end != raw.data() + raw.size() || value == 0)
        return std::nullopt;
    return value;
}

// The components of a colour space as an inline image names it; nullopt for
// one named in the resources (or anything else).
std::optional<std::uint64_t> componentsOf(const std::string& first, const std::string& firstItem)
{
    // For an array such as [/I /RGB 255 <...>], the array's first item decides, so an indexed
    // space counts 1 component.
    const std::string& space = first == "[" ? firstItem : first;
    if (space == "/G" || space == "/DeviceGray" || space == "/I" || space == "/Indexed")
        return 1;
    if (space == "/RGB" || space == "/DeviceRGB")
        return 3;
    if (space == "/CMYK" || space == "/DeviceCMYK")
        return 4;
    return std::nullopt;
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

}  // namespace

void InlineImageDictionary::clear()
{
    m_values.clear();
    m_key.clear();
    m_depth = 0;
}

void InlineImageDictionary::take(std::string_view raw)
{
    const bool opens = raw == "[" || raw == "<<";
    const bool closes = raw == "]" || raw == ">>";
    // Inside a value, only nesting is tracked, plus the first item at depth 1. The key is kept
    // until the value closes so that first item can be recorded.
    if (m_depth > 0) {
        if (opens)
            ++m_depth;
        else if (closes)
            --m_depth;
        else if (m_depth == 1 && !m_key.empty() && m_values[m_key].firstItem.empty())
            m_values[m_key].firstItem = ContentLexer::decodedName(raw);
        if (m_depth == 0)
            m_key.clear();
        return;
    }
    // With no pending key, only a name starts an entry; any other stray token is dropped.
    if (m_key.empty()) {
        if (!raw.empty() && raw.front() == '/')
            m_key = fullKey(ContentLexer::decodedName(raw));
        return;  // a key, or what no dictionary holds
    }
    m_values[m_key] = Value{!raw.empty() && raw.front() == '/' ? ContentLexer::decodedName(raw) : std::string(raw), {}};
    if (opens)
        m_depth = 1;
    else
        m_key.clear();
}

std::optional<std::uint64_t> InlineImageDictionary::dataLength() const
{
    const auto value = [this](const char* key) -> const Value* {
        const auto found = m_values.find(key);
        return found != m_values.end() ? &found->second : nullptr;
    };
    // An empty filter array ("[ ]", with no first item) or a null filter counts as unfiltered.
    if (const Value* filter = value("/Filter"); filter && filter->first != "null" &&
                                                !(filter->first == "[" && filter->firstItem.empty()))
        return std::nullopt;
    const Value* width = value("/Width");
    const Value* height = value("/Height");
    if (!width || !height)
        return std::nullopt;
    const std::optional<std::uint64_t> w = positiveInteger(width->first), h = positiveInteger(height->first);
    std::optional<std::uint64_t> bits, components;
    if (const Value* mask = value("/ImageMask"); mask && mask->first == "true") {
        bits = 1;
        components = 1;
    } else {
        const Value* bpc = value("/BitsPerComponent");
        const Value* space = value("/ColorSpace");
        if (bpc)
            bits = positiveInteger(bpc->first);
        if (space)
            components = componentsOf(space->first, space->firstItem);
    }
    if (!w || !h || !bits || !components || (*bits != 1 && *bits != 2 && *bits != 4 && *bits != 8 && *bits != 16))
        return std::nullopt;
    // Far beyond any content: what overflows is no length readers read by.
    constexpr std::uint64_t Bound = std::uint64_t{1} << 40;
    // Keeps w*components*bits at or below 2^40, so neither the +7 nor the multiplication below can
    // wrap.
    if (*w > Bound / (*components * *bits) || *h > Bound)
        return std::nullopt;
    // Rows are padded to whole bytes: W 10 at 8-bit RGB gives (240+7)/8 = 30 bytes, and a 10-wide
    // 1-bit mask gives 2.
    const std::uint64_t row = (*w * *components * *bits + 7) / 8;
    if (row > Bound / *h)
        return std::nullopt;
    return row * *h;
}

std::size_t imageEndAfter(std::string_view text, std::size_t from)
{
    // Only the byte after "EI" is checked; the one before may be anything, so "EI" ending a longer
    // token still matches.
    for (std::size_t at = text.find("EI", from); at != std::string_view::npos; at = text.find("EI", at + 1))
        if (at + 2 == text.size() || isWhiteSpace(text[at + 2]))
            return at;
    return std::string_view::npos;
}

bool imageEndsAtItsEI(std::string_view text, std::size_t dataEnd, std::size_t imageEnd)
{
    if (dataEnd > imageEnd || imageEnd > text.size())
        return false;
    const std::string_view between = text.substr(dataEnd, imageEnd - dataEnd);
    // An empty gap, with the data ending right at EI, also counts as agreeing.
    return std::all_of(between.begin(), between.end(), isWhiteSpace);
}

}  // namespace pdfengine
