#pragma once
// Text and number conversions shared by every layer.
//
// - The system's narrow text is UTF-8: texts handed to the PDF engine, the
//   file-manager hand-off list and file names on disk are UTF-8 bytes; the
//   user interface works in UTF-16 (QString).
// - Numbers to and from text always use the C locale ('.' as the decimal
//   point, no grouping), whatever LC_ALL, LC_NUMERIC or the global C++ locale
//   say, so that stored decimals and option lists read back the same on every
//   machine.
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamvero::platform {

// ---- UTF-16 <-> UTF-8 --------------------------------------------------------

// UTF-8 bytes of a UTF-16 text. Unpaired surrogates become U+FFFD.
std::string toUtf8(QStringView text);
// UTF-16 text of UTF-8 bytes. Invalid sequences become U+FFFD.
QString fromUtf8(std::string_view bytes);

// ---- Length limits at whole characters -------------------------------------

// The longest text the PDF engine takes in one field (a 2048-byte buffer with
// its terminating zero).
inline constexpr std::size_t kEngineTextMaxBytes = 2047;

// The length in bytes of the longest prefix of `bytes` that is at most
// `maxBytes` long and does not end inside a multi-byte UTF-8 sequence.
// A text that already fits is kept whole (also when it is not valid UTF-8).
std::size_t utf8PrefixLength(std::string_view bytes, std::size_t maxBytes);
// `bytes` cut to utf8PrefixLength(bytes, maxBytes).
std::string cutUtf8(std::string_view bytes, std::size_t maxBytes);
// UTF-8 of `text`, cut at a whole character to kEngineTextMaxBytes. For
// texts (document information, header and footer lines, watermark text),
// never for paths: a path is either handed over whole or refused.
std::string toEngineText(QStringView text);

// `text` cut to at most `maxUnits` UTF-16 code units, never between the two
// halves of a surrogate pair (field limits such as 255 characters).
QString cutText(QStringView text, qsizetype maxUnits);

// ---- Numbers in the C locale -------------------------------------------------

// printf("%.*f", decimals, value) in the C locale: formatFixed(2.25, 1) ==
// "2.2", formatFixed(-0.5, 0) == "-0". decimals is clamped to 0..17. Infinity
// and NaN give "inf", "-inf" and "nan".
std::string formatFixed(double value, int decimals);
QString formatFixedText(double value, int decimals);
// printf("%d") / ("%lld") in the C locale.
std::string formatInt(long long value);
QString formatIntText(long long value);

// A byte count as file managers show it, in the C locale: "0 bytes",
// "1023 bytes", then three significant digits, cut (not rounded) so that a
// size never looks larger than it is: "1.50 KB", "20.0 MB", "512 GB",
// "1023 KB". Units step by 1024 up to EB.
QString formatByteSize(std::uint64_t bytes);

// The outcome of reading a number at the start of a text.
struct NumberRead {
    double value = 0.0;
    // Characters (bytes, or UTF-16 units for the QStringView overload) taken
    // by the number, leading white space included; 0 when there is no number
    // (value is then 0).
    std::size_t consumed = 0;
    // The number was too large or too small for a double: value is then
    // +-HUGE_VAL or 0 as strtod gives it, and consumed still covers it.
    bool outOfRange = false;
    bool ok() const { return consumed > 0; }
};

struct IntRead {
    long long value = 0;
    std::size_t consumed = 0;  // as in NumberRead
    // The digits do not fit: value is clamped to the limit of the type that
    // was asked for (as strtol does), consumed covers all digits.
    bool outOfRange = false;
    bool ok() const { return consumed > 0; }
};

// strtod in the C locale: skips leading ASCII white space, takes an optional
// sign, decimal digits with an optional '.', an optional exponent, or
// "inf"/"infinity"/"nan" (any case). Hexadecimal floats are not read ("0x1p3"
// reads as 0 with consumed covering "0").
NumberRead readLeadingNumber(std::string_view text);
NumberRead readLeadingNumber(QStringView text);
// strtol(text, &end, 10) in the C locale, clamped to int. Leading white space
// and one sign are accepted.
IntRead readLeadingInt(std::string_view text);
IntRead readLeadingInt(QStringView text);
// The same for 64-bit values.
IntRead readLeadingInt64(std::string_view text);

// A whole text that is exactly one number (surrounding blanks allowed), for
// checking what a user typed; false when anything else is in it.
bool parseNumber(QStringView text, double& value);
bool parseInt(QStringView text, int& value);

}  // namespace tamvero::platform
