/*
 * Checks the text and number helpers: UTF-8 to and from QString with replacement of bad input,
 * byte and UTF-16 cuts that never split a character, the engine text limit, fixed-point and
 * integer formatting, byte-size labels, and readers of a leading number or integer. Several tables
 * compare the helpers with snprintf and strtod directly. The last two tests switch the C++ global
 * locale and then the C library locale, and show that the helpers keep a dot and no grouping under
 * both.
 */
#include "platform/textconvert.h"
#include "support/localescope.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

using namespace tamvero::platform;

namespace {

// "€" is 3 bytes, "𝄞" (U+1D11E) is 4 bytes / 2 UTF-16 units, "é" is 2 bytes.
const std::string kEuro = "\xE2\x82\xAC";
const std::string kClef = "\xF0\x9D\x84\x9E";
const std::string kEAcute = "\xC3\xA9";

}  // namespace

TEST(TextConvert, Utf8RoundTripKeepsEveryPlane)
{
    const std::string bytes = "Bericht " + kEAcute + kEuro + kClef + " 2024.pdf";
    const QString text = fromUtf8(bytes);
    // 8 units for "Bericht ", 1 each for the e-acute and the euro sign, 2 for the clef's surrogate
    // pair, and 9 for the suffix.
    EXPECT_EQ(text.size(), 8 + 1 + 1 + 2 + 9);
    EXPECT_EQ(toUtf8(text), bytes);
    EXPECT_EQ(toUtf8(QString()), "");
}

TEST(TextConvert, InvalidInputBecomesReplacementCharacters)
{
    // 0xFF can never appear in UTF-8, so that byte becomes U+FFFD and its neighbours survive.
    EXPECT_EQ(fromUtf8("a\xFF" "b"), QStringLiteral("a\uFFFDb"));
    // A high surrogate with no low surrogate after it, which no UTF-8 encoder can write as such.
    const char16_t loneSurrogate[] = {u'x', 0xD800, u'y'};
    const std::string bytes = toUtf8(QStringView(loneSurrogate, 3));
    EXPECT_EQ(bytes.front(), 'x');
    EXPECT_EQ(bytes.back(), 'y');
    EXPECT_EQ(fromUtf8(bytes).size(), 3);  // one stand-in, never a half pair
}

TEST(TextConvert, Utf8CutsNeverSplitACharacter)
{
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    // Each cut drops a trailing character that does not fit whole. For example, "a" plus the clef
    // cut to 4 bytes holds "a" and three of the clef's four bytes, so only "a" stays. For the run
    // of bare continuation bytes, the cut stays at the byte limit rather than dropping everything.
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"a" + kEAcute, 2, "a"},            // cut inside a 2-byte sequence
        {"a" + kEAcute, 3, "a" + kEAcute},
        {"ab" + kEuro, 3, "ab"},            // inside a 3-byte sequence, after its first byte
        {"ab" + kEuro, 4, "ab"},            // ... after its second byte
        {"ab" + kEuro + "c", 5, "ab" + kEuro},
        {"a" + kClef, 1, "a"},
        {"a" + kClef, 2, "a"},              // every position inside a 4-byte sequence
        {"a" + kClef, 3, "a"},
        {"a" + kClef, 4, "a"},
        {"a" + kClef, 5, "a" + kClef},
        {kClef + kClef, 7, kClef},
        {kClef, 3, ""},
        // Not UTF-8: a run of continuation bytes longer than any sequence.
        {"\x80\x80\x80\x80\x80", 4, "\x80\x80\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " cut to " << c.maxBytes);
        EXPECT_EQ(cutUtf8(c.text, c.maxBytes), c.expected) << "max " << c.maxBytes;
        // Both functions must agree on where the cut falls.
        EXPECT_EQ(utf8PrefixLength(c.text, c.maxBytes), c.expected.size());
    }
}

