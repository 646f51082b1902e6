/*
 * Reads what a user typed into a numeric settings field and builds the refusal texts for it. Each
 * reader runs the platform's whole-text parse first, which allows only blanks around the number
 * and uses '.' as the decimal point. The ranged readers then check the parsed value against the
 * limits. A text that is no number gets the plain refusal, and a number outside the limits gets
 * the range refusal. Also holds the up-down button step and the image-file check.
 */
#include "settings/fieldcheck.h"

#include "platform/textconvert.h"

#include <QFileInfo>

#include <cfloat>
#include <climits>
#include <cmath>

namespace tamvero::settings {
namespace {

// The shortest exact-looking form of a range limit ("0", "12.5", "1e+06").
QString limitText(double value)
{
    // Six significant digits in 'g' form: 12.5 gives "12.5" and 1000000 gives "1e+06".
    return QString::number(value, 'g', FLT_DIG);
}

}  // namespace

QString integerFieldText()
{
    return QStringLiteral("Please enter an integer.");
}

QString numberFieldText()
{
    return QStringLiteral("Please enter a number.");
}

QString integerRangeText(int minimum, int maximum)
{
    return QStringLiteral("Please enter an integer between %1 and %2.")
        .arg(QString::number(minimum), QString::number(maximum));
}

QString numberRangeText(double minimum, double maximum)
{
    return QStringLiteral("Please enter a number between %1 and %2.")
        .arg(limitText(minimum), limitText(maximum));
}

FieldValue<int> readIntegerField(QStringView text)
{
    int value = 0;
    // parseInt also refuses values beyond int and any trailing characters, so "12abc" and
    // "99999999999" both get the plain text.
    if (!platform::parseInt(text, value))
        return {std::nullopt, integerFieldText()};
    return {value, {}};
}

FieldValue<int> readIntegerField(QStringView text, int minimum, int maximum)
{
    FieldValue<int> read = readIntegerField(text);
    // The range check runs only on a parsed value, so a text that is no number never gets the
    // range text.
    if (read.ok() && (*read.value < minimum || *read.value > maximum))
        return {std::nullopt, integerRangeText(minimum, maximum)};
    return read;
}

FieldValue<double> readNumberField(QStringView text)
{
    double value = 0.0;
    if (!platform::parseNumber(text, value) || !std::isfinite(value))
        return {std::nullopt, numberFieldText()};
    return {value, {}};
}

FieldValue<double> readNumberField(QStringView text, double minimum, double maximum)
{
    FieldValue<double> read = readNumberField(text);
    if (read.ok() && (*read.value < minimum || *read.value > maximum))
        return {std::nullopt, numberRangeText(minimum, maximum)};
    return read;
}

int upDownStep(int value, int delta, int lowerLimit)
{
    // Example: value 7 with delta -1 gives 8, but INT_MAX stays INT_MAX.
    if (delta < 0)
        return value < INT_MAX ? value + 1 : value;
    // With lowerLimit 5, a value of 6 steps to 5 and a value of 5 stays 5.
    return value > lowerLimit ? value - 1 : value;
}

bool isExistingRegularFile(const QString& path)
{
    // An empty path is refused here, before any file lookup.
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

}  // namespace tamvero::settings
