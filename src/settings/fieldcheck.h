#pragma once
// The settings framework's field-level checks, shared by every page: what a
// user typed into a numeric field is read whole (blanks around it allowed,
// C-locale decimal point) and checked against the field's range; a refusal
// carries the framework's text: a text that is no number gets the plain
// text, a number outside the range the range text. Also the rule of the pages' up-down buttons.
#include <QString>
#include <QStringView>

#include <optional>

namespace tamvero::settings {

QString integerFieldText();                    // "Please enter an integer."
QString numberFieldText();                     // "Please enter a number."
QString integerRangeText(int minimum, int maximum);
QString numberRangeText(double minimum, double maximum);

// The outcome of reading a field: a value, or the text that refuses it.
template <typename T>
struct FieldValue {
    std::optional<T> value;
    QString problem;
    bool ok() const { return value.has_value(); }
};

FieldValue<int> readIntegerField(QStringView text);
FieldValue<int> readIntegerField(QStringView text, int minimum, int maximum);
FieldValue<double> readNumberField(QStringView text);
FieldValue<double> readNumberField(QStringView text, double minimum, double maximum);

// Up-down buttons have no range of their own: a click with a negative delta
// (the upper arrow) adds 1 to the value, any other click subtracts 1 but
// never below lowerLimit. The value never overflows.
int upDownStep(int value, int delta, int lowerLimit);

// The check of an image-file field: true when path is not empty and names
// an existing regular file (a link to one counts).
bool isExistingRegularFile(const QString& path);

}  // namespace tamvero::settings