TEST(TextConvert, EngineTextStopsAtTheBufferLimitOnAWholeCharacter)
{
    // 2046 ASCII bytes, then a 4-byte character straddling byte 2047.
    const QString text = QString(2046, u'x') + fromUtf8(kClef) + QStringLiteral("tail");
    // 2046 bytes plus the 4-byte clef would end at byte 2050, past the limit, so the whole clef
    // goes and only the x's remain.
    const std::string engineText = toEngineText(text);
    EXPECT_EQ(engineText.size(), 2046u);
    EXPECT_EQ(engineText, std::string(2046, 'x'));

    // 2043 plus 4 is exactly 2047 bytes, so this text fits and round-trips unchanged.
    const QString fits = QString(2043, u'x') + fromUtf8(kClef);
    EXPECT_EQ(toEngineText(fits).size(), 2047u);
    EXPECT_EQ(fromUtf8(toEngineText(fits)), fits);
}

TEST(TextConvert, FieldCutsKeepSurrogatePairsWhole)
{
    const QString clef = fromUtf8(kClef);
    EXPECT_EQ(cutText(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // cutText counts UTF-16 units. A limit of 3 would end inside the clef's pair, so the pair is
    // dropped; a limit of 4 keeps it.
    EXPECT_EQ(cutText(QString(QStringLiteral("ab") + clef), 3), QStringLiteral("ab"));
    EXPECT_EQ(cutText(QString(QStringLiteral("ab") + clef), 4), QStringLiteral("ab") + clef);
    EXPECT_EQ(cutText(QStringLiteral("ab"), 0), QString());
}

TEST(TextConvert, FormatsLikePrintfInTheCLocale)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // 2.25 is exactly representable, so the tie goes to the even digit. -0.5 with no decimals
    // rounds to zero and keeps its sign. Negative decimals act as 0.
    const Case cases[] = {
        {0.0, 1, "0.0"},      {72.0, 1, "72.0"},    {2.25, 1, "2.2"},  // exact binary tie: to even
        {2.35, 1, "2.4"},     {-0.5, 0, "-0"},      {1.0 / 3, 3, "0.333"},
        {1234567.891, 3, "1234567.891"},           {1e21, 0, "1000000000000000000000"},
        {-12.3456, 2, "-12.35"}, {5.0, -3, "5"},   {HUGE_VAL, 1, "inf"}, {-HUGE_VAL, 1, "-inf"},
    };
    for (const Case& c : cases) {
        char expected[64];
        // The same case, formatted by snprintf with the decimals clamped at 0, must equal both the
        // table and formatFixed.
        std::snprintf(expected, sizeof expected, "%.*f", std::max(c.decimals, 0), c.value);
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected) << c.value;
        EXPECT_EQ(formatFixed(c.value, c.decimals), expected) << c.value;
    }
    EXPECT_EQ(formatFixedText(1.5, 3), QStringLiteral("1.500"));
    // The lowest 32-bit int, whose magnitude does not fit a positive 32-bit int.
    EXPECT_EQ(formatInt(-2147483648LL), "-2147483648");
    EXPECT_EQ(formatIntText(1234567), QStringLiteral("1234567"));
}

