#pragma once
// How a settings page keeps its values in the profile: the page's section
// (such as "Settings\\GeneralSettings") and a value name made of the page's
// prefix, an underscore and the value's key ("GeneralSettings_BuildMode").
//
// - switches, positions and counts: DWORD, the page's default when missing
//   or of another type;
// - texts: string, empty when missing;
// - decimal sizes: string with three decimals ("%.3f"), always written and
//   read in the C locale whatever the user's locale;
// - colours: three DWORDs "<key>_R", "<key>_G", "<key>_B" (0..255) joined
//   into one word red + 256 * green + 65536 * blue;
// - lists of texts: a count value and one string per entry whose name ends
//   in the entry's zero-based position;
// - kept passwords: strings in the form protected for the current user
//   (platform/dataprotection.h); a plain stored value still reads.
#include "platform/profilestore.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

namespace tamvero::settings {

class PageProfile {
public:
    PageProfile(platform::ProfileStore& store, QString section, QString prefix);

    const QString& section() const { return m_section; }
    const QString& prefix() const { return m_prefix; }
    // prefix + "_" + key.
    QString valueName(QStringView key) const;

    int readInt(QStringView key, int defaultValue) const;
    QString readText(QStringView key, const QString& defaultValue = {}) const;
    // A missing, empty or non-numeric text gives defaultValue; otherwise the
    // leading decimal number of the text, as a 32-bit float.
    float readDecimal(QStringView key, float defaultValue = 0.0f) const;
    // A missing part takes its byte from defaultColor.
    quint32 readColor(QStringView key, quint32 defaultColor) const;
    // count under countKey, entries under entryKey + position.
    QStringList readTextList(QStringView countKey, QStringView entryKey) const;
    QString readProtectedText(QStringView key) const;

    bool writeInt(QStringView key, int value);
    bool writeText(QStringView key, const QString& value);
    bool writeDecimal(QStringView key, double value);
    bool writeColor(QStringView key, quint32 color);
    bool writeTextList(QStringView countKey, QStringView entryKey, const QStringList& entries);
    // Writes the protected form; writes an empty text when the value cannot
    // be protected, never the plain secret.
    bool writeProtectedText(QStringView key, const QString& plain);

    // The text a decimal is stored as: formatFixed(value, 3) in the C locale.
    static QString decimalText(double value);

private:
    platform::ProfileStore& m_store;
    QString m_section;
    QString m_prefix;
};

// Colour words: red in the low byte, then green, then blue.
constexpr quint32 rgbColor(quint32 red, quint32 green, quint32 blue)
{
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr quint32 redOf(quint32 color) { return color & 0xFFu; }
constexpr quint32 greenOf(quint32 color) { return (color >> 8) & 0xFFu; }
constexpr quint32 blueOf(quint32 color) { return (color >> 16) & 0xFFu; }

}  // namespace tamvero::settings
