#include "platform/textconvert.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace tamvero::platform {
namespace {

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

std::size_t skipSpace(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    return i;
}

// The digits-only magnitude of an integer; clamps to the largest value on
// overflow. `end` receives the index after the last digit.
std::pair<unsigned long long, bool> readMagnitude(std::string_view text, std::size_t start,
                                                  std::size_t& end)
{
    unsigned long long magnitude = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, magnitude, 10);
    end = start + static_cast<std::size_t>(ptr - first);
    if (ec == std::errc::result_out_of_range)
        return {std::numeric_limits<unsigned long long>::max(), true};
    return {magnitude, false};
}

IntRead readInteger(std::string_view text, long long minValue, long long maxValue)
{
    IntRead read;
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return read;  // no digits: nothing consumed, as strtol
    std::size_t end = i;
    auto [magnitude, overflow] = readMagnitude(text, i, end);
    read.consumed = end;
    // Magnitudes of the limits, computed without overflowing.
    const unsigned long long maxMagnitude = static_cast<unsigned long long>(maxValue);
    const unsigned long long minMagnitude = static_cast<unsigned long long>(-(minValue + 1)) + 1;
    if (negative) {
        if (overflow || magnitude > minMagnitude) {
            read.value = minValue;
            read.outOfRange = true;
        } else if (magnitude == 0) {
            read.value = 0;
        } else {
            read.value = -static_cast<long long>(magnitude - 1) - 1;
        }
    } else {
        if (overflow || magnitude > maxMagnitude) {
            read.value = maxValue;
            read.outOfRange = true;
        } else {
            read.value = static_cast<long long>(magnitude);
        }
    }
    return read;
}

// Whether an out-of-range number read by from_chars was too small (strtod
// then gives a zero) rather than too large.
bool isUnderflow(std::string_view number)
{
    const std::size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos) {
        const std::size_t sign = exponent + 1;
        return sign < number.size() && number[sign] == '-';
    }
    // No exponent: only a long run of zeros after the point can underflow.
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    return whole.find_first_not_of('0') == std::string_view::npos;
}

std::string toCharsOrEmpty(char* buffer, std::to_chars_result result)
{
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string toUtf8(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::size_t utf8PrefixLength(std::string_view bytes, std::size_t maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes.size();
    // bytes[maxBytes] is the first byte left out. When it continues a
    // sequence, that sequence started within the prefix: cut before its lead
    // byte. A sequence is at most four bytes, so at most three steps back;
    // longer runs of continuation bytes are not UTF-8 and are cut anywhere.
    std::size_t cut = maxBytes;
    for (int step = 0; step < 3 && cut > 0
                       && isUtf8Continuation(static_cast<unsigned char>(bytes[cut]));
         ++step) {
        --cut;
    }
    if (isUtf8Continuation(static_cast<unsigned char>(bytes[cut])))
        return maxBytes;  // not UTF-8 here: no character to keep whole
    return cut;
}

std::string cutUtf8(std::string_view bytes, std::size_t maxBytes)
{
    return std::string(bytes.substr(0, utf8PrefixLength(bytes, maxBytes)));
}

std::string toEngineText(QStringView text)
{
    std::string bytes = toUtf8(text);
    bytes.resize(utf8PrefixLength(bytes, kEngineTextMaxBytes));
    return bytes;
}

QString cutText(QStringView text, qsizetype maxUnits)
{
    if (maxUnits <= 0)
        return {};
    if (text.size() <= maxUnits)
        return text.toString();
    qsizetype cut = maxUnits;
    if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
        --cut;
    return text.first(cut).toString();
}

std::string formatFixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 17);
    // The longest fixed text of a double: sign, 309 digits, point, decimals.
    char buffer[352];
    return toCharsOrEmpty(buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                                std::chars_format::fixed, decimals));
}

QString formatFixedText(double value, int decimals)
{
    return QString::fromLatin1(formatFixed(value, decimals));
}

std::string formatInt(long long value)
{
    char buffer[24];
    return toCharsOrEmpty(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

QString formatIntText(long long value) { return QString::fromLatin1(formatInt(value)); }

QString formatByteSize(std::uint64_t bytes)
{
    if (bytes < 1024)
        return formatIntText(static_cast<long long>(bytes)) + QStringLiteral(" bytes");
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Hundredths of the unit, in integers so that nothing rounds up.
    int unit = 0;
    std::uint64_t scaled = bytes;
    while (scaled >= 1024 * 1024 && unit < 5) {
        scaled /= 1024;
        ++unit;
    }
    const std::uint64_t hundredths = scaled * 100 / 1024;  // < 102400, exact enough
    const std::uint64_t whole = hundredths / 100;
    std::string text;
    if (whole >= 100) {
        text = formatInt(static_cast<long long>(whole));
    } else if (whole >= 10) {
        text = formatInt(static_cast<long long>(whole)) + "."
               + formatInt(static_cast<long long>(hundredths / 10 % 10));
    } else {
        const std::uint64_t fraction = hundredths % 100;
        text = formatInt(static_cast<long long>(whole)) + (fraction < 10 ? ".0" : ".")
               + formatInt(static_cast<long long>(fraction));
    }
    return QString::fromLatin1(text) + u' ' + QLatin1StringView(kUnits[unit]);
}

NumberRead readLeadingNumber(std::string_view text)
{
    NumberRead read;
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars takes its own minus sign; after ours only the number itself
    // may follow ("+-5" is no number).
    if (i >= text.size() || text[i] == '+' || text[i] == '-')
        return read;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return read;
    read.consumed = static_cast<std::size_t>(ptr - text.data());
    if (ec == std::errc::result_out_of_range) {
        read.outOfRange = true;
        value = isUnderflow(std::string_view(first, static_cast<std::size_t>(ptr - first)))
                    ? 0.0
                    : HUGE_VAL;
    }
    read.value = negative ? -value : value;
    return read;
}

NumberRead readLeadingNumber(QStringView text)
{
    // Everything a number is made of is ASCII, and toLatin1 maps each UTF-16
    // unit to one byte, so counts carry over unchanged.
    const QByteArray latin1 = text.toLatin1();
    return readLeadingNumber(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
}

IntRead readLeadingInt(std::string_view text) { return readInteger(text, INT_MIN, INT_MAX); }

IntRead readLeadingInt(QStringView text)
{
    const QByteArray latin1 = text.toLatin1();
    return readLeadingInt(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
}

IntRead readLeadingInt64(std::string_view text) { return readInteger(text, LLONG_MIN, LLONG_MAX); }

namespace {
bool onlySpaceFrom(std::string_view text, std::size_t from)
{
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), isCSpace);
}
}  // namespace

bool parseNumber(QStringView text, double& value)
{
    const QByteArray latin1 = text.toLatin1();
    const std::string_view bytes(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    const NumberRead read = readLeadingNumber(bytes);
    if (!read.ok() || read.outOfRange || !std::isfinite(read.value) || !onlySpaceFrom(bytes, read.consumed))
        return false;
    value = read.value;
    return true;
}

bool parseInt(QStringView text, int& value)
{
    const QByteArray latin1 = text.toLatin1();
    const std::string_view bytes(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    const IntRead read = readLeadingInt(bytes);
    if (!read.ok() || read.outOfRange || !onlySpaceFrom(bytes, read.consumed))
        return false;
    value = static_cast<int>(read.value);
    return true;
}

}  // namespace tamvero::platform