TEST(TextConvert, ByteSizesKeepThreeDigitsAndNeverRoundUp)
{
    struct Case {
        std::uint64_t bytes;
        const char* expected;
    };
    // Labels keep three significant digits and truncate. 1535 / 1024 is 1.499, so it shows 1.49.
    // 1048575 bytes is 1023.999 KB and stays "1023 KB" instead of rising to MB. Below 1024 the
    // count is shown as is, even "1 bytes".
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {1535, "1.49 KB"},
        {1536, "1.50 KB"},
        {10 * 1024 - 1, "9.99 KB"},
        {20 * 1024 * 1024 + 1, "20.0 MB"},
        {1024 * 1024 - 1, "1023 KB"},
        {1024ULL * 1024 * 1024 * 512, "512 GB"},
        {1024ULL * 1024 * 1024 * 1024 * 3 / 2, "1.50 TB"},
        {UINT64_MAX, "15.9 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatByteSize(c.bytes).toStdString(), c.expected) << c.bytes;
}

TEST(TextConvert, ReadsTheLeadingNumberAsStrtodDoes)
{
    struct Case {
        const char* text;
        double value;
        std::size_t consumed;
    };
    // Leading whitespace counts as consumed. An exponent without digits is left unread ("1e"
    // consumes 1). A comma ends the number. For "0x10" only the "0" is read.
    const Case cases[] = {
        {"12.5mm", 12.5, 4},   {"  -3", -3.0, 4},    {"+7.", 7.0, 3},   {".5", 0.5, 2},
        {"1e3x", 1000.0, 3},   {"1e", 1.0, 1},       {"1e+", 1.0, 1},   {"2,5", 2.0, 1},
        {"\t\n 4", 4.0, 4},    {"0x10", 0.0, 1},     {"", 0.0, 0},      {"abc", 0.0, 0},
        {"-", 0.0, 0},         {"+-5", 0.0, 0},      {".", 0.0, 0},     {" ", 0.0, 0},
        {"1.2.3", 1.2, 3},     {"-0", -0.0, 2},
    };
    for (const Case& c : cases) {
        const NumberRead read = readLeadingNumber(std::string_view(c.text));
        EXPECT_EQ(read.consumed, c.consumed) << c.text;
        EXPECT_DOUBLE_EQ(read.value, c.value) << c.text;
        EXPECT_FALSE(read.outOfRange) << c.text;
        // The same answers as the C library in the C locale.
        char* end = nullptr;
        const double expected = std::strtod(c.text, &end);
        // strtod accepts hexadecimal, which readLeadingNumber does not, so "0x" inputs skip the
        // comparison with the C library.
        if (std::string_view(c.text).substr(0, 2) != "0x") {
            EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed) << c.text;
            EXPECT_DOUBLE_EQ(expected, c.value) << c.text;
        }
    }
    EXPECT_TRUE(std::isinf(readLeadingNumber(std::string_view("inf")).value));
    // "Infinity" is read whole, 8 characters, and the "!" is left.
    EXPECT_EQ(readLeadingNumber(std::string_view("Infinity!")).consumed, 8u);
    EXPECT_TRUE(std::isnan(readLeadingNumber(std::string_view("nan")).value));
}

TEST(TextConvert, OutOfRangeNumbersAreFlaggedLikeStrtod)
{
    // Overflow gives -HUGE_VAL with the flag set. The whole numeral still counts as consumed, so a
    // caller can go on after it.
    const NumberRead huge = readLeadingNumber(std::string_view("-1e999 rest"));
    EXPECT_TRUE(huge.outOfRange);
    EXPECT_EQ(huge.value, -HUGE_VAL);
    EXPECT_EQ(huge.consumed, 6u);

    const NumberRead tiny = readLeadingNumber(std::string_view("1e-999"));
    EXPECT_TRUE(tiny.outOfRange);
    // Underflow must give exactly 0.0 with the flag set.
    EXPECT_EQ(tiny.value, 0.0);
    EXPECT_EQ(tiny.consumed, 6u);
}

TEST(TextConvert, ReadsTheLeadingIntegerAndClamps)
{
    struct Case {
        const char* text;
        long long value;
        std::size_t consumed;
        bool outOfRange;
    };
    // Values are clamped to the 32-bit int range and flagged, yet every digit still counts as
    // consumed. "3.9" stops at the dot, and a sign followed by another sign reads nothing.
    const Case cases[] = {
        {"42", 42, 2, false},           {"  -17 pages", -17, 5, false},
        {"+8", 8, 2, false},            {"3.9", 3, 1, false},
        {"x1", 0, 0, false},            {"-", 0, 0, false},
        {"+-1", 0, 0, false},           {"2147483647", 2147483647, 10, false},
        {"2147483648", 2147483647, 10, true},
        {"-2147483648", -2147483648LL, 11, false},
        {"-2147483649", -2147483648LL, 11, true},
        {"99999999999999999999999", 2147483647, 23, true},
        {"007", 7, 3, false},
    };
    for (const Case& c : cases) {
        const IntRead read = readLeadingInt(std::string_view(c.text));
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.consumed, c.consumed) << c.text;
        EXPECT_EQ(read.outOfRange, c.outOfRange) << c.text;
    }
    // readLeadingInt64 covers the full 64-bit range, flagging only values beyond it.
    EXPECT_EQ(readLeadingInt64(std::string_view("-9223372036854775808")).value, LLONG_MIN);
    EXPECT_FALSE(readLeadingInt64(std::string_view("-9223372036854775808")).outOfRange);
    EXPECT_TRUE(readLeadingInt64(std::string_view("9223372036854775808")).outOfRange);
}

TEST(TextConvert, Utf16ReadersCountUnits)
{
    // Non-Latin-1 text after the number must not shift the count.
    const NumberRead read = readLeadingNumber(QStringView(u" 1.25€"));
    // One space plus "1.25" is 5 UTF-16 units. The euro sign after the number must not change the
    // count.
    EXPECT_EQ(read.consumed, 5u);
    EXPECT_DOUBLE_EQ(read.value, 1.25);
    EXPECT_EQ(readLeadingInt(QStringView(u"12€")).consumed, 2u);

    double value = 0;
    // parseNumber accepts surrounding spaces but rejects a comma, trailing text, empty input,
    // infinity and overflow.
    EXPECT_TRUE(parseNumber(u" 2.5 ", value));
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_FALSE(parseNumber(u"2,5", value));
    EXPECT_FALSE(parseNumber(u"2.5cm", value));
    EXPECT_FALSE(parseNumber(u"", value));
    EXPECT_FALSE(parseNumber(u"inf", value));
    EXPECT_FALSE(parseNumber(u"1e999", value));
    int number = 0;
    EXPECT_TRUE(parseInt(u"-12", number));
    EXPECT_EQ(number, -12);
    // parseInt likewise needs the whole text to be one integer that fits an int.
    EXPECT_FALSE(parseInt(u"12 3", number));
    EXPECT_FALSE(parseInt(u"5000000000", number));
}

namespace {

// A numeric punctuation with a decimal comma and dot grouping, as German uses.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // "\3" groups digits in threes.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(TextConvert, NumbersIgnoreTheCppGlobalLocale)
{
    // locale::global returns the previous global locale, kept for restoring at the end. The new
    // locale takes ownership of the facet.
    const std::locale saved =
        std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    // Proves the comma locale is really in force before the helpers are tried under it.
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    EXPECT_EQ(formatFixed(1234.5, 1), "1234.5");
    EXPECT_EQ(formatInt(1234567), "1234567");
    EXPECT_EQ(formatFixedText(2.5, 1), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(readLeadingNumber(std::string_view("12.75;")).value, 12.75);
    // EXPECT failures do not return early, so the previous locale is always put back.
    std::locale::global(saved);
}

TEST(TextConvert, NumbersIgnoreTheCLibraryLocale)
{
    const tamvero::test::LocaleScope german("de_DE.UTF-8");
    // Fails here when that locale is not installed, rather than passing checks that never ran
    // under it.
    ASSERT_TRUE(german.active());
    // The C library itself now reads and writes commas; we must not.
    char printed[16];
    // These two library calls show the C locale really switched to commas.
    std::snprintf(printed, sizeof printed, "%.1f", 2.5);
    EXPECT_STREQ(printed, "2,5");
    EXPECT_DOUBLE_EQ(std::strtod("2,5", nullptr), 2.5);

    EXPECT_EQ(formatFixed(2.5, 1), "2.5");
    EXPECT_EQ(formatFixed(0.125, 3), "0.125");
    EXPECT_EQ(formatInt(1234567), "1234567");
    const NumberRead read = readLeadingNumber(std::string_view("12.75;"));
    EXPECT_DOUBLE_EQ(read.value, 12.75);
    EXPECT_EQ(read.consumed, 5u);
    EXPECT_EQ(readLeadingNumber(std::string_view("12,75")).consumed, 2u);
    EXPECT_EQ(readLeadingInt(std::string_view("1.234")).value, 1);
    double value = 0;
    EXPECT_TRUE(parseNumber(u"0.5", value));
    EXPECT_FALSE(parseNumber(u"0,5", value));
}
